// The run's results as GoMain records them: the header's facts, each CPU test with the
// figures its report line prints, the shared sort line, the overall scores, the run's
// messages and how it ended; checked against the report lines of the same run.
#include "main/engine/run_results.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "main/engine/processor_detection.h"
#include "main/engine/report_lines.h"
#include "main/engine/run_figures.h"
#include "main/engine/suite_runner.h"
#include "main/engine/test_table.h"
#include "main/kernels/flops.h"
#include "main/kernels/modular_arithmetic.h"
#include "main/resources/program_version.h"
#include "platform/host_name.h"
#include "scripted_tests.h"
#include "support/engine_fixture.h"

namespace {

// Runs GoMain over scripted tests, so the rates are known beforehand and the record can be held
// against both the script and the lines printed by the same run. A test adjusts run, table and
// machine first, calls GoMain, and then takes its own copy of the record to check.
class RunResultsTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetProcessorText("4 Test Processors");
        run.mode.processors = 4;
        run.fixed_drives = 2;
        machine.manufacturer = "Micron";
        machine.make = "P90";
        machine.speed = "90";
        machine.disk1value = 4;
        machine.harddisk1 = "Quantum";
        kx::SuiteHooks hooks;
        // The hook reads machine when the run asks for it, so a test can still change the
        // description after SetUp.
        hooks.describe_machine = [this] { return machine; };
        kx::InstallSuiteHooks(hooks);
    }
    void TearDown() override {
        // The installed hooks capture this, so they have to go before the fixture is destroyed.
        kx::InstallSuiteHooks({});
        EngineTest::TearDown();
    }
    // Replaces the whole selection: Select({2, 5, 7}) also switches the other eight tests off, and
    // an empty list runs no CPU test. A test that does not call it runs all eleven. Numbers must
    // lie between 0 and 10, as the array access is unchecked.
    void Select(std::initializer_list<int> tests) {
        std::array<bool, kx::kNumTests> selection{};
        for (int k : tests) selection[static_cast<std::size_t>(k)] = true;
        run.tests = selection;
    }
    // The rate text and score of report line "test N.)".
    std::pair<std::string, long> LineFigures(int number) {
        // The whole line has to match, and the number is followed by ".)", so asking for 1 cannot
        // find test 10. From "test 5.) Transformations per second:  23.0;  Score:  100" the groups
        // yield "23.0" and 100.
        const std::regex line("test " + std::to_string(number) +
                              R"(\.\) .+:  (\S+);  Score:  (-?\d+))");
        for (const std::string& text : lines()) {
            std::smatch m;
            if (std::regex_match(text, m, line)) return {m[1], std::stol(m[2])};
        }
        // ADD_FAILURE marks the test as failed but lets it go on; the fatal ASSERT macros cannot
        // be used in a function that returns a value.
        ADD_FAILURE() << "no line test " << number << ".)";
        return {};
    }
    // Returns the first line with this prefix, or an empty string and a failure if there is none.
    // The start position 0 in rfind limits the search to the beginning of the line.
    std::string LineStarting(const std::string& start) {
        for (const std::string& text : lines())
            if (text.rfind(start, 0) == 0) return text;
        ADD_FAILURE() << "no line " << start;
        return {};
    }

    kxtest::ScriptedTable table;
    kx::RunContext run;  // the CPU tests, all of them, short and single-threaded
    kx::MachineDescription machine;
};

TEST_F(RunResultsTest, HeaderFactsAreThoseTheReportHeaderPrints) {
    run.mode.multi_thread_switch = 1;
    run.mode.long_test_switch = 0;
    Select({});
    using std::chrono::system_clock;
    const auto seconds = [](system_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    };
    // The start time is kept in whole seconds and the clock may tick over during the run, so the
    // second before and the second after are both accepted. That suffices because no test is
    // selected and the run is short.
    const long long before = seconds(system_clock::now());
    kx::GoMain(run);
    const long long after = seconds(system_clock::now());
    const kx::RunResults r = kx::CurrentRunResults();
    EXPECT_EQ(r.program_version, kx::kProgramVersion);
    EXPECT_EQ(r.host, platform::HostName());
    EXPECT_FALSE(r.host.empty());
    EXPECT_TRUE(r.started_utc == kx::UtcTimeText(before) || r.started_utc == kx::UtcTimeText(after))
        << r.started_utc;
    EXPECT_EQ(r.machine.manufacturer, "Micron");
    EXPECT_EQ(r.machine.harddisk1, "Quantum");
    EXPECT_EQ(r.machine.disk1value, 4);
    // Kind 1 is the run of CPU tests alone. Its cpu section exists even with nothing selected,
    // while the disk and video sections stay absent rather than empty.
    EXPECT_EQ(r.kind, 1u);
    EXPECT_FALSE(r.long_test);
    EXPECT_TRUE(r.multi_threaded);
    EXPECT_EQ(r.processors, 4);
    EXPECT_EQ(r.processor_text, "4 Test Processors");
    EXPECT_EQ(r.fixed_drives, 2);
    // The header starts with the version, an empty line and the manufacturer, which puts the
    // processor at index 3.
    EXPECT_EQ(lines()[3],
              "Microprocessor:  " + r.processor_text + " running at " + r.machine.speed + " MHz");
    ASSERT_TRUE(r.cpu.has_value());
    EXPECT_TRUE(r.cpu->tests.empty());
    EXPECT_FALSE(r.disk.has_value());
    EXPECT_FALSE(r.video.has_value());
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.test_aborted);
    EXPECT_FALSE(r.fatal_shutdown);
}

// Every test that ran, with the figures of its line; both sorts with the line they share.
TEST_F(RunResultsTest, EachCpuTestCarriesTheFiguresItsLinePrints) {
    // A single-threaded run is measured against bindex; the multi-threaded one further down uses
    // bindex1.
    run.mode.multi_thread_switch = 0;
    const double rates[kx::kNumTests] = {51.37,  2.011,   6123456.5, 801.25, 4.4567, 27.31,
                                         1.3021, 0.03311, 151234.5,  0.7012, 1702.9};
    for (int k = 0; k < kx::kNumTests; ++k) table.Set(k, {rates[k]});
    kx::GoMain(run);
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.cpu.has_value());
    ASSERT_EQ(r.cpu->tests.size(), 11u);
    for (int k = 0; k < kx::kNumTests; ++k) {
        const kx::CpuTestResult& t = r.cpu->tests[static_cast<std::size_t>(k)];
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.index, k);
        EXPECT_EQ(t.name, kx::kCpuTests[k].name);
        // The mean passes through a float on its way to the record, so the scripted double has to
        // be narrowed the same way: 51.37 does not survive that unchanged, and a direct comparison
        // would fail.
        EXPECT_EQ(t.mean, static_cast<double>(static_cast<float>(rates[k])));
        EXPECT_EQ(t.reference, kx::bindex[k]);
        // The quotient is formed first and narrowed once. Dividing an already narrowed mean could
        // differ in the last bit and break this exact comparison.
        EXPECT_EQ(t.ratio, static_cast<double>(static_cast<float>(rates[k] / kx::bindex[k])));
        EXPECT_EQ(t.runs, 1u);
        EXPECT_TRUE(t.confident);
        EXPECT_EQ(t.stdev, 0.0);
        EXPECT_EQ(t.line, k == 0 ? 1 : k);
        if (k < 2) continue;  // the sorts' own figures are on no line; see below
        const auto [text, score] = LineFigures(k);
        EXPECT_EQ(t.rate_text, text);
        EXPECT_EQ(t.score, score);
        // The recorded unit is put back into the line's prefix. LineStarting returns an empty
        // string when nothing fits, so a wrong unit fails here.
        EXPECT_NE(LineStarting("test " + std::to_string(k) + ".) " + t.unit + ":  "), "");
        // The untruncated rate prints as the line's text.
        const std::string printed = t.rate_decimals == 0
                                        ? std::to_string(static_cast<long>(t.rate))
                                        : kx::Format("%.*f", t.rate_decimals, t.rate);
        // A rate without decimals is cut by the cast, as the report does it; "%.0f" would round,
        // and 801.25 would hide that while a rate such as 757.9 would turn into 758.
        EXPECT_EQ(printed, text);
    }
    // Both sorts ran: their line is the mean of their rates and of their scores.
    ASSERT_TRUE(r.cpu->sort_line.has_value());
    // With 51.37 and 2.011 the mean is 26.6905, which prints as 26.7. The comparison with the
    // means below needs a tolerance because the report's arithmetic goes through floats.
    const auto [sort_text, sort_score] = LineFigures(1);
    EXPECT_EQ(r.cpu->sort_line->rate_text, sort_text);
    EXPECT_EQ(r.cpu->sort_line->score, sort_score);
    EXPECT_EQ(kx::Format("%.1f", r.cpu->sort_line->rate), sort_text);
    EXPECT_NEAR(r.cpu->sort_line->rate, (r.cpu->tests[0].mean + r.cpu->tests[1].mean) / 2, 1e-4);
    // The score of test 0 alone appears on no line, so it is worked out again here from its ratio,
    // in float and cut to a whole number.
    EXPECT_EQ(r.cpu->tests[0].score,
              static_cast<long>(static_cast<float>(r.cpu->tests[0].ratio) * 100.0f));

    ASSERT_TRUE(r.cpu->overall.has_value());
    const kx::CpuOverall& o = *r.cpu->overall;
    EXPECT_EQ(LineStarting("OVERALL SCORE:"),
              kx::Format("OVERALL SCORE: %ld KXMMarks  RidavovIdar:  %ld  VERArar:  %ld",
                         o.kxmmarks, o.ridavovidar, o.verarar));
    // The printed mark is the exact one with its fraction cut off, not rounded.
    EXPECT_EQ(o.kxmmarks, static_cast<long>(o.kxmmarks_exact));
    EXPECT_EQ(o.tests_counted, 11);
    EXPECT_EQ(o.integer_tests_counted, 6);
    EXPECT_EQ(o.floating_point_tests_counted, 5);
    double sum = 0;
    for (const auto& t : r.cpu->tests) sum += t.ratio;
    // The ratios are added in double here, so a small difference from the recorded sum is allowed.
    EXPECT_NEAR(o.index_sum, sum, 1e-4);
    // Rebuilding the sentence from the recorded parts proves that the direction and the percentage
    // both agree with what was printed.
    EXPECT_EQ(LineStarting("This CPU is "), "This CPU is " + o.comparison.percent_text +
                                                (o.comparison.faster ? "% faster" : "% slower") +
                                                " than a Micron P90 PowerStation.");
    EXPECT_EQ(kx::Format("%.1f", o.comparison.percent), o.comparison.percent_text);
    EXPECT_TRUE(r.finished);
}

TEST_F(RunResultsTest, AReferenceMachineIsRecordedAsTheLinesScoreIt) {
    run.mode.multi_thread_switch = 1;
    // Each test delivers exactly its multi-threaded reference rate, so each ratio is 1 and each
    // score 100.
    for (int k = 0; k < kx::kNumTests; ++k) table.Set(k, {kx::bindex1[k]});
    kx::GoMain(run);
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.cpu && r.cpu->overall && r.cpu->sort_line);
    for (const auto& t : r.cpu->tests) {
        EXPECT_EQ(t.score, 100) << t.name;
        EXPECT_EQ(t.reference, kx::bindex1[t.index]) << t.name;
    }
    EXPECT_EQ(r.cpu->sort_line->score, 100);
    EXPECT_EQ(r.cpu->overall->kxmmarks, 100);
    // The integer product ends just under 100 and is cut to 99, although all of its tests score
    // 100.
    EXPECT_EQ(r.cpu->overall->ridavovidar, 99);
    EXPECT_EQ(r.cpu->overall->verarar, 100);
    // Equality is not counted as faster; it is reported as 0.0 percent slower.
    EXPECT_FALSE(r.cpu->overall->comparison.faster);
    EXPECT_EQ(r.cpu->overall->comparison.percent_text, "0.0");
}

// One sort alone: the sort line is that sort's own rate and score.
TEST_F(RunResultsTest, TheSortLineOfOneSortIsThatSortsOwn) {
    for (int only : {0, 1}) {
        // On the second pass the table still holds 61.0 for test 0, but that test is not selected.
        // The line must show the rate of test 1 alone, neither averaged with the old value nor
        // halved.
        table.Set(only, {only == 0 ? 61.0 : 3.25});
        Select({only, 7});
        table.Set(7, {0.04});
        // LineFigures returns the first match, so the second pass finds its own figures only if
        // GoMain starts the text afresh.
        kx::GoMain(run);
        const kx::RunResults r = kx::CurrentRunResults();
        ASSERT_TRUE(r.cpu && r.cpu->sort_line) << only;
        ASSERT_EQ(r.cpu->tests.size(), 2u);
        // Results are stored one after another, so a position in the list is not a test number
        // once some tests are left out; index tells which test it was.
        EXPECT_EQ(r.cpu->tests[0].index, only);
        EXPECT_EQ(r.cpu->tests[1].index, 7);
        const auto [text, score] = LineFigures(1);
        EXPECT_EQ(r.cpu->sort_line->rate_text, text) << only;
        EXPECT_EQ(r.cpu->sort_line->score, score) << only;
        EXPECT_EQ(r.cpu->tests[0].rate_text, text) << only;
        EXPECT_EQ(r.cpu->tests[0].score, score) << only;
        EXPECT_EQ(r.cpu->overall->tests_counted, 2);
    }
}

// The long test: the runs the harness made, and whether they reached the confidence.
TEST_F(RunResultsTest, LongTestsRecordTheirRunsAndTheirConfidence) {
    run.mode.long_test_switch = 1;
    // The three scripts lead to three endings. A steady rate stops after five runs with no
    // deviation. The wildly growing one gives up after ten without confidence, so its eleventh
    // value, 7, is not used. The third has one outlier and settles after a sixth run.
    table.Set(2, {5411828.0});
    table.Set(5, {1, 100, 1, 100, 1, 1000, 5000, 20000, 90000, 400000, 7});
    table.Set(7, {10, 10, 10, 10, 20, 10});
    Select({2, 5, 7});
    kx::GoMain(run);
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.cpu.has_value());
    ASSERT_EQ(r.cpu->tests.size(), 3u);
    EXPECT_TRUE(r.long_test);
    EXPECT_EQ(r.cpu->tests[0].runs, 5u);
    EXPECT_TRUE(r.cpu->tests[0].confident);
    EXPECT_EQ(r.cpu->tests[0].stdev, 0.0);
    EXPECT_EQ(r.cpu->tests[1].runs, 10u);
    EXPECT_FALSE(r.cpu->tests[1].confident);
    EXPECT_GT(r.cpu->tests[1].stdev, 0.0);
    EXPECT_EQ(r.cpu->tests[2].runs, 6u);
    EXPECT_TRUE(r.cpu->tests[2].confident);
    // The outlier of 20 is left out of the result: the mean of all six runs would be about 11.7,
    // not 10.
    EXPECT_EQ(r.cpu->tests[2].mean, 10.0);
}

// Messages from the run thread and from threads of a test, with their captions and
// details; messages outside a run are not the run's.
TEST_F(RunResultsTest, TheMessagesShownDuringTheRunAreKeptInOrder) {
    platform::ShowMessage("before the run", "Elsewhere", platform::MessageIcon::Information);
    int outside_observer_calls = 0;
    // Installed after the first message and before the run. The run puts its own observer in place
    // for its duration, so this one hears just the message shown afterwards, hence the count of 1
    // below.
    platform::InstallMessageObserver([&](const platform::Message&) { ++outside_observer_calls; });
    // This takes the place of the scripted function, so it must store a rate itself for the
    // harness to read. It captures nothing, which lets it convert to a plain function pointer.
    kx::funcpointer[7] = [] {
        kx::global_sspstruct.iterspersec = 0.0347;
        platform::ShowMessage("from the test's thread", "Memory Exception",
                              platform::MessageIcon::Warning);
        std::thread worker([] {
            platform::ShowMessage("from a worker", "Thread Exception", platform::MessageIcon::Error,
                                  platform::MessageButtons::Ok, "why it happened");
        });
        // Joining before the return makes sure the worker's message arrives while the run is still
        // recording, and fixes it as the second one.
        worker.join();
        return 0u;
    };
    Select({7});
    kx::GoMain(run);
    platform::ShowMessage("after the run", "Elsewhere", platform::MessageIcon::Information);
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].caption, "Memory Exception");
    EXPECT_EQ(r.messages[0].text, "from the test's thread");
    EXPECT_EQ(r.messages[0].detail, "");
    EXPECT_EQ(r.messages[0].icon, platform::MessageIcon::Warning);
    EXPECT_EQ(r.messages[1].caption, "Thread Exception");
    EXPECT_EQ(r.messages[1].text, "from a worker");
    EXPECT_EQ(r.messages[1].detail, "why it happened");
    EXPECT_EQ(r.messages[1].icon, platform::MessageIcon::Error);
    // The sink still answered all four, and the observer from before the run is back.
    EXPECT_EQ(messages.messages().size(), 4u);
    EXPECT_EQ(outside_observer_calls, 1);
    // The observer refers to a local counter and must be removed before that goes out of scope.
    platform::InstallMessageObserver(nullptr);
}

TEST_F(RunResultsTest, EachRunStartsAFreshRecord) {
    table.Set(7, {0.04});
    table.Set(10, {1700.0});
    // The first run leaves two tests and a message behind, so that anything carried over into the
    // second run would show up in the checks below.
    kx::funcpointer[3] = [] {
        kx::global_flopstruct.flops = 700.0;
        platform::ShowMessage("a box", "Timer Exception", platform::MessageIcon::Warning);
        return 0u;
    };
    Select({3, 7});
    kx::GoMain(run);
    ASSERT_EQ(kx::CurrentRunResults().messages.size(), 1u);
    Select({10});
    run.kind = kx::RunKind::CpuTests;
    kx::GoMain(run);
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.cpu.has_value());
    ASSERT_EQ(r.cpu->tests.size(), 1u);
    EXPECT_EQ(r.cpu->tests[0].index, 10);
    // Neither sort was selected, so the sort line is absent instead of holding zeros.
    EXPECT_FALSE(r.cpu->sort_line.has_value());
    EXPECT_TRUE(r.messages.empty());
}

// A fatal shutdown ends the run: what ran before it is kept, the overall line is not.
TEST_F(RunResultsTest, AFatalShutdownLeavesWhatRanBeforeIt) {
    table.Set(2, {5411828.0});
    kx::funcpointer[3] = [] {
        // The test returns 0 like a successful one, yet the request alone decides: test 3 is not
        // recorded, and test 7, scripted and selected, does not follow.
        kx::RequestFatalShutdown();
        return 0u;
    };
    table.Set(7, {0.04});
    Select({2, 3, 7});
    kx::GoMain(run);
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.cpu.has_value());
    ASSERT_EQ(r.cpu->tests.size(), 1u);
    EXPECT_EQ(r.cpu->tests[0].index, 2);
    // Without the overall section a reader cannot mistake the one recorded test for a complete
    // score.
    EXPECT_FALSE(r.cpu->overall.has_value());
    EXPECT_FALSE(r.finished);
    EXPECT_TRUE(r.fatal_shutdown);
}

// The disk and video parts add their sections through the hooks; a video branch that
// ends the run early leaves the run unfinished and aborted.
TEST_F(RunResultsTest, TheDiskAndVideoSectionsComeFromTheirParts) {
    kx::SuiteHooks hooks;
    // Installing hooks replaces the whole set from SetUp, so the machine description has to be
    // supplied again.
    hooks.describe_machine = [this] { return machine; };
    hooks.disk_bench = [](const kx::RunContext&, int passes) {
        kx::StartDiskResults(passes);
        kx::DriveResult drive;
        drive.root = "/scratch";
        drive.error = "Error Measuring Disk I/O";
        kx::RecordDrive(drive);
    };
    // Returning false tells GoMain to stop before its finish step. The aborted flag is separate
    // and is set by NoteTestAborted, which is why both are checked at the end.
    hooks.video_branch = [](const kx::RunContext&, bool) {
        kx::StartVideoResults(false);
        kx::RecordVideoEndedEarly("no record");
        kx::NoteTestAborted();
        return false;
    };
    kx::InstallSuiteHooks(hooks);
    run.kind = kx::RunKind::AllTests;
    Select({});
    kx::GoMain(run);
    const kx::RunResults r = kx::CurrentRunResults();
    EXPECT_EQ(r.kind, 0u);
    ASSERT_TRUE(r.disk.has_value());
    // The 25 comes from GoMain, which passes the number of passes to the disk hook; the hook
    // merely stores it.
    EXPECT_EQ(r.disk->passes, 25);
    ASSERT_EQ(r.disk->drives.size(), 1u);
    EXPECT_EQ(r.disk->drives[0].root, "/scratch");
    ASSERT_TRUE(r.video.has_value());
    EXPECT_EQ(r.video->ended_early, "no record");
    EXPECT_FALSE(r.finished);
    EXPECT_TRUE(r.test_aborted);
}

// --repeat's figures are read from the record, in the order they were measured.
TEST(RunFigures, AreTheRecordsFiguresInTheOrderMeasured) {
    kx::RunResults r;
    r.cpu.emplace();
    r.cpu->tests.push_back({});
    r.cpu->tests.back().name = "flops";
    r.cpu->tests.back().unit = "KFlops per second";
    r.cpu->tests.back().rate = 812.75;
    r.cpu->tests.back().rate_decimals = 0;
    r.disk.emplace();
    kx::DriveResult measured;
    measured.root = "/home";
    measured.cached = kx::DiskPassResult{40.5, "40.5", 10};
    // Value and printed text differ on purpose: the figure must be 3.25, taken from the number and
    // not from "3.2".
    measured.uncached = kx::DiskPassResult{3.25, "3.2", 100};
    // This drive failed after its cached pass. That measurement still counts as a figure, and the
    // missing uncached one is skipped rather than reported as zero.
    kx::DriveResult failed;
    failed.root = "/srv";
    failed.cached = kx::DiskPassResult{12.0, "12", 30};
    failed.error = "Error Measuring Disk I/O";
    r.disk->drives = {measured, failed};
    r.video.emplace();
    r.video->tests.push_back({});
    r.video->tests.back().test = 4;
    r.video->tests.back().name = "BMP Drawing Test";
    r.video->tests.back().unit = "BMPs drawn per second";
    r.video->tests.back().rate = 222.2;
    r.video->tests.back().rate_decimals = 1;
    const auto figures = kx::RunFiguresOf(r);
    // CPU tests come first, then the drives with cached before uncached, then video. Drive figures
    // are named after their root so that two drives stay distinct, and video names carry their
    // test number.
    const struct {
        const char* name;
        const char* unit;
        double value;
        int decimals;
    } expected[] = {
        {"flops", "KFlops per second", 812.75, 0},
        {"cached I/O /home", "Megabytes/sec", 40.5, 2},
        {"uncached I/O /home", "Megabytes/sec", 3.25, 2},
        {"cached I/O /srv", "Megabytes/sec", 12.0, 2},
        {"video 4.) BMP Drawing Test", "BMPs drawn per second", 222.2, 1},
    };
    ASSERT_EQ(figures.size(), std::size(expected));
    for (std::size_t k = 0; k < figures.size(); ++k) {
        EXPECT_EQ(figures[k].name, expected[k].name);
        EXPECT_EQ(figures[k].unit, expected[k].unit);
        EXPECT_EQ(figures[k].value, expected[k].value);
        EXPECT_EQ(figures[k].decimals, expected[k].decimals);
    }
}

TEST(UtcTimeText, IsTheCalendarDateAndTimeOfTheSeconds) {
    // The cases cover the epoch itself, the leap day of 2000, a time with all fields in use, and
    // the last second of 2099, which no longer fits a signed 32-bit number.
    const std::pair<long long, const char*> cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1798200090, "2026-12-25T12:01:30Z"},
        {4102444799, "2099-12-31T23:59:59Z"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(kx::UtcTimeText(seconds), text) << seconds;
}

// What a results database keeps: a run that reached its finish step without a fatal
// shutdown, also when one of its tests aborted on the way.
TEST(RunCompletedTest, AFinishedRunWithoutAFatalShutdownIsCompleted) {
    struct Case {
        bool finished, test_aborted, fatal_shutdown, completed;
    };
    // The fifth case shows that a fatal shutdown outweighs a finished run, and the second that an
    // aborted test does not.
    for (const Case& c : {Case{true, false, false, true}, Case{true, true, false, true},
                          Case{false, false, false, false}, Case{false, true, false, false},
                          Case{true, false, true, false}, Case{false, true, true, false}}) {
        kx::RunResults r;
        r.finished = c.finished;
        r.test_aborted = c.test_aborted;
        r.fatal_shutdown = c.fatal_shutdown;
        EXPECT_EQ(kx::RunCompleted(r), c.completed)
            << c.finished << " " << c.test_aborted << " " << c.fatal_shutdown;
    }
}

}  // namespace
