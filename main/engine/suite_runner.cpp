#include "main/engine/suite_runner.h"

#include <mutex>

#include "main/engine/harness.h"
#include "main/engine/processor_detection.h"
#include "main/engine/progress.h"
#include "main/engine/report_lines.h"
#include "main/engine/results_text.h"
#include "main/engine/run_figures.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "main/engine/test_table.h"
#include "main/settings/machine_description.h"

namespace kx {

int globaldrives = 0;

namespace {

std::mutex g_hooks_mutex;
SuiteHooks g_hooks;
std::array<bool, kNumTests> g_selection = [] {
    std::array<bool, kNumTests> all;
    all.fill(true);
    return all;
}();

SuiteHooks Hooks() {
    std::lock_guard lock(g_hooks_mutex);
    return g_hooks;
}

void ResetCalibrations() {
    global_numsortstruct.adjust = 0;
    global_numsortstruct.arraysize = 8111;
    global_strsortstruct.adjust = 0;
    global_strsortstruct.arraysize = 8111;
    global_bitopstruct.adjust = 0;
    global_bitopstruct.bitfieldarraysize = 32768;
    global_fourierstruct.arraysize = 10;
    global_assignstruct.adjust = 0;
    global_nnetstruct.adjust = 0;
}

void Finish(const SuiteHooks& hooks, bool mail_hint) {
    if (hooks.rebuild_comparison) hooks.rebuild_comparison();
    if (mail_hint && hooks.set_results_window_text)
        hooks.set_results_window_text("Choose the menu option 'mail' to mail in your scores!");
    MinimiseHeap();
}

// Runs the selected CPU tests and writes their lines; false on a fatal shutdown.
bool RunCpuSuite() {
    if (auto mode = ModeLine(valueyesno, valuelongtest)) output_string(*mode);
    output_string("");

    const bool multi = valueyesno != 0;
    int ran_all = 0, ran_int = 0, ran_fp = 0;
    for (int k = 0; k < kNumTests; ++k) {
        // A selection without one of the two sorts still gets the sort line, from the
        // sort that ran alone.
        if (k == 1 && !tests_to_do[1] && tests_to_do[0])
            passtring(SortLine(tempindex2, static_cast<long>(globalindex * 100.0f)));
        if (!tests_to_do[k]) continue;
        MinimiseHeap();
        double bmean = 0.0, bstdev = 0.0;
        std::uint32_t bnumrun = 0;
        bench_with_confidence(static_cast<float>(k * 0.1), k, &bmean, &bstdev, &bnumrun);
        if (FatalShutdownRequested()) {
            CloseProgressWindow();
            return false;
        }
        const double reference = multi ? bindex1[k] : bindex[k];
        const float mean = static_cast<float>(bmean);
        const float index = static_cast<float>(bmean / reference);
        const ReportFigure figure = ReportedFigure(k, mean, index);
        RecordRunFigure({testnames[k], figure.label, figure.value, figure.decimals});
        if (k == 1 && !tests_to_do[0]) {
            globalindex += index;
            intindex += index;
            passtring(SortLine(mean, static_cast<long>(index * 100.0f)));
        } else {
            DoStringInput(k, mean, index);
        }
        ++ran_all;
        if (IsIntegerTest(k)) ++ran_int;
        if (IsFloatingPointTest(k)) ++ran_fp;
    }
    CloseProgressWindow();

    const std::string stars(61, '*');
    output_string(stars);
    OverallScore score = ComputeOverall(globalindex, intindex, fpindex, ran_all, ran_int, ran_fp);
    output_string(OverallLine(score));
    output_string(ComparisonLine(score));
    output_string(stars);
    return true;
}

}  // namespace

void InstallSuiteHooks(SuiteHooks hooks) {
    std::lock_guard lock(g_hooks_mutex);
    g_hooks = std::move(hooks);
}

void SelectTests(const std::array<bool, kNumTests>& selection) { g_selection = selection; }

void SelectAllTests() { g_selection.fill(true); }

long GoMain() {
    const SuiteHooks hooks = Hooks();
    global_min_ticks = 60;
    global_min_seconds = 5;
    for (int k = 0; k < kNumTests; ++k)
        tests_to_do[k] = g_selection[static_cast<std::size_t>(k)] && funcpointer[k] != nullptr;

    szGreeting().Clear();
    ClearRunFigures();
    ResetRunStatus();
    globalindex = intindex = fpindex = tempindex2 = 0.0f;

    (void)GetRegEntry2();
    set_request_secs();
    ResetCalibrations();

    for (const std::string& line :
         HeaderLines(CurrentMachineDescription(), ProcessorText(), globaldrives))
        output_string(line);

    const int passes = valuelongtest == 1 ? 50 : 25;
    const std::uint32_t kind = TestValue;
    if (kind == 2) {
        if (hooks.disk_bench) hooks.disk_bench(passes);
        Finish(hooks, false);
        return 0;
    }
    if (kind == 3) {
        if (hooks.video_branch && !hooks.video_branch(false)) return 0;
        Finish(hooks, false);
        return 0;
    }
    if (!RunCpuSuite()) return 0;
    if (kind == 1) {
        Finish(hooks, false);
        return 0;
    }
    if (hooks.disk_bench) hooks.disk_bench(passes);
    if (hooks.video_branch && !hooks.video_branch(true)) return 0;
    Finish(hooks, true);
    return 0;
}

}  // namespace kx
