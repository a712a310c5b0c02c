// GoMain: one benchmark run. It writes the report header, runs the selected CPU tests
// through the confidence harness and scores them, and hands the disk and video parts to
// the modules that install them. The host (GUI or CLI) installs the hooks it has.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "main/engine/machine_description.h"
#include "main/engine/run_context.h"

namespace kx {

struct SuiteHooks {
    // The description of the machine the header prints, asked at the start of every run
    // (the hosts refresh it from the settings store there). Without it the header
    // describes no machine.
    std::function<MachineDescription()> describe_machine;
    // The disk test on every drive the run chose, with the number of passes.
    std::function<void(const RunContext& run, int passes)> disk_bench;
    // The video branch in the run's mode; whole_suite is true after the disk test of an
    // all-tests run. Returns false when the run ended early (no finish step).
    std::function<bool(const RunContext& run, bool whole_suite)> video_branch;
    // Command 111: rebuild the comparison view.
    std::function<void()> rebuild_comparison;
    // Sets the results window's text (the mail hint of an all-tests run).
    std::function<void(const std::string&)> set_results_window_text;
};

void InstallSuiteHooks(SuiteHooks hooks);

// One benchmark run of the context's kind, in its mode, over its tests and drives; the
// context's score sums start at zero and hold the run's when it returns. Always returns
// 0. The run's results are in CurrentRunResults() (main/engine/run_results.h) as it goes
// and after it ends.
long GoMain(RunContext& context);

}  // namespace kx
