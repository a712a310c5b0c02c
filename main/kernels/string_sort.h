// Test 1, the string sort: heap sorts of packed arrays of variable-length byte strings
// (a length byte, then the data bytes), moving the strings themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "main/engine/test_records.h"
#include "main/kernels/sort_record.h"

namespace kx {

extern SortStruct global_strsortstruct;

// A worker's arguments: data1 = its part of the offset array, data2 = its string array,
// data3 = nstrings, data4 = bottom (0, not used), data5 = top (nstrings - 1).
struct array2 {
    std::uint32_t* data1;
    std::uint8_t* data2;
    std::uint32_t data3;
    std::uint32_t data4;
    std::uint32_t data5;
};

// Bytes of spare room after each packed array: a swap of two strings of different
// length makes the array briefly longer than arraysize.
constexpr std::uint32_t kStringArraySpare = 100;

// Where each array's part of the work block and of the offset array starts. The parts
// sit side by side, and a swap writes at both ends of its array's strings and offsets,
// so each part is rounded up to whole cache lines: two workers sorting neighbouring
// arrays on different processors then never write the same line. Array j's strings
// start at byte j x StringArrayStride(arraysize) (at least arraysize + kStringArraySpare),
// its offsets at entry j x OffsetStride(nstrings) (at least nstrings).
constexpr std::size_t kCacheLine = 64;
constexpr std::size_t StringArrayStride(std::uint32_t arraysize) {
    return (std::size_t{arraysize} + kStringArraySpare + kCacheLine - 1) / kCacheLine * kCacheLine;
}
constexpr std::size_t OffsetStride(std::uint32_t nstrings) {
    constexpr std::size_t kPerLine = kCacheLine / sizeof(std::uint32_t);
    return (std::size_t{nstrings} + kPerLine - 1) / kPerLine * kPerLine;
}

unsigned DoStringSort();
// One pass over numarrays arrays. Returns the elapsed ticks, or all bits set when a
// worker could not be created or the offset array could not be allocated; in the
// latter case nothing is sorted and *offsets_missing (when given) is set to true.
std::uint32_t DoStringSortIteration(std::uint8_t* arraybase, std::uint32_t numarrays,
                                    std::uint32_t arraysize, bool* offsets_missing = nullptr);
// Fills every array of the block with the same packed strings and returns the offset
// array (numarrays parts of nstrings offsets, each part OffsetStride(nstrings) entries
// long, from AllocateMemory; the caller frees it),
// or null after "Allocation Error!" and "Test Aborted!" when it cannot be allocated.
std::uint32_t* LoadStringArray(std::uint8_t* strarray, std::uint32_t numarrays,
                               std::uint32_t* nstrings, std::uint32_t arraysize);
// Sorts strings 0..top of one packed array in place. A swap of two strings of different
// length briefly lengthens the array by their difference, so the array needs that much
// room past its end (kStringArraySpare covers the loader's strings of 1 to 76 bytes).
void StrHeapSort(std::uint32_t* optrarray, std::uint8_t* strarray, std::uint32_t numstrings,
                 std::uint32_t bottom, std::uint32_t top);
void StrHeapSort2(const array2* args);
void strsift(std::uint32_t* optrarray, std::uint8_t* strarray, std::uint32_t numstrings,
             std::uint32_t i, std::uint32_t j);
int str_is_less(const std::uint32_t* optrarray, const std::uint8_t* strarray,
                std::uint32_t numstrings, std::uint32_t a, std::uint32_t b);
void stradjust(std::uint32_t* optrarray, std::uint8_t* strarray, std::uint32_t nstrings,
               std::uint32_t i, std::uint8_t l);

}  // namespace kx
