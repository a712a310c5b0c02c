// The CPU tests, one entry each by test index: everything the runner, the harness, the
// report, the records and the outputs know of a test. The entries are defined beside the
// kernels (main/kernels/test_table.cpp); the arrays below are views of them under the
// names the rest of the system reads.
#pragma once

#include <array>
#include <cstdint>

namespace kx {

constexpr int kNumTests = 11;

using TestEntry = unsigned (*)();

// Which overall index a test's score feeds: RidavovIdar or VERArar.
enum class TestFamily { Integer, FloatingPoint };

struct CpuTest {
    const char* name;         // what it measures, in a few words ("numeric sort"), for lists
    const char* caption;      // the progress window's caption while it runs
    TestEntry entry;          // runs the test once and leaves its rate in *result
    double reference_single;  // the reference machine's rate, single-threaded passes
    double reference_multi;   // ... and multi-threaded passes
    const char* unit;         // the report line's label ("KFlops per second")
    int decimals;             // digits the line prints after the point; 0 truncates
    TestFamily family;
    double* result;               // the record's result field
    std::uint32_t* request_secs;  // the record's timing limit
    void (*reset)();              // calibration back to its start before a run; may be null
    // The figure the report line states, from the mean rate and the index (the mean over
    // the reference); products keep the precision their operand types give them.
    double (*reported)(float mean, float index);
};

extern const CpuTest kCpuTests[kNumTests];

// The run's entry functions; a null entry is a test this run does not carry (tests put
// scripted entries in its place).
extern std::array<TestEntry, kNumTests> funcpointer;
// Progress captions; entry kNumTests ("Done Testing!") is shown after the last test.
extern const std::array<const char*, kNumTests + 1> ftestnames;
// Reference rates: single-threaded (bindex) and multi-threaded (bindex1) passes.
extern const std::array<double, kNumTests> bindex;
extern const std::array<double, kNumTests> bindex1;

}  // namespace kx
