// One run's context: what the host chose for it (the mode, the kind, the CPU tests, the
// drives) and the score sums it accumulates. The host (kestrix's window or kestrix-cli)
// makes one for each run and hands it to GoMain, which hands it on to the harness, the
// report lines and the disk and video parts; nothing of it outlives the run.
#pragma once

#include <array>
#include <cstdint>

#include "main/engine/test_table.h"

namespace kx {

// What a run performs: the whole suite or one part of it. The numbers are those the
// run's results and the JSON record as the run's kind.
enum class RunKind : std::uint32_t { AllTests = 0, CpuTests = 1, DiskTests = 2, VideoTests = 3 };

// The two switches hold what the preferences store keeps ("YesNoValue",
// "LongTestValue"): 1 on, 0 off. A stored value that is neither is kept as it is and
// read as the report always has: the mode line is left out, and each reader below says
// how it counts such a value.
struct RunMode {
    int multi_thread_switch = 0;  // 1: the passes run on one worker per job
    int long_test_switch = 0;     // 1: the long test (more runs, longer disk and video passes)
    int processors = 1;           // processors the process may run on

    // The passes run multi-threaded only when the switch is 1.
    bool multi_threaded_passes() const { return multi_thread_switch == 1; }
    // The reference rates and the results count any non-zero switch as multi-threaded.
    bool multi_threaded_scores() const { return multi_thread_switch != 0; }
    bool long_test() const { return long_test_switch == 1; }
};

// Test Drives commands 116..126 reach the drives in positions 0..10.
constexpr int kChoosableDrives = 11;

// The drives the disk test runs on, by position in the drive table; the first fixed
// drive is chosen until the user says otherwise.
using DriveChoice = std::array<bool, kChoosableDrives>;
constexpr DriveChoice kFirstDriveOnly = {true};

// The index sums the overall line divides: of every CPU test, of the integer tests, of
// the floating-point tests; and the numeric sort's mean rate, which the sort line that
// both sorts share halves with the string sort's.
struct ScoreSums {
    float all = 0.0f;
    float integer = 0.0f;
    float floating_point = 0.0f;
    float numeric_sort_rate = 0.0f;
};

struct RunContext {
    RunMode mode;
    RunKind kind = RunKind::CpuTests;
    // The CPU tests the run performs, by test index; a test without an entry is left out.
    std::array<bool, kNumTests> tests = AllCpuTests();
    DriveChoice drives = kFirstDriveOnly;
    // The fixed drives the disk module counted at start-up, which the header lists.
    int fixed_drives = 0;
    ScoreSums scores;

    static std::array<bool, kNumTests> AllCpuTests() {
        std::array<bool, kNumTests> all{};
        all.fill(true);
        return all;
    }
};

}  // namespace kx
