// Test 0: how many arrays of 8111 pseudo-random signed integers the machine heap-sorts
// per second. Every pass sorts identical copies of the same data; the number of arrays
// per pass is calibrated once per benchmark run so that a pass lasts more than 60 ticks.
#include "main/kernels/numeric_sort.h"

#include <algorithm>
#include <cstring>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "main/engine/test_table.h"

namespace kx {

// Fills one block with equal-sized arrays, heap-sorts each in place and turns the timed passes
// into a rate. DoNumSort settles the array count and the block first, then repeats
// DoNumSortIteration on them; each pass describes its fill and its sorts to RunPass, as direct
// calls or worker bodies.
SortStruct global_numsortstruct{};
namespace {

constexpr std::uint32_t kMostArrays = 1001;

// The product is 32-bit: 1001 arrays of 8111 elements take 32,476,444 bytes, well within range.
std::uint32_t BlockBytes(std::uint32_t arraysize, std::uint32_t numarrays) {
    return numarrays * arraysize * static_cast<std::uint32_t>(sizeof(std::int32_t));
}

}  // namespace

// Sinks array[i] until no child is larger; j is the last index, inclusive. Children of i are 2i
// and 2i + 1, so index 0 has only index 1 below it: there k starts at 0 and moves to 1 only if
// array[1] is larger.
void NumSift(std::int32_t* array, std::uint32_t i, std::uint32_t j) {
    while (2 * i <= j) {
        std::uint32_t k = 2 * i;
        if (k < j && array[k] < array[k + 1]) ++k;
        if (array[i] < array[k]) {
            std::swap(array[i], array[k]);
            i = k;
        } else {
            break;
        }
    }
}

void NumHeapSort(std::int32_t* array, std::uint32_t bottom, std::uint32_t top) {
    // Stops at index 1; the first sift from bottom, which is 0 here, brings in element 0.
    for (std::uint32_t i = top / 2; i > 0; --i) NumSift(array, i, top);
    for (std::uint32_t i = top; i > 0; --i) {
        NumSift(array, bottom, i);
        std::swap(array[0], array[i]);
    }
}

void NumHeapSort2(const arraythread* args) {
    NumHeapSort(args->data1, args->data2, args->data3);
}

void LoadNumArrayWithRand(std::int32_t* array, std::uint32_t arraysize, std::uint32_t numarrays) {
    (void)randnum(13);
    for (std::uint32_t i = 0; i < arraysize; ++i) array[i] = randnum(0);
    for (std::uint32_t j = 1; j < numarrays; ++j)
        std::memcpy(array + j * arraysize, array, arraysize * sizeof(std::int32_t));
}

std::uint32_t DoNumSortIteration(std::int32_t* arraybase, std::uint32_t arraysize,
                                 std::uint32_t numarrays) {
    PassJobs jobs;
    jobs.count = numarrays;
    jobs.prepare = [=] { LoadNumArrayWithRand(arraybase, arraysize, numarrays); };
    jobs.run_in_place = [=](std::uint32_t j) {
        NumHeapSort(arraybase + j * arraysize, 0, arraysize - 1);
    };
    jobs.make_worker = [=](std::uint32_t j) -> WorkerBody {
        arraythread args{arraybase + j * arraysize, 0, arraysize - 1};
        // The closure holds its own copy of args, since the local one is gone before the worker
        // runs.
        return [args] { NumHeapSort2(&args); };
    };
    return RunPass(jobs);
}

unsigned DoNumSort() {
    SortStruct& s = global_numsortstruct;
    WorkBlock block;
    const bool calibrated = CalibrateCount<std::uint16_t>(
        s.adjust, s.numarrays, CountLimit{kMostArrays, kCpuTests[0].name},
        [&](std::uint16_t n) { return WorkBlock(BlockBytes(s.arraysize, n)); }, block,
        [&] { return DoNumSortIteration(block.as<std::int32_t>(), s.arraysize, s.numarrays); });
    if (!calibrated) return 0;
    if (FatalShutdownRequested()) return 0;

    TimedRun run = RunTimedPasses(s.request_secs, [&] {
        return DoNumSortIteration(block.as<std::int32_t>(), s.arraysize, s.numarrays);
    });
    block.reset();
    if (FatalShutdownRequested()) return 0;

    // Iterations count passes here, hence the factor: 100 arrays over 30 passes in 6 seconds give
    // 500.
    s.sortspersec = s.numarrays * run.iterations / run.seconds();
    if (s.adjust == 0) s.adjust = 1;
    return 0;
}

}  // namespace kx
