// Test 7, the modular arithmetic test: full periods of second-order linear recurrences
// modulo 71 and modulo 5041, an integer-division workload.
#pragma once

#include <cstdint>

#include "main/engine/test_records.h"

namespace kx {

// The test's settings, calibration and result, which the test table names.
struct SSPstruct {
    std::uint32_t request_secs;
    double iterspersec;
};

extern SSPstruct global_sspstruct;

// The two moduli, read at every step of a walk. Volatile so that the compiler cannot
// turn the remainder into a multiplication: the test measures the machine's division.
extern const volatile std::int32_t prime;   // 71
extern const volatile std::int32_t prime2;  // 5041 = 71 * 71

unsigned DoSpeedTest();
std::uint32_t DoSpeedTestIteration(std::uint32_t nloops);
// One job, also the worker body: every walk for b = 1..9, a = 1..11; returns 0.
std::uint32_t Speed();

// For tests: the steps one Speed call takes, counted by the same walk Speed runs.
struct SpeedStepCount {
    std::uint64_t modulo_prime = 0;
    std::uint64_t modulo_prime2 = 0;
};
SpeedStepCount CountSpeedSteps();
// For tests: the steps of one walk u(n+1) = a u(n) + b u(n-1) mod `modulus` from (1, a)
// until the state (0, 1). b must be invertible modulo `modulus`, or the walk never ends.
std::uint64_t CountRecurrenceSteps(std::int32_t a, std::int32_t b, std::int32_t modulus);

}  // namespace kx
