/*
 * Drives whole suite runs through kx::GoMain without real kernels or devices, and checks the
 * report lines, the hook calls and the recorded results. The fixture's scripted table supplies CPU
 * scores, while the hooks installed in SetUp append to a shared call list whose order shows which
 * parts ran. A typical test scripts scores, adjusts the run context, calls GoMain and then reads
 * the report back. Some tests swap in their own entries, hooks or progress observer to end a run
 * midway.
 */
#include "main/engine/suite_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "main/engine/processor_detection.h"
#include "main/engine/report_lines.h"
#include "main/engine/run_results.h"
#include "main/engine/test_table.h"
#include "main/kernels/assignment.h"
#include "main/kernels/bitfield_ops.h"
#include "main/kernels/fourier_integration.h"
#include "main/kernels/neural_net.h"
#include "main/kernels/numeric_sort.h"
#include "main/kernels/string_sort.h"
#include "platform/stop_request.h"
#include "scripted_tests.h"
#include "support/engine_fixture.h"

namespace {

class SuiteRunnerTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetProcessorText("2 Test Processors");
        kx::SuiteHooks hooks;
        hooks.disk_bench = [this](const kx::RunContext&, int passes) {
            calls.push_back("disk " + std::to_string(passes));
            // Leaves a mark in the report itself, so a test can tell where the disk part's text
            // lands among the CPU lines.
            kx::passtring("disk line");
        };
        hooks.video_branch = [this](const kx::RunContext&, bool whole) {
            calls.push_back(whole ? "video whole" : "video only");
            // Read when the hook is called, not when it is installed, so a test can change the
            // outcome between runs.
            return video_completes;
        };
        hooks.rebuild_comparison = [this] { calls.push_back("111"); };
        hooks.set_results_window_text = [this](const std::string& t) { calls.push_back(t); };
        hooks.describe_machine = [this] {
            calls.push_back("describe");
            return machine;
        };
        kx::InstallSuiteHooks(hooks);
    }
    void TearDown() override {
        // The installed hooks hold this fixture's address, so they are replaced with an empty set
        // before the fixture is destroyed.
        kx::InstallSuiteHooks({});
        EngineTest::TearDown();
    }
    // The calls of the hooks that run the parts of a run, without the description's.
    std::vector<std::string> PartCalls() const {
        std::vector<std::string> parts;
        for (const std::string& call : calls)
            if (call != "describe") parts.push_back(call);
        return parts;
    }
    // Every test scores exactly its reference rate.
    void ScriptReferenceMachine(const std::array<double, kx::kNumTests>& reference) {
        // One score per test is enough, because a queue's last score repeats however many passes
        // the harness makes. Set replaces the queue and the table entry but does not reset the run
        // counter.
        for (int k = 0; k < kx::kNumTests; ++k)
            table.Set(k, {reference[static_cast<std::size_t>(k)]});
    }
    std::vector<std::string> Body() {
        auto all = lines();
        // Needs a report of at least eight lines. With fixed drives in the context the header is
        // longer and this offset no longer fits.
        return {all.begin() + 8, all.end()};  // past the header of a machine without drives
    }

    // Built before SetUp runs, so every table slot is null until a test scripts it, and the real
    // entries come back when the fixture is destroyed.
    kxtest::ScriptedTable table;
    kx::RunContext run;  // the CPU tests, all of them, short and single-threaded
    std::vector<std::string> calls;
    bool video_completes = true;
    kx::MachineDescription machine;
};

TEST_F(SuiteRunnerTest, AReferenceMachineScoresOneHundredEverywhere) {
    run.mode.multi_thread_switch = 0;
    // Eleven tests give ten numbered lines because the two sorts, tests 0 and 1, share the first.
    // Its rate is their mean: about 44.7 and 2.3 average to 23.5.
    ScriptReferenceMachine(kx::bindex);
    EXPECT_EQ(kx::GoMain(run), 0);
    const std::string stars(61, '*');
    const std::vector<std::string> expected{
        "Single Threaded Short Test On:",
        "",
        "test 1.) Sorts/Hashes per second:  23.5;  Score:  100",
        "test 2.) BitOps per second:  5411;  Score:  100",
        "test 3.) KFlops per second:  757;  Score:  100",
        "test 4.) Integrations per second:  4.00;  Score:  100",
        "test 5.) Transformations per second:  23.0;  Score:  100",
        "test 6.) Pointer Iterations per second:  114;  Score:  100",
        "test 7.) Modulation Iterations per second:  347;  Score:  100",
        "test 8.) KB/s Compressed & Decompressed:  150;  Score:  100",
        "test 9.) Patterns Iterated per second:  67;  Score:  100",
        "test 10.) MatrixOps per second:  1631;  Score:  100",
        "",
        stars,
        "OVERALL SCORE: 100 KXMMarks  RidavovIdar:  99  VERArar:  100",
        "This CPU is 0.0% slower than a Micron P90 PowerStation.",
        stars,
    };
    EXPECT_EQ(Body(), expected);
    // The default run kind calls neither the disk nor the video hook. It asks for the description
    // first and rebuilds the comparison at the end.
    EXPECT_EQ(calls, (std::vector<std::string>{"describe", "111"}));
    EXPECT_FALSE(kx::ProgressWindowExists());
    EXPECT_EQ(kx::global_min_ticks, 60u);
    EXPECT_EQ(kx::global_numsortstruct.request_secs, 5u);
}

TEST_F(SuiteRunnerTest, MultiThreadedRunsAreScoredAgainstTheMultiThreadedReference) {
    run.mode.multi_thread_switch = 1;
    ScriptReferenceMachine(kx::bindex1);
    kx::GoMain(run);
    auto body = Body();
    EXPECT_EQ(body[0], "Multi-Threaded Short Test On:");
    // Index 14 follows from the layout: heading, blank line, ten test lines, blank line and stars
    // take 0 to 13.
    EXPECT_EQ(body[14], "OVERALL SCORE: 100 KXMMarks  RidavovIdar:  99  VERArar:  100");
}

TEST_F(SuiteRunnerTest, RunResetsCalibrationsAndStartsANewText) {
    kx::output_string("left over from the last run");
    // These values all differ from what a run sets up, so a field that the reset skipped would
    // show in the checks below.
    kx::global_numsortstruct.adjust = 1;
    kx::global_numsortstruct.arraysize = 3;
    kx::global_strsortstruct.adjust = 1;
    kx::global_bitopstruct.adjust = 1;
    kx::global_bitopstruct.bitfieldarraysize = 1;
    kx::global_fourierstruct.arraysize = 99;
    kx::global_assignstruct.adjust = 1;
    kx::global_nnetstruct.adjust = 1;
    kx::global_min_ticks = 1;
    kx::global_min_seconds = 1;
    // With nothing selected no test can change its own calibration, so the values checked
    // afterwards come from the run's setup alone.
    run.tests = {};
    kx::GoMain(run);
    // The banner being first shows that the line written before the run is gone.
    EXPECT_EQ(lines().front(), kx::kBanner);
    EXPECT_EQ(kx::global_numsortstruct.adjust, 0);
    EXPECT_EQ(kx::global_numsortstruct.arraysize, 8111u);
    EXPECT_EQ(kx::global_strsortstruct.adjust, 0);
    EXPECT_EQ(kx::global_strsortstruct.arraysize, 8111u);
    EXPECT_EQ(kx::global_bitopstruct.adjust, 0);
    EXPECT_EQ(kx::global_bitopstruct.bitfieldarraysize, 32768u);
    EXPECT_EQ(kx::global_fourierstruct.arraysize, 10u);
    EXPECT_EQ(kx::global_assignstruct.adjust, 0);
    EXPECT_EQ(kx::global_nnetstruct.adjust, 0);
    EXPECT_EQ(kx::global_min_ticks, 60u);
    EXPECT_EQ(kx::global_numsortstruct.request_secs, 5u);
}

// The header prints the description the host gives, asked afresh at every run's start.
TEST_F(SuiteRunnerTest, HeaderPrintsTheDescriptionTheHostGivesAtEachRun) {
    machine.manufacturer = "Tyan";
    machine.make = "Titan II";
    machine.speed = "100";
    // One fixed drive adds the drive lines at indexes 7 and 8. They are printed even though the
    // description has no drive name or type yet.
    run.fixed_drives = 1;
    run.tests = {};
    kx::GoMain(run);
    auto got = lines();
    EXPECT_EQ(got[2], "Computer Manufacturer: Tyan; Model: Titan II");
    EXPECT_EQ(got[3], "Microprocessor:  2 Test Processors running at 100 MHz");
    EXPECT_EQ(got[7], "Hard Drive Info Physical Disk 0: ");
    EXPECT_EQ(got[8], "Drive Name:    Type: ");
    EXPECT_EQ(calls.front(), "describe");

    // Only the manufacturer and the drive fields change, so the model must still read Titan II
    // while the rest of the header follows the new values.
    machine.manufacturer = "Micron";
    // A value of 4 prints as IDE, where the default printed an empty type.
    machine.disk1value = 4;
    machine.harddisk1 = "Quantum";
    kx::GoMain(run);
    got = lines();
    EXPECT_EQ(got[2], "Computer Manufacturer: Micron; Model: Titan II");
    EXPECT_EQ(got[8], "Drive Name: Quantum  ; Type:  IDE");
    // Two runs make two calls: the description is asked for once per run and not kept from the
    // first.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "describe"), 2);
}

// A host that gives no description gets the header of an empty one.
TEST_F(SuiteRunnerTest, WithoutADescriptionTheHeaderDescribesNoMachine) {
    kx::InstallSuiteHooks({});
    run.tests = {};
    kx::GoMain(run);
    const auto got = lines();
    EXPECT_EQ(got[2], "Computer Manufacturer: ; Model: ");
    // The processor name survives because it was set through SetProcessorText and is not part of
    // the description. Only the speed is blank.
    EXPECT_EQ(got[3], "Microprocessor:  2 Test Processors running at  MHz");
    EXPECT_EQ(got[6], "Video Info:");
}

TEST_F(SuiteRunnerTest, ASelectionScoresWhatRanAndTheSortLineComesFromTheSortThatRan) {
    run.mode.multi_thread_switch = 0;
    ScriptReferenceMachine(kx::bindex);
    // Overwrites just the queue; the table entry set by ScriptReferenceMachine stays in place.
    kxtest::Script().scores[0] = {kx::bindex[0] * 1.5};
    std::array<bool, kx::kNumTests> only{};
    only[0] = true;
    only[4] = true;
    run.tests = only;
    kx::GoMain(run);
    auto body = Body();
    // Besides having fewer test lines, a partial run has one line between the last test and the
    // overall score, where the full run has two.
    ASSERT_EQ(body.size(), 8u);
    // The rate is the numeric sort's alone, not a mean with the string sort that did not run: 1.5
    // times about 44.7 is 67.0.
    EXPECT_EQ(body[2], "test 1.) Sorts/Hashes per second:  67.0;  Score:  150");
    EXPECT_EQ(body[3], "test 4.) Integrations per second:  4.00;  Score:  100");
    // The overall score averages the tests that ran: (150 + 100) / 2 = 125. Each of the other two
    // figures here rests on one test, 150 from the sort and 100 from test 4.
    EXPECT_EQ(body[5], "OVERALL SCORE: 125 KXMMarks  RidavovIdar:  150  VERArar:  100");
    EXPECT_EQ(kxtest::Script().runs[1], 0);

    only = {};
    only[1] = true;
    run.tests = only;
    kx::GoMain(run);
    body = Body();
    EXPECT_EQ(body[2], "test 1.) Sorts/Hashes per second:  2.3;  Score:  100");
    // With only a sort selected, the last figure has no test behind it and reads 0 instead of
    // dividing by nothing.
    EXPECT_EQ(body[4], "OVERALL SCORE: 100 KXMMarks  RidavovIdar:  100  VERArar:  0");
}

// The progress window names the tests of the selection only, each with its share of the
// selection: the whole suite as the harness titles it, a part of it on the same rule.
TEST_F(SuiteRunnerTest, ProgressCaptionsNameTheSelectedTestsWithTheirShareOfTheSelection) {
    ScriptReferenceMachine(kx::bindex);
    struct Case {
        std::vector<int> tests;
        // Counting a selection's n tests from 0, test i after the first shows (i - 1) / (n - 1)
        // finished. Test 9 in {2, 5, 9} has i = 2 and n = 3, so 50%; in the full suite it has i =
        // 9 and n = 11, so 80%. The second test therefore still shows 0%, and a single test goes
        // straight from 0% to done.
        std::vector<std::string> captions;  // as the window is opened and retitled
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {"Performing Hashing/Sorting algorithms - 0% finished",
          "Performing Hashing/Sorting algorithms - 0% finished",
          "Performing Bitwise Operations - 10% finished",
          "Performing Flops algorithms - 20% finished",
          "Performing Integration algortithms - 30% finished",
          "Performing Transformation algorithms - 40% finished",
          "Performing Linear Pointer arithmetic - 50% finished",
          "Performing Modular algorithms - 60% finished",
          "Performing Zip/Unzip Compression/Decompresion - 70% finished",
          "Performing Fuzzy learning algorithms - 80% finished",
          "Performing Nonlinear Matrix Operations - 90% finished",
          "Done Testing! - 100% finished"}},
        {{7}, {"Performing Modular algorithms - 0% finished", "Done Testing! - 100% finished"}},
        {{2, 5, 9},
         {"Performing Bitwise Operations - 0% finished",
          "Performing Transformation algorithms - 0% finished",
          "Performing Fuzzy learning algorithms - 50% finished", "Done Testing! - 100% finished"}},
        {{1, 8},
         {"Performing Hashing/Sorting algorithms - 0% finished",
          "Performing Zip/Unzip Compression/Decompresion - 0% finished",
          "Done Testing! - 100% finished"}},
    };
    for (const Case& c : cases) {
        std::array<bool, kx::kNumTests> only{};
        for (int k : c.tests) only[static_cast<std::size_t>(k)] = true;
        run.tests = only;
        std::vector<std::string> captions;
        kx::SetProgressObserver([&](kx::ProgressEvent e, const std::string& caption, float) {
            // Other progress events are ignored, since only these two give the window a new
            // caption.
            if (e == kx::ProgressEvent::Opened || e == kx::ProgressEvent::Retitled)
                captions.push_back(caption);
        });
        kx::GoMain(run);
        // The observer refers to this iteration's caption list, so it is removed before the list
        // goes out of scope.
        kx::SetProgressObserver(nullptr);
        EXPECT_EQ(captions, c.captions) << c.tests.size() << " tests from test " << c.tests[0];
    }
}

TEST_F(SuiteRunnerTest, TestsTheBuildDoesNotCarryArePassedOver) {
    ScriptReferenceMachine(kx::bindex);
    // A null slot is how the table marks a test as absent. The test stays selected in the context,
    // yet must get neither a run nor a line.
    kx::funcpointer[2] = nullptr;
    kx::GoMain(run);
    for (const std::string& line : Body()) EXPECT_EQ(line.find("BitOps"), std::string::npos);
    EXPECT_EQ(kxtest::Script().runs[2], 0);
}

TEST_F(SuiteRunnerTest, TestKindsRunTheirBranches) {
    using kx::RunKind;
    // Each case pairs a run kind and its switches with the hook calls expected in order, and says
    // whether the report must hold an overall CPU score.
    struct Case {
        RunKind kind;
        int longtest;
        bool video_completes;
        std::vector<std::string> calls;
        bool cpu_lines;
    } cases[] = {
        {RunKind::DiskTests, 0, true, {"disk 25", "111"}, false},
        {RunKind::DiskTests, 1, true, {"disk 50", "111"}, false},
        {RunKind::VideoTests, 0, true, {"video only", "111"}, false},
        {RunKind::VideoTests, 0, false, {"video only"}, false},
        {RunKind::CpuTests, 0, true, {"111"}, true},
        {RunKind::AllTests,
         0,
         true,
         {"disk 25", "video whole", "111", "Choose the menu option 'mail' to mail in your scores!"},
         true},
        {RunKind::AllTests, 0, false, {"disk 25", "video whole"}, true},
    };
    for (const Case& c : cases) {
        const unsigned kind = static_cast<unsigned>(c.kind);
        calls.clear();
        ScriptReferenceMachine(kx::bindex);
        // A fresh context per case keeps the kind, mode and score sums of one run out of the next.
        kx::RunContext context;
        context.kind = c.kind;
        context.mode.long_test_switch = c.longtest;
        video_completes = c.video_completes;
        kx::GoMain(context);
        EXPECT_EQ(PartCalls(), c.calls) << "kind " << kind;
        EXPECT_EQ(kx::CurrentRunResults().kind, kind);
        auto text = lines();
        bool has_overall = false;
        // rfind with position 0 matches only at the start of the line, so this is a prefix test.
        for (const auto& line : text) has_overall |= line.rfind("OVERALL SCORE", 0) == 0;
        EXPECT_EQ(has_overall, c.cpu_lines) << "kind " << kind;
        if (c.kind == RunKind::AllTests) {
            // The disk line being last shows that the CPU tests report before the disk part runs;
            // the video hook here writes nothing.
            EXPECT_EQ(text.back(), "disk line");
        }
    }
}

// The run's score sums start at zero whatever the context held, and hold the run's when
// it ends; the parts are handed the context the run was given.
TEST_F(SuiteRunnerTest, TheContextCarriesTheRunsSumsAndReachesItsParts) {
    ScriptReferenceMachine(kx::bindex);
    run.kind = kx::RunKind::AllTests;
    run.drives = {false, false, true};
    // The string sort without the numeric one and the first floating-point test: sums
    // that only add to what they held.
    run.tests = {false, true, false, true};
    // Every starting value is at least 20, so a sum that was not cleared first could not end at
    // the 0, 1 or 2 expected below.
    run.scores = {50.0f, 40.0f, 30.0f, 20.0f};
    const kx::DriveChoice* disk_saw = nullptr;
    const kx::RunContext* video_saw = nullptr;
    kx::SuiteHooks hooks;
    hooks.disk_bench = [&](const kx::RunContext& context, int) { disk_saw = &context.drives; };
    hooks.video_branch = [&](const kx::RunContext& context, bool) {
        video_saw = &context;
        return true;
    };
    kx::InstallSuiteHooks(hooks);
    kx::GoMain(run);
    // Comparing addresses, not contents, proves that the hooks saw the caller's own context and
    // not a copy of it.
    EXPECT_EQ(disk_saw, &run.drives);
    EXPECT_EQ(video_saw, &run);
    EXPECT_EQ(run.drives, (kx::DriveChoice{false, false, true}));
    // Both tests at their reference: an index of 1 each.
    EXPECT_FLOAT_EQ(run.scores.all, 2.0f);
    EXPECT_FLOAT_EQ(run.scores.integer, 1.0f);
    EXPECT_FLOAT_EQ(run.scores.floating_point, 1.0f);
    // The numeric sort was not selected, so its rate must be back at zero and not at the value put
    // in above.
    EXPECT_FLOAT_EQ(run.scores.numeric_sort_rate, 0.0f);
}

TEST_F(SuiteRunnerTest, FatalShutdownEndsTheRunAtOnce) {
    ScriptReferenceMachine(kx::bindex);
    // Takes the place of the second test and asks for the shutdown from inside the run, without
    // leaving a result.
    kx::funcpointer[1] = [] {
        kx::RequestFatalShutdown();
        return 0u;
    };
    run.kind = kx::RunKind::AllTests;
    kx::GoMain(run);
    EXPECT_EQ(kxtest::Script().runs[2], 0);
    // The header had already asked for the description, which is why this looks at the part calls
    // only: no disk, no video, no comparison.
    EXPECT_TRUE(PartCalls().empty());
    EXPECT_FALSE(kx::ProgressWindowExists());
    for (const std::string& line : lines()) EXPECT_EQ(line.find("OVERALL"), std::string::npos);
}

// A stop asked while a part runs ends the run after that part's step: the finished
// tests keep their lines, the unfinished one reads "Test Aborted!", nothing after it runs.
TEST_F(SuiteRunnerTest, AStopEndsTheRunAfterTheStepInProgressWithTestAborted) {
    struct Case {
        const char* what;
        bool stop_in_cpu_test;  // during CPU test 3, else during the disk test
        std::vector<std::string> calls;
        std::size_t cpu_tests;  // finished and recorded
        bool overall;
    } cases[] = {
        {"a CPU test", true, {}, 3, false},
        {"the disk test", false, {"disk 25"}, kx::kNumTests, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stop request outlives the run it ended, so without this the second case would begin
        // already stopped.
        platform::ClearStopRequest();
        calls.clear();
        // Also puts back the scripted entry of test 3, which the first case replaces.
        ScriptReferenceMachine(kx::bindex);
        if (c.stop_in_cpu_test) {
            kx::funcpointer[3] = [] {
                platform::RequestStop();
                return 0u;
            };
        } else {
            kx::SuiteHooks hooks;
            hooks.disk_bench = [this](const kx::RunContext&, int passes) {
                calls.push_back("disk " + std::to_string(passes));
                platform::RequestStop();
            };
            // Records a call only so that a video part started after the stop would show up in the
            // comparison.
            hooks.video_branch = [this](const kx::RunContext&, bool) {
                calls.push_back("video");
                return true;
            };
            kx::InstallSuiteHooks(hooks);
        }
        run.kind = kx::RunKind::AllTests;
        kx::GoMain(run);
        EXPECT_EQ(PartCalls(), c.calls);
        const auto text = lines();
        EXPECT_EQ(text.back(), "Test Aborted!");
        EXPECT_EQ(std::count(text.begin(), text.end(), "Test Aborted!"), 1);
        if (c.stop_in_cpu_test) {
            // The sorts' shared line and test 2's, then the end of test 3.
            ASSERT_GE(text.size(), 3u);
            // Three finished tests, 0 to 2, leave two lines because the sorts share one. They sit
            // right above the abort line.
            EXPECT_EQ(text[text.size() - 3].rfind("test 1.)", 0), 0u) << text[text.size() - 3];
            EXPECT_EQ(text[text.size() - 2].rfind("test 2.)", 0), 0u) << text[text.size() - 2];
            EXPECT_EQ(kxtest::Script().runs[4], 0) << "no test runs after the stop";
        }
        EXPECT_FALSE(kx::ProgressWindowExists());
        const kx::RunResults results = kx::CurrentRunResults();
        EXPECT_TRUE(results.stopped);
        EXPECT_FALSE(results.finished);
        EXPECT_TRUE(results.test_aborted);
        EXPECT_FALSE(kx::RunCompleted(results));
        ASSERT_TRUE(results.cpu);
        EXPECT_EQ(results.cpu->tests.size(), c.cpu_tests);
        // An overall score exists only when all the CPU tests finished, so a stop in the disk part
        // still leaves one.
        EXPECT_EQ(results.cpu->overall.has_value(), c.overall);
    }
}

// A stop that comes once a test's last pass is over, as the harness hands the progress
// window to the next test, leaves that test its line; the next test does not run.
TEST_F(SuiteRunnerTest, AStopAfterATestsLastPassKeepsThatTestsLine) {
    platform::ClearStopRequest();
    ScriptReferenceMachine(kx::bindex);
    kx::SetProgressObserver([](kx::ProgressEvent event, const std::string& caption, float) {
        // The caption changes to test 4's name once test 3's passes are done, so the stop falls
        // between the two tests.
        if (event == kx::ProgressEvent::Retitled && caption.rfind(kx::ftestnames[4], 0) == 0)
            platform::RequestStop();
    });
    run.kind = kx::RunKind::AllTests;
    kx::GoMain(run);
    kx::SetProgressObserver(nullptr);
    const auto text = lines();
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.back(), "Test Aborted!");
    EXPECT_EQ(text[text.size() - 2].rfind("test 3.)", 0), 0u) << text[text.size() - 2];
    EXPECT_EQ(kxtest::Script().runs[4], 0) << "no test runs after the stop";
    const kx::RunResults results = kx::CurrentRunResults();
    EXPECT_TRUE(results.stopped);
    ASSERT_TRUE(results.cpu);
    // Tests 0 to 3 are all recorded. A stop raised inside test 3, as in the test above, leaves
    // only three.
    EXPECT_EQ(results.cpu->tests.size(), 4u);
}

}  // namespace
