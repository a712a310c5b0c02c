/*
 * Drives bench_with_confidence with scripted scores in place of real kernels and checks how often
 * a test runs, what it reports and what the progress window shows. A short test runs once; a long
 * one runs five times and then, while the interval is too wide, offers further scores as
 * replacements, up to ten runs. Some tests swap an entry of the global funcpointer table and put
 * it back afterwards. The rest cover failures on the run thread, and the reading and setting of
 * the kernels' global records.
 */
#include "main/engine/harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "main/engine/pass_frame.h"
#include "main/engine/progress.h"
#include "main/engine/run_mode.h"
#include "main/engine/test_table.h"
#include "main/kernels/assignment.h"
#include "main/kernels/bitfield_ops.h"
#include "main/kernels/flops.h"
#include "main/kernels/fourier_integration.h"
#include "main/kernels/fourier_transform.h"
#include "main/kernels/huffman_compression.h"
#include "main/kernels/matrix_ops.h"
#include "main/kernels/modular_arithmetic.h"
#include "main/kernels/neural_net.h"
#include "main/kernels/numeric_sort.h"
#include "main/kernels/string_sort.h"
#include "scripted_tests.h"
#include "support/engine_fixture.h"

namespace {

class HarnessTest : public kxtest::EngineTest {
  protected:
    // How many times the scripted entry of this test number has been called, which shows how many
    // runs the harness made.
    int runs(int fid) { return kxtest::Script().runs[static_cast<std::size_t>(fid)]; }
    kxtest::ScriptedTable table;
    kx::RunMode mode;  // short, single-threaded
};

TEST_F(HarnessTest, ShortTestRunsOnceAndLeavesNumtriesAlone) {
    table.Set(3, {812.5});
    double mean = -1, stdev = -1;
    // 77 is a marker: a short test must not write the number of tries, so it has to come back
    // unchanged.
    std::uint32_t numtries = 77;
    EXPECT_EQ(kx::bench_with_confidence(mode, 0.3f, 3, &mean, &stdev, &numtries), 0);
    EXPECT_EQ(runs(3), 1);
    EXPECT_EQ(mean, 812.5);
    EXPECT_EQ(stdev, 0.0);
    EXPECT_EQ(kx::LatestHalfInterval(), 0.0);
    EXPECT_EQ(numtries, 77u);
    EXPECT_EQ(kx::ProgressCaption(), "Performing Integration algortithms - 30% finished");
}

TEST_F(HarnessTest, LongTestWithIdenticalScoresEndsAfterFiveRuns) {
    mode.long_test_switch = 1;
    // One scripted score serves all five runs, so the spread is zero and no replacement is tried.
    table.Set(0, {50.0});
    double mean, stdev;
    std::uint32_t numtries = 0;
    EXPECT_EQ(kx::bench_with_confidence(mode, 0.0f, 0, &mean, &stdev, &numtries), 0);
    EXPECT_EQ(runs(0), 5);
    EXPECT_EQ(numtries, 5u);
    EXPECT_EQ(mean, 50.0);
    EXPECT_EQ(kx::LatestHalfInterval(), 0.0);
}

TEST_F(HarnessTest, LongTestThatNeverNarrowsGivesUpAfterTenRunsWithoutRetitling) {
    mode.long_test_switch = 1;
    // The first five scores are kept, and the next five are each further off, so none replaces a
    // slot. The tenth run is the last and the 7 is not used. The mean therefore stays that of the
    // first five, 203 * 0.2 = 40.6, and the caption keeps the 0% it was opened with instead of
    // moving to 50%.
    table.Set(5, {1, 100, 1, 100, 1, 1000, 5000, 20000, 90000, 400000, 7});
    double mean, stdev;
    std::uint32_t numtries = 0;
    EXPECT_EQ(kx::bench_with_confidence(mode, 0.5f, 5, &mean, &stdev, &numtries), -1);
    EXPECT_EQ(runs(5), 10);
    EXPECT_EQ(numtries, 10u);
    EXPECT_DOUBLE_EQ(mean, (1 + 100 + 1 + 100 + 1) * 0.2);
    EXPECT_GT(stdev, 0.0);
    EXPECT_EQ(kx::ProgressCaption(), "Performing Transformation algorithms - 0% finished");
}

TEST_F(HarnessTest, LongTestStopsAsSoonAsAReplacementNarrowsTheInterval) {
    mode.long_test_switch = 1;
    // The first five scores are spread by the 20. The sixth, a 10, takes its slot, all five are
    // then equal, and the test ends after six runs.
    table.Set(2, {10, 10, 10, 10, 20, 10});
    double mean, stdev;
    std::uint32_t numtries = 0;
    EXPECT_EQ(kx::bench_with_confidence(mode, 0.2f, 2, &mean, &stdev, &numtries), 0);
    EXPECT_EQ(runs(2), 6);
    EXPECT_EQ(numtries, 6u);
    EXPECT_EQ(mean, 10.0);
}

// The entry runs on a thread of its own; its passes run in the mode the harness is given.
std::atomic<bool> g_entry_saw_multi{false};
// Written on the run thread and read by the test, hence atomic; being a global, it can be reached
// by a lambda without captures.
std::atomic<int> g_entry_saw_processors{0};

TEST_F(HarnessTest, TheTestsPassesRunInTheModeItIsGiven) {
    // The table is global, so the entry is kept here and restored at the end for the tests that
    // follow.
    const kx::TestEntry kept = kx::funcpointer[3];
    kx::funcpointer[3] = []() -> unsigned {
        g_entry_saw_multi = kx::MultiThreadedPasses();
        g_entry_saw_processors = kx::PassProcessors();
        return 0;
    };
    double mean, stdev;
    std::uint32_t numtries;
    // Only a switch of 1 means multi-threaded passes; 0 and 2 do not. The processor count is
    // handed on unchanged in all three cases.
    struct Case {
        int multi_thread_switch, processors;
        bool multi_threaded;
    } cases[] = {{1, 3, true}, {0, 2, false}, {2, 5, false}};
    for (const Case& c : cases) {
        mode.multi_thread_switch = c.multi_thread_switch;
        mode.processors = c.processors;
        kx::bench_with_confidence(mode, 0.3f, 3, &mean, &stdev, &numtries);
        EXPECT_EQ(g_entry_saw_multi, c.multi_threaded) << c.multi_thread_switch;
        EXPECT_EQ(g_entry_saw_processors, c.processors);
    }
    kx::funcpointer[3] = kept;
}

TEST_F(HarnessTest, ProgressTitlesNameTheNextTestAndThePercentDone) {
    struct Case {
        int fid;
        float percent;
        const char* title;
    } cases[] = {
        {0, 0.0f, "Performing Hashing/Sorting algorithms - 0% finished"},
        {3, 0.3f, "Performing Integration algortithms - 30% finished"},
        {6, static_cast<float>(6 * 0.1), "Performing Modular algorithms - 60% finished"},
        {7, static_cast<float>(7 * 0.1),
         "Performing Zip/Unzip Compression/Decompresion - 70% finished"},
        {10, 1.0f, "Done Testing! - 100% finished"},
    };
    // The percentage in the title must come out whole: 0.7f is slightly below 0.7, so cutting off
    // its product with 100 could show 69 instead of 70.
    for (const Case& c : cases) {
        table.Set(c.fid, {1.0});
        double mean, stdev;
        std::uint32_t numtries;
        kx::bench_with_confidence(mode, c.percent, c.fid, &mean, &stdev, &numtries);
        EXPECT_EQ(kx::ProgressCaption(), c.title);
        EXPECT_FLOAT_EQ(kx::globalpercent, c.percent);
    }
}

TEST_F(HarnessTest, TheFirstTestOpensTheProgressWindowAndLaterOnesKeepItsTitle) {
    std::vector<std::pair<kx::ProgressEvent, std::string>> events;
    kx::SetProgressObserver([&](kx::ProgressEvent e, const std::string& caption, float) {
        events.emplace_back(e, caption);
    });
    table.Set(0, {1.0});
    table.Set(1, {1.0});
    double mean, stdev;
    std::uint32_t numtries;
    kx::bench_with_confidence(mode, 0.0f, 0, &mean, &stdev, &numtries);
    kx::bench_with_confidence(mode, 0.1f, 1, &mean, &stdev, &numtries);
    // The observer holds a reference to the local events, so it is removed before that vector goes
    // out of scope.
    kx::SetProgressObserver(nullptr);
    // The first test opens the window and then retitles it; the second finds it open and only
    // retitles it, which makes three events.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0],
              std::make_pair(kx::ProgressEvent::Opened,
                             std::string("Performing Hashing/Sorting algorithms - 0% finished")));
    EXPECT_EQ(events[1].first, kx::ProgressEvent::Retitled);
    EXPECT_EQ(events[2],
              std::make_pair(kx::ProgressEvent::Retitled,
                             std::string("Performing Bitwise Operations - 10% finished")));
}

TEST_F(HarnessTest, AProgressWindowTheUserClosedIsOpenedAgainByTheNextTest) {
    std::vector<std::pair<kx::ProgressEvent, std::string>> events;
    kx::SetProgressObserver([&](kx::ProgressEvent e, const std::string& caption, float) {
        events.emplace_back(e, caption);
    });
    table.Set(0, {1.0});
    table.Set(2, {1.0});
    double mean, stdev;
    std::uint32_t numtries;
    kx::bench_with_confidence(mode, 0.0f, 0, &mean, &stdev, &numtries);
    kx::ProgressWindowDestroyed();
    EXPECT_FALSE(kx::ProgressWindowExists());
    kx::bench_with_confidence(mode, 0.2f, 2, &mean, &stdev, &numtries);
    kx::SetProgressObserver(nullptr);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].first, kx::ProgressEvent::Opened);
    EXPECT_EQ(events[1].first, kx::ProgressEvent::Retitled);
    // A reopened window starts at 0% again although the test was given 0.2; the retitling that
    // follows is the fourth event.
    EXPECT_EQ(events[2],
              std::make_pair(kx::ProgressEvent::Opened,
                             std::string("Performing Bitwise Operations - 0% finished")));
    EXPECT_EQ(events[3].first, kx::ProgressEvent::Retitled);
    EXPECT_TRUE(kx::ProgressWindowExists());
}

TEST_F(HarnessTest, RunThreadThatCannotBeCreatedEndsTheTestAtOnce) {
    table.Set(4, {3.0});
    // The fault is armed before the call, so the run thread is not created: the entry does not run
    // and mean keeps its -2. The return value is 0 as for a good test, so only TestAbortedThisRun
    // tells the two apart.
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 0);
    double mean = -2, stdev = -2;
    std::uint32_t numtries = 0;
    EXPECT_EQ(kx::bench_with_confidence(mode, 0.4f, 4, &mean, &stdev, &numtries), 0);
    EXPECT_EQ(runs(4), 0);
    EXPECT_EQ(mean, -2);
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Warning}});
    EXPECT_TRUE(kx::TestAbortedThisRun());
}

TEST(GetScore, ReadsEachRecordAndZeroOutsideTheTable) {
    double* const results[kx::kNumTests] = {
        &kx::global_numsortstruct.sortspersec,  &kx::global_strsortstruct.sortspersec,
        &kx::global_bitopstruct.bitopspersec,   &kx::global_flopstruct.flops,
        &kx::global_fourierstruct.fflops,       &kx::global_fftstruct.fflops,
        &kx::global_assignstruct.iterspersec,   &kx::global_sspstruct.iterspersec,
        &kx::global_compstruct.iterspersec,     &kx::global_nnetstruct.iterspersec,
        &kx::global_matrixopsstruct.iterspersec};
    // All records are written, each with its own value from 100 to 110, before any is read, so two
    // test numbers that shared or swapped a record would show up.
    for (int fid = 0; fid < kx::kNumTests; ++fid) *results[fid] = 100.0 + fid;
    for (int fid = 0; fid < kx::kNumTests; ++fid) EXPECT_EQ(kx::getscore(fid), 100.0 + fid) << fid;
    EXPECT_EQ(kx::getscore(11), 0.0);
    EXPECT_EQ(kx::getscore(-1), 0.0);
}

TEST(SetRequestSecs, CopiesTheMinimumIntoEveryRecord) {
    kx::global_min_seconds = 7;
    kx::set_request_secs();
    for (std::uint32_t secs :
         {kx::global_numsortstruct.request_secs, kx::global_strsortstruct.request_secs,
          kx::global_bitopstruct.request_secs, kx::global_flopstruct.request_secs,
          kx::global_fourierstruct.request_secs, kx::global_fftstruct.request_secs,
          kx::global_assignstruct.request_secs, kx::global_sspstruct.request_secs,
          kx::global_compstruct.request_secs, kx::global_nnetstruct.request_secs,
          kx::global_matrixopsstruct.request_secs})
        EXPECT_EQ(secs, 7u);
    // The minimum is a global, so the 7 is not left behind for other tests.
    kx::global_min_seconds = 5;
}

}  // namespace

namespace {

// A test entry that throws on its run thread (a single-threaded pass throws there) is
// the program's own box and an aborted test, not the end of the program.
TEST_F(HarnessTest, TestThatThrowsIsAbortedWithTheProgramsOwnBox) {
    const kx::TestEntry kept = kx::funcpointer[3];
    kx::funcpointer[3] = []() -> unsigned { throw std::length_error("vector too long"); };
    double mean = -1, stdev = -1;
    std::uint32_t numtries = 0;
    // As with a thread that cannot be created, the result is 0 and the abort is reported
    // separately. The exception's own text does not appear in the box but is kept as the message's
    // detail.
    EXPECT_EQ(kx::bench_with_confidence(mode, 0.3f, 3, &mean, &stdev, &numtries), 0);
    kx::funcpointer[3] = kept;
    EXPECT_TRUE(kx::TestAbortedThisRun());
    kxtest::ExpectMessages(messages, {{"The operation ended with an unexpected error.",
                                       "Thread Exception", platform::MessageIcon::Error}});
    EXPECT_EQ(messages.messages().at(0).detail, "vector too long");
}

}  // namespace
