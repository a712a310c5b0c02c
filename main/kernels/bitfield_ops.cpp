// Test 2: how many single-bit operations per second the machine performs on a bitmap.
// A pass draws a list of runs (start bit, number of bits) from the shared random
// sequence, which it continues rather than restarts, and sets, clears or complements
// each run one bit at a time. The number of operations per pass is calibrated once per
// benchmark run so that a pass lasts more than 60 ticks. The bitmap keeps its contents
// from pass to pass within a run and is never checked.
//
// Passes run on the shared pass-routine frame. In the multi-threaded pass every
// operation is its own worker, and creating, pinning and starting the workers belongs
// to the measured time (the frame's start_inside_timing). The workers share the bitmap
// and their runs overlap, so each of them changes a word only by an indivisible
// read-modify-write; the final contents depend on the order in which they ran.
#include "main/kernels/bitfield_ops.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"

namespace kx {

BitOpStruct global_bitopstruct{};
namespace {

// Operations start below bit 262140 and never reach past bit 262139.
constexpr std::uint32_t kBitsReached = 262140;
constexpr std::uint32_t kWordsReached = (kBitsReached + 31) / 32;
constexpr std::uint32_t kFirstOperationCount = 30;
constexpr std::uint32_t kOperationCountStep = 100;
constexpr std::uint64_t kLargestBlock = 0xFFFFFFFFu;
constexpr std::size_t kWorkerStackBytes = 64 * 1024;

// The bitmap always covers every bit an operation can reach, even when a smaller word
// count has been asked for; the words past bit 262139 are never touched.
std::uint32_t BitmapBytes(std::uint32_t words) {
    std::uint64_t bytes = std::uint64_t{std::max(words, kWordsReached)} * sizeof(std::uint32_t);
    return static_cast<std::uint32_t>(std::min(bytes, kLargestBlock));
}

// Two unsigned 32-bit values per operation; nothing when that does not fit one block.
std::optional<std::uint32_t> OperationsBytes(std::uint32_t count) {
    std::uint64_t bytes = std::uint64_t{count} * 2 * sizeof(std::uint32_t);
    if (bytes > kLargestBlock) return std::nullopt;
    return static_cast<std::uint32_t>(bytes);
}

WorkBlock AllocateOperations(std::uint32_t count) {
    std::optional<std::uint32_t> bytes = OperationsBytes(count);
    return bytes ? WorkBlock(*bytes) : WorkBlock();
}

// Draws the pass's operations from the shared sequence, where the last user left it.
std::uint64_t LoadOperations(std::uint32_t* operations, std::uint32_t count) {
    std::uint64_t bits = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t start = abs_randwc(kBitsReached);
        std::uint32_t nbits = abs_randwc(kBitsReached - start);
        operations[2 * i] = start;
        operations[2 * i + 1] = nbits;
        bits += nbits;
    }
    return bits;
}

// Operation i sets its run when i mod 3 is 0, clears it when 1, complements it when 2.
void ApplyOperation(std::uint32_t* bitmap, const std::uint32_t* operations, std::uint32_t i) {
    const std::uint32_t start = operations[2 * i];
    const std::uint32_t nbits = operations[2 * i + 1];
    switch (i % 3) {
        case 0:
            ToggleBitRun(bitmap, start, nbits, 1);
            break;
        case 1:
            ToggleBitRun(bitmap, start, nbits, 0);
            break;
        default:
            FlipBitRun(bitmap, start, nbits);
            break;
    }
}

// The worker of operation i, holding its own argument record.
WorkerBody MakeWorker(std::uint32_t* bitmap, const std::uint32_t* operations, std::uint32_t i) {
    const std::uint32_t start = operations[2 * i];
    const std::uint32_t nbits = operations[2 * i + 1];
    if (i % 3 == 2) {
        array3 args{bitmap, start, nbits};
        return [args] { FlipBitRun2(&args); };
    }
    array4 args{bitmap, start, nbits, i % 3 == 0 ? 1u : 0u};
    return [args] { ToggleBitRun2(&args); };
}

}  // namespace

void ToggleBitRun(std::uint32_t* bitmap, std::uint32_t bit_addr, std::uint32_t nbits,
                  std::uint32_t val) {
    for (; nbits > 0; --nbits, ++bit_addr) {
        const std::uint32_t mask = 1u << (bit_addr % 32);
        if (val != 0)
            bitmap[bit_addr / 32] |= mask;
        else
            bitmap[bit_addr / 32] &= ~mask;
    }
}

void ToggleBitRun2(const array4* args) {
    std::uint32_t* const bitmap = args->data1;
    std::uint32_t bit_addr = args->data2;
    const bool set = args->data4 != 0;
    for (std::uint32_t nbits = args->data3; nbits > 0; --nbits, ++bit_addr) {
        std::atomic_ref<std::uint32_t> word(bitmap[bit_addr / 32]);
        const std::uint32_t mask = 1u << (bit_addr % 32);
        if (set)
            word.fetch_or(mask, std::memory_order_relaxed);
        else
            word.fetch_and(~mask, std::memory_order_relaxed);
    }
}

void FlipBitRun(std::uint32_t* bitmap, std::uint32_t bit_addr, std::uint32_t nbits) {
    for (; nbits > 0; --nbits, ++bit_addr) bitmap[bit_addr / 32] ^= 1u << (bit_addr % 32);
}

void FlipBitRun2(const array3* args) {
    std::uint32_t* const bitmap = args->data1;
    std::uint32_t bit_addr = args->data2;
    for (std::uint32_t nbits = args->data3; nbits > 0; --nbits, ++bit_addr) {
        std::atomic_ref<std::uint32_t> word(bitmap[bit_addr / 32]);
        word.fetch_xor(1u << (bit_addr % 32), std::memory_order_relaxed);
    }
}

std::uint32_t DoBitfieldIteration(std::uint32_t* bitarraybase, std::uint32_t* bitoparraybase,
                                  std::uint32_t bitoparraysize, std::uint64_t* nbitops) {
    *nbitops = 0;
    PassJobs jobs;
    jobs.count = bitoparraysize;
    jobs.prepare = [=] { *nbitops = LoadOperations(bitoparraybase, bitoparraysize); };
    jobs.run_in_place = [=](std::uint32_t i) { ApplyOperation(bitarraybase, bitoparraybase, i); };
    jobs.make_worker = [=](std::uint32_t i) { return MakeWorker(bitarraybase, bitoparraybase, i); };
    // Every operation is its own worker, and starting the workers is measured too.
    jobs.start_inside_timing = true;
    // A worker's body is one loop over its run: a small stack is quicker to create.
    jobs.worker_stack_bytes = kWorkerStackBytes;
    return RunPass(jobs);
}

unsigned DoBitops() {
    BitOpStruct& s = global_bitopstruct;
    WorkBlock bitmap(BitmapBytes(s.bitfieldarraysize));
    if (!bitmap) {
        AbortTestForMemory();
        return 0;
    }
    WorkBlock operations;
    std::uint64_t nbitops = 0;
    if (s.adjust == 0) {
        s.bitoparraysize = kFirstOperationCount;
        for (;;) {
            operations = AllocateOperations(s.bitoparraysize);
            if (!operations) {
                bitmap.reset();
                AbortTestForMemory();
                return 0;
            }
            if (DoBitfieldIteration(bitmap.as<std::uint32_t>(), operations.as<std::uint32_t>(),
                                    s.bitoparraysize, &nbitops) > global_min_ticks)
                break;
            operations.reset();
            s.bitoparraysize += kOperationCountStep;
        }
    } else {
        operations = AllocateOperations(s.bitoparraysize);
        if (!operations) {
            bitmap.reset();
            AbortTestForMemory();
            return 0;
        }
    }

    if (FatalShutdownRequested()) return 0;

    // The unit of work, the bits changed, varies from pass to pass.
    TimedRun run = RunTimedPasses(s.request_secs, [&](double* units) {
        std::uint32_t ticks = DoBitfieldIteration(
            bitmap.as<std::uint32_t>(), operations.as<std::uint32_t>(), s.bitoparraysize, &nbitops);
        *units = static_cast<double>(nbitops);
        return ticks;
    });
    operations.reset();
    bitmap.reset();
    if (FatalShutdownRequested()) return 0;

    s.bitopspersec = run.iterations / run.seconds();
    if (s.adjust == 0) s.adjust = 1;
    return 0;
}

}  // namespace kx
