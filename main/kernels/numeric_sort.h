// Test 0, the numeric sort: heap sorts of arrays of 8111 signed 32-bit integers.
#pragma once

#include <cstdint>

#include "main/engine/test_records.h"
#include "main/kernels/sort_record.h"

namespace kx {

extern SortStruct global_numsortstruct;

// A worker's arguments: data1 = its array, data2 = bottom (0), data3 = top.
struct arraythread {
    std::int32_t* data1;
    std::uint32_t data2;
    std::uint32_t data3;
};

unsigned DoNumSort();
std::uint32_t DoNumSortIteration(std::int32_t* arraybase, std::uint32_t arraysize,
                                 std::uint32_t numarrays);
void LoadNumArrayWithRand(std::int32_t* array, std::uint32_t arraysize, std::uint32_t numarrays);
void NumHeapSort(std::int32_t* array, std::uint32_t bottom, std::uint32_t top);
void NumHeapSort2(const arraythread* args);
void NumSift(std::int32_t* array, std::uint32_t i, std::uint32_t j);

}  // namespace kx
