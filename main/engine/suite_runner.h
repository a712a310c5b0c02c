// GoMain: one benchmark run. It writes the report header, runs the selected CPU tests
// through the confidence harness and scores them, and hands the disk and video parts to
// the modules that install them. The host (GUI or CLI) installs the hooks it has.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "main/engine/machine_description.h"
#include "main/engine/test_table.h"

namespace kx {

struct SuiteHooks {
    // The description of the machine the header prints, asked at the start of every run
    // (the hosts refresh it from the settings store there). Without it the header
    // describes no machine.
    std::function<MachineDescription()> describe_machine;
    // The disk test on every chosen drive (DoDiskBench with the number of passes).
    std::function<void(int passes)> disk_bench;
    // The video branch; whole_suite is true after the disk test of an all-tests run.
    // Returns false when the run ended early (no finish step).
    std::function<bool(bool whole_suite)> video_branch;
    // Command 111: rebuild the comparison view.
    std::function<void()> rebuild_comparison;
    // Sets the results window's text (the mail hint of an all-tests run).
    std::function<void(const std::string&)> set_results_window_text;
};

void InstallSuiteHooks(SuiteHooks hooks);

// The fixed drives counted by the disk module at start-up.
extern int globaldrives;

// Which CPU tests a run performs (all by default); a run sets tests_to_do from it.
void SelectTests(const std::array<bool, kNumTests>& selection);
void SelectAllTests();

// One benchmark run of the kind TestValue names. Always returns 0. The run's results
// are in CurrentRunResults() (main/engine/run_results.h) as it goes and after it ends.
long GoMain();

}  // namespace kx
