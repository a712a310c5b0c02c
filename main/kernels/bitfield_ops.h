// Test 2, the bitfield operations: runs of consecutive bits set, cleared and
// complemented one bit at a time at random places in a bitmap of 32-bit words.
#pragma once

#include <cstdint>

#include "main/engine/test_records.h"

namespace kx {

// The test's settings, calibration and result, which the test table names.
struct BitOpStruct {
    std::uint32_t request_secs;
    double bitopspersec;
    std::uint32_t bitoparraysize;
    std::uint32_t bitfieldarraysize;
    int adjust;
};

extern BitOpStruct global_bitopstruct;

// A set or clear worker's arguments: data1 = bitmap, data2 = start bit,
// data3 = number of bits, data4 = 1 to set, 0 to clear.
struct array4 {
    std::uint32_t* data1;
    std::uint32_t data2;
    std::uint32_t data3;
    unsigned data4;
};

// A complement worker's arguments: data1 = bitmap, data2 = start bit, data3 = number of bits.
struct array3 {
    std::uint32_t* data1;
    std::uint32_t data2;
    std::uint32_t data3;
};

unsigned DoBitops();
// One pass: draws bitoparraysize operations into bitoparraybase as (start bit, number of
// bits) pairs, applies them to the bitmap and returns the elapsed ticks (all bits set
// for a pass that could not run). *nbitops receives the bits operated on in the pass.
std::uint32_t DoBitfieldIteration(std::uint32_t* bitarraybase, std::uint32_t* bitoparraybase,
                                  std::uint32_t bitoparraysize, std::uint64_t* nbitops);
// Sets (val non-zero) or clears nbits bits from bit_addr on, one bit at a time.
void ToggleBitRun(std::uint32_t* bitmap, std::uint32_t bit_addr, std::uint32_t nbits,
                  std::uint32_t val);
// Worker body of ToggleBitRun; every bit change is one indivisible update of its word.
void ToggleBitRun2(const array4* args);
// Complements nbits bits from bit_addr on, one bit at a time.
void FlipBitRun(std::uint32_t* bitmap, std::uint32_t bit_addr, std::uint32_t nbits);
// Worker body of FlipBitRun; every bit change is one indivisible update of its word.
void FlipBitRun2(const array3* args);

}  // namespace kx
