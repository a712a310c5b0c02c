#include "main/engine/suite_runner.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <numeric>

#include "main/engine/harness.h"
#include "main/engine/processor_detection.h"
#include "main/engine/progress.h"
#include "main/engine/report_lines.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/run_results.h"
#include "main/engine/run_stop.h"
#include "main/engine/support.h"
#include "main/engine/test_records.h"
#include "main/engine/test_table.h"
#include "main/resources/program_version.h"
#include "platform/host_name.h"
#include "platform/message_sink.h"
#include "platform/tick_clock.h"

namespace kx {

namespace {

std::mutex g_hooks_mutex;
SuiteHooks g_hooks;

SuiteHooks Hooks() {
    std::lock_guard lock(g_hooks_mutex);
    return g_hooks;
}

void ResetCalibrations() {
    for (const CpuTest& test : kCpuTests)
        if (test.reset) test.reset();
}

// Every message shown while the run goes is kept in its results; the observer that was
// installed before the run is put back when it ends.
class RecordingRunMessages {
  public:
    RecordingRunMessages()
        : previous_(platform::InstallMessageObserver(
              [](const platform::Message& message) { RecordRunMessage(message); })) {}
    ~RecordingRunMessages() { platform::InstallMessageObserver(std::move(previous_)); }
    RecordingRunMessages(const RecordingRunMessages&) = delete;
    RecordingRunMessages& operator=(const RecordingRunMessages&) = delete;

  private:
    platform::MessageObserver previous_;
};

// The facts the header states, and the run's mode, as the run starts.
RunResults RunHeader(const RunContext& context, const MachineDescription& machine) {
    RunResults header;
    header.program_version = kProgramVersion;
    const auto now = std::chrono::system_clock::now();
    header.started_utc = UtcTimeText(
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    header.host = platform::HostName();
    header.machine = machine;
    header.kind = static_cast<std::uint32_t>(context.kind);
    header.long_test = context.mode.long_test();
    header.multi_threaded = context.mode.multi_threaded_scores();
    header.processors = context.mode.processors;
    header.processor_text = ProcessorText();
    header.fixed_drives = context.fixed_drives;
    header.timer_resolution_s = platform::ClockResolutionSeconds();
    return header;
}

CpuTestResult CpuTestOf(const RunMode& mode, int k, float mean, float index, double reference,
                        double bstdev, std::uint32_t bnumrun, bool confident) {
    const ReportFigure figure = ReportedFigure(k, mean, index);
    CpuTestResult test;
    test.index = k;
    test.name = kCpuTests[k].name;
    test.line = ReportLineNumber(k);
    test.unit = figure.label;
    test.mean = mean;
    test.stdev = bstdev;
    // A short test runs once; the harness counts only the runs of a long one.
    test.runs = mode.long_test() ? bnumrun : 1;
    test.confident = confident;
    test.reference = reference;
    test.ratio = index;
    const std::vector<double>& timed = TimedSecondsOfRuns();
    if (!timed.empty())
        test.duration_s =
            std::accumulate(timed.begin(), timed.end(), 0.0) / static_cast<double>(timed.size());
    test.rate = figure.value;
    test.rate_decimals = figure.decimals;
    test.rate_text = ReportedFigureText(figure);
    test.score = static_cast<long>(index * 100.0f);
    return test;
}

void RecordSortLineOf(double rate, long score) {
    RecordSortLine({rate, Format("%.1f", rate), score});
}

void Finish(const SuiteHooks& hooks, bool mail_hint) {
    if (hooks.rebuild_comparison) hooks.rebuild_comparison();
    if (mail_hint && hooks.set_results_window_text)
        hooks.set_results_window_text("Choose the menu option 'mail' to mail in your scores!");
    MinimiseHeap();
}

// The fraction of the selection done before the test at `position` of `count` selected
// tests, as the progress window shows it: the whole suite's test k is at k x 0.1, so the
// title after the last test of any selection reads 100 %.
float SelectionShare(int position, int count) {
    if (count <= 1) return 1.0f;
    return static_cast<float>(position * (1.0 / (count - 1)));
}

// The tests the run performs: those chosen that have an entry.
using TestsToDo = std::array<bool, kNumTests>;

TestsToDo TestsToDoOf(const RunContext& context) {
    TestsToDo tests_to_do{};
    for (int k = 0; k < kNumTests; ++k)
        tests_to_do[k] = context.tests[static_cast<std::size_t>(k)] && funcpointer[k] != nullptr;
    return tests_to_do;
}

// The test that runs after test k, or kNumTests after the last one.
int NextSelectedTest(const TestsToDo& tests_to_do, int k) {
    for (int next = k + 1; next < kNumTests; ++next)
        if (tests_to_do[next]) return next;
    return kNumTests;
}

// Runs the selected CPU tests and writes their lines; false on a fatal shutdown or a stop.
bool RunCpuSuite(RunContext& context) {
    const RunMode& mode = context.mode;
    ScoreSums& sums = context.scores;
    if (auto line = ModeLine(mode.multi_thread_switch, mode.long_test_switch)) output_string(*line);
    output_string("");

    StartCpuResults();
    const bool multi = mode.multi_threaded_scores();
    const TestsToDo tests_to_do = TestsToDoOf(context);
    int ran_all = 0, ran_int = 0, ran_fp = 0;
    const int selected = static_cast<int>(std::count(tests_to_do.begin(), tests_to_do.end(), true));
    for (int k = 0, position = 0; k < kNumTests; ++k) {
        // A selection without one of the two sorts still gets the sort line, from the
        // sort that ran alone.
        if (k == 1 && !tests_to_do[1] && tests_to_do[0]) {
            const long score = static_cast<long>(sums.all * 100.0f);
            passtring(SortLine(sums.numeric_sort_rate, score));
            RecordSortLineOf(sums.numeric_sort_rate, score);
        }
        if (!tests_to_do[k]) continue;
        if (StopAtSafePoint()) {
            CloseProgressWindow();
            return false;
        }
        MinimiseHeap();
        double bmean = 0.0, bstdev = 0.0;
        std::uint32_t bnumrun = 0;
        const int judged =
            bench_with_confidence(mode, SelectionShare(position++, selected), k, &bmean, &bstdev,
                                  &bnumrun, NextSelectedTest(tests_to_do, k));
        // A test the harness ran to its end keeps its line even when a stop came after
        // its last pass; the stop then takes effect before the next test.
        if (FatalShutdownRequested() || StoppedThisRun()) {
            CloseProgressWindow();
            return false;
        }
        const double reference = multi ? bindex1[k] : bindex[k];
        const float mean = static_cast<float>(bmean);
        const float index = static_cast<float>(bmean / reference);
        RecordCpuTest(CpuTestOf(mode, k, mean, index, reference, bstdev, bnumrun, judged == 0));
        if (k == 1 && !tests_to_do[0]) {
            sums.all += index;
            sums.integer += index;
            const long score = static_cast<long>(index * 100.0f);
            passtring(SortLine(mean, score));
            RecordSortLineOf(mean, score);
        } else {
            DoStringInput(sums, k, mean, index);
            // The line the two sorts share, as DoStringInput writes it.
            if (k == 1) {
                const SortLineFigure sorts =
                    CombinedSortFigure(sums.numeric_sort_rate, mean, sums.all);
                RecordSortLineOf(sorts.rate, sorts.score);
            }
        }
        ++ran_all;
        if (IsIntegerTest(k)) ++ran_int;
        if (IsFloatingPointTest(k)) ++ran_fp;
    }
    CloseProgressWindow();

    const std::string stars(61, '*');
    output_string(stars);
    OverallScore score =
        ComputeOverall(sums.all, sums.integer, sums.floating_point, ran_all, ran_int, ran_fp);
    output_string(OverallLine(score));
    output_string(ComparisonLine(score));
    output_string(stars);
    const OverallComparison comparison = CompareOverall(score);
    RecordCpuOverall({score.kxmmarks, score.ridavovidar, score.verarar, score.e, ran_all, ran_int,
                      ran_fp, sums.all, sums.integer, sums.floating_point,
                      ComparisonOf(comparison.faster, comparison.percent)});
    return true;
}

}  // namespace

void InstallSuiteHooks(SuiteHooks hooks) {
    std::lock_guard lock(g_hooks_mutex);
    g_hooks = std::move(hooks);
}

long GoMain(RunContext& context) {
    const SuiteHooks hooks = Hooks();
    const RecordingRunMessages recording;
    global_min_ticks = 60;
    global_min_seconds = 5;

    szGreeting().Clear();
    ResetRunStatus();
    ResetStopLine();
    context.scores = {};

    // The host refreshes the description from the settings store as each run starts.
    const MachineDescription machine =
        hooks.describe_machine ? hooks.describe_machine() : MachineDescription{};
    set_request_secs();
    ResetCalibrations();

    StartRunResults(RunHeader(context, machine));
    for (const std::string& line : HeaderLines(machine, ProcessorText(), context.fixed_drives))
        output_string(line);

    const int passes = context.mode.long_test() ? 50 : 25;
    const RunKind kind = context.kind;
    auto end = [](bool finished) {
        RecordRunEnd(finished);
        return 0;
    };
    if (kind == RunKind::DiskTests) {
        if (hooks.disk_bench) hooks.disk_bench(context, passes);
        if (StoppedThisRun()) return end(false);
        Finish(hooks, false);
        return end(true);
    }
    if (kind == RunKind::VideoTests) {
        if (hooks.video_branch && !hooks.video_branch(context, false)) return end(false);
        Finish(hooks, false);
        return end(true);
    }
    if (!RunCpuSuite(context)) return end(false);
    if (kind == RunKind::CpuTests) {
        Finish(hooks, false);
        return end(true);
    }
    if (hooks.disk_bench) hooks.disk_bench(context, passes);
    if (StopAtSafePoint()) return end(false);
    if (hooks.video_branch && !hooks.video_branch(context, true)) return end(false);
    Finish(hooks, true);
    return end(true);
}

}  // namespace kx
