// The timing limits the suite runner sets before each run, and the table's reads of
// the tests' records. Each test's record lives beside its kernel (main/kernels); the
// test table (test_table.h) names its fields.
#pragma once

#include <cstdint>

namespace kx {

// A calibrated pass must last more than global_min_ticks; each run accumulates
// global_min_seconds of timed passes.
extern std::uint32_t global_min_ticks;
extern std::uint32_t global_min_seconds;

// Copies global_min_seconds into request_secs of every test's record.
void set_request_secs();
// The result field of test fid's record; 0.0 for an index outside the table.
double getscore(int fid);

}  // namespace kx
