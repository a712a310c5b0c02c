// Test 1: how many packed arrays of 8111 bytes of variable-length strings the machine
// heap-sorts per second. Each string is a length byte followed by its data bytes; the
// sort moves the bytes themselves, shifting the rest of the array with overlap-safe
// moves whenever two strings of different length change places, and keeps an offset
// array of where each string starts. Every pass sorts identical copies of the same data
// from the shared random sequence; the number of arrays per pass is calibrated once per
// benchmark run so that a pass lasts more than 60 ticks. Shares the pass-routine frame,
// the work memory and the record type SortStruct with the numeric sort.
#include "main/kernels/string_sort.h"

#include <cstring>
#include <limits>
#include <memory>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "main/engine/test_table.h"

namespace kx {

SortStruct global_strsortstruct{};
namespace {

// Room for the longest entry a length byte can describe (1 + 255 bytes), so a swap
// never writes past its temporary whatever the data; the loader's strings need 77.
constexpr std::size_t kSwapTemporary = 256;

// The calibration grows numarrays by one; the record's 16-bit field holds no more.
constexpr std::uint32_t kMostArrays = std::numeric_limits<std::uint16_t>::max();

struct FreeWorkMemory {
    void operator()(std::uint32_t* offsets) const {
        int errorcode = 0;
        FreeMemory(offsets, &errorcode);
    }
};
using OffsetArray = std::unique_ptr<std::uint32_t, FreeWorkMemory>;

// The work block for numarrays arrays, each followed by its spare bytes; empty when its
// size does not fit the allocator's 32-bit byte count.
WorkBlock AllocateStringBlock(std::uint32_t arraysize, std::uint32_t numarrays) {
    const std::uint64_t bytes = std::uint64_t{StringArrayStride(arraysize)} * numarrays;
    if (bytes > std::numeric_limits<std::uint32_t>::max() - 20u) return WorkBlock();
    return WorkBlock(static_cast<std::uint32_t>(bytes));
}

std::uint8_t* Entry(std::uint8_t* strarray, const std::uint32_t* optrarray, std::uint32_t i) {
    return strarray + optrarray[i];
}

// Exchanges strings i and k through a temporary, resizing each place in turn.
void SwapStrings(std::uint32_t* optrarray, std::uint8_t* strarray, std::uint32_t nstrings,
                 std::uint32_t i, std::uint32_t k) {
    std::uint8_t temp[kSwapTemporary];
    const std::uint8_t templen = *Entry(strarray, optrarray, k);
    std::memcpy(temp, Entry(strarray, optrarray, k), std::size_t{templen} + 1);

    stradjust(optrarray, strarray, nstrings, k, *Entry(strarray, optrarray, i));
    std::memcpy(Entry(strarray, optrarray, k), Entry(strarray, optrarray, i),
                std::size_t{*Entry(strarray, optrarray, i)} + 1);

    stradjust(optrarray, strarray, nstrings, i, templen);
    std::memcpy(Entry(strarray, optrarray, i), temp, std::size_t{templen} + 1);
}

}  // namespace

int str_is_less(const std::uint32_t* optrarray, const std::uint8_t* strarray,
                std::uint32_t /*numstrings*/, std::uint32_t a, std::uint32_t b) {
    const std::uint8_t* sa = strarray + optrarray[a];
    const std::uint8_t* sb = strarray + optrarray[b];
    const std::uint8_t n = sa[0] < sb[0] ? sa[0] : sb[0];
    // strncmp compares as unsigned bytes and stops after a zero byte both share.
    const int order =
        std::strncmp(reinterpret_cast<const char*>(sa), reinterpret_cast<const char*>(sb), n);
    if (order != 0) return order < 0 ? 1 : 0;
    return sa[0] > sb[0] ? 1 : 0;
}

void stradjust(std::uint32_t* optrarray, std::uint8_t* strarray, std::uint32_t nstrings,
               std::uint32_t i, std::uint8_t l) {
    const std::int32_t direction = std::int32_t{l} - std::int32_t{strarray[optrarray[i]]};
    if (i != nstrings - 1) {
        const std::uint32_t last = nstrings - 1;
        const std::uint32_t from = optrarray[i + 1];
        const std::uint32_t end = optrarray[last] + strarray[optrarray[last]] + 1u;
        const std::uint32_t to = optrarray[i] + l + 1u;
        std::memmove(strarray + to, strarray + from, end - from);
        for (std::uint32_t m = i + 1; m < nstrings; ++m)
            optrarray[m] += static_cast<std::uint32_t>(direction);
    }
    strarray[optrarray[i]] = l;
}

void strsift(std::uint32_t* optrarray, std::uint8_t* strarray, std::uint32_t numstrings,
             std::uint32_t i, std::uint32_t j) {
    while (2 * i <= j) {
        std::uint32_t k = 2 * i;
        if (k < j && str_is_less(optrarray, strarray, numstrings, k, k + 1)) ++k;
        if (str_is_less(optrarray, strarray, numstrings, i, k)) {
            SwapStrings(optrarray, strarray, numstrings, i, k);
            i = k;
        } else {
            break;
        }
    }
}

void StrHeapSort(std::uint32_t* optrarray, std::uint8_t* strarray, std::uint32_t numstrings,
                 std::uint32_t /*bottom*/, std::uint32_t top) {
    for (std::uint32_t i = top / 2; i > 0; --i) strsift(optrarray, strarray, numstrings, i, top);
    for (std::uint32_t i = top; i > 0; --i) {
        strsift(optrarray, strarray, numstrings, 0, i);
        SwapStrings(optrarray, strarray, numstrings, 0, i);
    }
}

void StrHeapSort2(const array2* args) {
    StrHeapSort(args->data1, args->data2, args->data3, args->data4, args->data5);
}

std::uint32_t* LoadStringArray(std::uint8_t* strarray, std::uint32_t numarrays,
                               std::uint32_t* nstrings, std::uint32_t arraysize) {
    (void)randnum(13);
    std::uint32_t count = 0;
    std::uint32_t curroffset = 0;
    while (curroffset < arraysize) {
        auto length = static_cast<std::uint8_t>(abs_randwc(76) + 1);
        // The last string takes exactly the bytes that are left.
        if (std::uint64_t{length} + curroffset + 1 >= arraysize)
            length = static_cast<std::uint8_t>(arraysize - curroffset - 1);
        strarray[curroffset] = length;
        for (std::uint32_t b = 1; b <= length; ++b)
            strarray[curroffset + b] = static_cast<std::uint8_t>(abs_randwc(254));
        curroffset += length + 1u;
        ++count;
    }
    *nstrings = count;

    const std::size_t stride = StringArrayStride(arraysize);
    for (std::uint32_t j = 1; j < numarrays; ++j)
        std::memcpy(strarray + j * stride, strarray, arraysize);

    const std::size_t offset_stride = OffsetStride(count);
    const std::uint64_t offset_bytes = std::uint64_t{offset_stride} * 4u * numarrays;
    int errorcode = 0;
    void* memory = offset_bytes <= std::numeric_limits<std::uint32_t>::max() - 20u
                       ? AllocateMemory(static_cast<std::uint32_t>(offset_bytes), &errorcode)
                       : nullptr;
    if (!memory) {
        AbortTestForMemory();
        return nullptr;
    }
    auto* optrarray = static_cast<std::uint32_t*>(memory);
    for (std::uint32_t i = 1; i < count; ++i)
        optrarray[i] = optrarray[i - 1] + strarray[optrarray[i - 1]] + 1u;
    for (std::uint32_t j = 1; j < numarrays; ++j)
        std::memcpy(optrarray + j * offset_stride, optrarray, std::size_t{count} * 4u);
    return optrarray;
}

std::uint32_t DoStringSortIteration(std::uint8_t* arraybase, std::uint32_t numarrays,
                                    std::uint32_t arraysize, bool* offsets_missing) {
    const std::size_t stride = StringArrayStride(arraysize);
    bool loaded = false;
    OffsetArray offsets;
    std::uint32_t nstrings = 0;

    // Without an offset array the pass is called off; with no strings the jobs do nothing.
    auto sortable = [&] { return offsets && nstrings > 0; };
    PassJobs jobs;
    jobs.count = numarrays;
    jobs.prepare = [&] {
        offsets.reset(LoadStringArray(arraybase, numarrays, &nstrings, arraysize));
        loaded = true;
    };
    jobs.ready = [&] { return offsets != nullptr; };
    jobs.run_in_place = [&](std::uint32_t j) {
        if (!sortable()) return;
        StrHeapSort(offsets.get() + j * OffsetStride(nstrings), arraybase + j * stride, nstrings, 0,
                    nstrings - 1);
    };
    jobs.make_worker = [&](std::uint32_t j) -> WorkerBody {
        if (!sortable()) return [] {};  // no strings to sort
        array2 args{offsets.get() + j * OffsetStride(nstrings), arraybase + j * stride, nstrings, 0,
                    nstrings - 1};
        return [args] { StrHeapSort2(&args); };
    };
    const std::uint32_t elapsed = RunPass(jobs);
    if (loaded && !offsets) {
        if (offsets_missing) *offsets_missing = true;
        return kFailedPass;
    }
    return elapsed;
}

unsigned DoStringSort() {
    SortStruct& s = global_strsortstruct;
    WorkBlock block;
    // Set by a pass whose offset array could not be had: the loader has already shown
    // the box and written "Test Aborted!", so the run ends at once, its block is freed
    // and the record keeps its previous rate and calibration state.
    bool offsets_missing = false;
    auto pass = [&] {
        return DoStringSortIteration(block.as<std::uint8_t>(), s.numarrays, s.arraysize,
                                     &offsets_missing);
    };

    const bool calibrated = CalibrateCount<std::uint16_t>(
        s.adjust, s.numarrays, CountLimit{kMostArrays, kCpuTests[1].name},
        [&](std::uint16_t n) { return AllocateStringBlock(s.arraysize, n); }, block, pass,
        [&] { return offsets_missing; });
    if (!calibrated) return 0;

    if (FatalShutdownRequested()) return 0;

    // A pass without its offset array returns all bits set, which ends the loop.
    TimedRun run = RunTimedPasses(s.request_secs, pass, s.numarrays);
    block.reset();
    if (offsets_missing || FatalShutdownRequested()) return 0;

    s.sortspersec = run.iterations / run.seconds();
    if (s.adjust == 0) s.adjust = 1;
    return 0;
}

}  // namespace kx
