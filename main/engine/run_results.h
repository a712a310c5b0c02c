// The run's results in memory: what a run measured and scored, recorded at the places
// that write its report lines (the header, each CPU test's line, the overall line, each
// drive's lines, the video lines and total) together with the messages it showed, so
// that every output format of a run states the same figures. Each figure is kept
// untruncated beside the text its report line prints. GoMain starts a new record at
// every run; the record stays as the run left it until the next one starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/engine/machine_description.h"
#include "platform/message_sink.h"

namespace kx {

// A comparison line's verdict against its reference machine, drive or card.
struct Comparison {
    bool faster = false;
    double percent = 0.0;      // the difference the line prints, untruncated
    std::string percent_text;  // as the line prints it ("%.1f")
};

struct CpuTestResult {
    int index = 0;            // 0..10
    std::string name;         // testnames[index]
    int line = 0;             // the number of its report line ("test N.)"); the two sorts share 1
    std::string unit;         // the report line's label ("KFlops per second")
    double mean = 0.0;        // the harness's mean rate in the kernel's unit, as scored (float)
    double stdev = 0.0;       // the harness's standard error of that mean (0 for a short test)
    std::uint32_t runs = 0;   // runs of the test the harness made: 1 short, 5 to 10 long
    bool confident = true;    // false: ten runs of a long test did not reach the confidence
    double reference = 0.0;   // the reference rate it was scored against
    double ratio = 0.0;       // mean / reference (float): the index it adds to the sums
    double duration_s = 0.0;  // the seconds a run's rate divided by, the mean over its runs
    double rate = 0.0;        // the figure its line states, untruncated, in `unit`
    int rate_decimals = 0;    // digits the line prints after the point (0: truncated)
    std::string rate_text;    // the figure as printed
    long score = 0;           // ratio x 100, truncated
};

// The line the two sorts share (test 1): the mean of the rates and of the scores of the
// sorts that ran.
struct SortLineResult {
    double rate = 0.0;
    std::string rate_text;  // "%.1f"
    long score = 0;
};

struct CpuOverall {
    long kxmmarks = 0;
    long ridavovidar = 0;
    long verarar = 0;
    double kxmmarks_exact = 0.0;  // before truncation
    // The tests each sum was divided by (all, integer, floating-point).
    int tests_counted = 0;
    int integer_tests_counted = 0;
    int floating_point_tests_counted = 0;
    // The index sums of every test, the integer and the floating-point tests.
    double index_sum = 0.0;
    double integer_index_sum = 0.0;
    double floating_point_index_sum = 0.0;
    Comparison comparison;  // against the reference machine
};

struct CpuResults {
    std::vector<CpuTestResult> tests;         // in the order they ran
    std::optional<SortLineResult> sort_line;  // when a sort ran
    std::optional<CpuOverall> overall;        // absent when the suite ended early
};

struct DiskPassResult {
    double mb_per_s = 0.0;  // Megabytes/sec, untruncated
    std::string text;       // as the line prints it ("%.3g" cached, "%.2g" uncached)
    double total_ms = 0.0;  // the pass's total over its timed operations, to the microsecond
};

struct DiskTotalResult {
    double mb_per_s = 0.0;  // the mean of the two passes
    std::string text;       // "%.3g"
    long score = 0;         // DizaVidur, truncated
    double score_exact = 0.0;
    Comparison comparison;  // against the reference drive
};

struct DriveResult {
    std::string root;
    std::optional<DiskPassResult> cached;
    std::optional<DiskPassResult> uncached;
    // The filesystem refused uncached access: the file's pages were written back and
    // dropped before each operation instead.
    bool pages_dropped = false;
    std::optional<DiskTotalResult> total;
    std::string error;  // "Error Measuring Disk I/O" when a pass could not be measured
};

struct DiskResults {
    int passes = 0;  // loops per pass: 50 long, 25 short
    std::vector<DriveResult> drives;
};

struct VideoTestResult {
    int test = 0;              // 1..6, as the line numbers it
    std::string name;          // "Figure Drawing Test"
    std::string unit;          // "figures drawn per second"
    double duration_ms = 0.0;  // to the microsecond
    long items = 0;            // what the test drew (the record's count or the table's)
    double rate = 0.0;         // untruncated
    int rate_decimals = 0;     // 0: truncated
    std::string rate_text;     // as printed
    long score = 0;
};

struct VideoTotalResult {
    std::int32_t sum = 0;  // of the six scores
    long videomarks = 0;   // truncated
    double videomarks_exact = 0.0;
    Comparison comparison;  // against the reference card
};

struct VideoResults {
    bool long_test = false;
    std::vector<VideoTestResult> tests;
    std::optional<VideoTotalResult> total;
    std::string ended_early;  // why the video test ended without its lines; empty when it did not
};

struct RunMessage {
    std::string caption;
    std::string text;
    std::string detail;  // empty when the message has none
    platform::MessageIcon icon = platform::MessageIcon::None;
};

struct RunResults {
    std::string program_version;
    std::string started_utc;  // "2026-12-22T12:01:30Z"
    std::string host;
    MachineDescription machine;  // as the header printed it
    std::uint32_t kind = 1;      // TestValue: 0 all tests, 1 CPU, 2 disk, 3 video
    bool long_test = false;
    bool multi_threaded = false;
    int processors = 1;
    std::string processor_text;        // the header's processor text
    int fixed_drives = 0;              // the drives the header lists
    double timer_resolution_s = 1e-6;  // the finest step of the clock the durations are read on
    std::optional<CpuResults> cpu;
    std::optional<DiskResults> disk;
    std::optional<VideoResults> video;
    std::vector<RunMessage> messages;  // every message shown during the run, in order
    // How the run ended.
    bool finished = false;  // GoMain reached its finish step (not ended early)
    bool test_aborted = false;
    bool fatal_shutdown = false;
    bool stopped = false;  // a stop request ended it at a safe point
};

// A completed run, the kind a results database keeps: it reached its finish step and no
// fatal shutdown ended it. A test that aborted on the way leaves its "Test Aborted!" line
// in a report that is otherwise whole, so such a run counts as completed; a stopped run
// does not reach its finish step.
bool RunCompleted(const RunResults& results);

// A copy of the record: the run in progress, or the last run once GoMain has returned.
RunResults CurrentRunResults();

// The recording, safe from any thread (one mutex). GoMain starts the record with the
// header's facts; each part then adds its own section as it writes its lines.
void StartRunResults(RunResults header);
void StartCpuResults();
void RecordCpuTest(CpuTestResult test);
void RecordSortLine(SortLineResult line);
void RecordCpuOverall(CpuOverall overall);
void StartDiskResults(int passes);
void RecordDrive(DriveResult drive);
void StartVideoResults(bool long_test);
void RecordVideoTest(VideoTestResult test);
void RecordVideoTotal(VideoTotalResult total);
void RecordVideoEndedEarly(std::string why);
void RecordRunMessage(const platform::Message& message);
// The run's end: whether it reached its finish step, and the run's status flags.
void RecordRunEnd(bool finished);

// "YYYY-MM-DDThh:mm:ssZ" of a time in whole seconds since 1970-01-01 UTC.
std::string UtcTimeText(long long seconds_since_epoch);
// The comparison of a verdict and its difference, with the difference printed "%.1f".
Comparison ComparisonOf(bool faster, double percent);

}  // namespace kx
