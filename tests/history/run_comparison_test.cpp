// The comparison of two runs: the change in percent, and how tests are matched up.
#include "main/history/run_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using history::CompareTests;
using history::PercentChange;
using history::StoredTest;
using history::TestKind;

// The divisor is the first rate with its sign kept, so -2 to -1 gives 1 / -2 = -50 percent, where
// dividing by its absolute value would give +50.
TEST(PercentChange, IsTheChangeOverTheFirstRate) {
    const struct {
        double before, after, percent;
    } cases[] = {
        {100.0, 150.0, 50.0},  {150.0, 100.0, -100.0 / 3.0},
        {0.0347, 0.0347, 0.0}, {2.0, 0.0, -100.0},
        {4.0, 9.0, 125.0},     {-2.0, -1.0, -50.0},
    };
    for (const auto& c : cases) {
        const auto change = PercentChange(c.before, c.after);
        // This has to stop the test, because the next line dereferences the optional, which must
        // not be empty.
        ASSERT_TRUE(change) << c.before << " -> " << c.after;
        EXPECT_DOUBLE_EQ(*change, c.percent) << c.before << " -> " << c.after;
    }
}

// The result is empty when either rate is not finite or the first is zero, so callers must test it
// before reading a number.
TEST(PercentChange, HasNoValueWithoutAFiniteStart) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(PercentChange(0.0, 5.0));
    EXPECT_FALSE(PercentChange(nan, 5.0));
    EXPECT_FALSE(PercentChange(5.0, nan));
    EXPECT_FALSE(PercentChange(inf, 5.0));
    EXPECT_FALSE(PercentChange(5.0, inf));
    // 1e-310 is tiny but not zero, so a check for zero alone lets it through; 1e300 / 1e-310 is
    // about 1e610, far above the largest double of about 1.8e308.
    EXPECT_FALSE(PercentChange(1e-310, 1e300));  // the quotient overflows
}

StoredTest Row(TestKind kind, int index, const std::string& name, double rate) {
    StoredTest t;
    t.kind = kind;
    t.index = index;
    t.name = name;
    t.rate = rate;
    t.unit = "u";
    return t;
}

// CPU and video tests pair up only when both kind and index agree, while drives pair by name
// whatever their index. The rows come in the order of the first run, followed by the tests only
// the second run has.
TEST(CompareTests, MatchesByKindAndIndexAndDrivesByPath) {
    const std::vector<StoredTest> first = {
        Row(TestKind::Cpu, 3, "flops", 100.0),
        Row(TestKind::Cpu, 7, "modular arithmetic", 0.04),
        Row(TestKind::Disk, 0, "/", 1000.0),
        Row(TestKind::Disk, 1, "/home", 500.0),
        Row(TestKind::Video, 3, "lines and arcs", 20.0),
    };
    // The order differs from the first run's, so pairing by position would fail. "/home" moves
    // from index 1 to 0 and "/" from 0 to 2, so pairing drives by index would set "/home" against
    // "/".
    const std::vector<StoredTest> second = {
        Row(TestKind::Video, 3, "lines and arcs", 30.0),
        Row(TestKind::Disk, 0, "/home", 250.0),  // same place, other drive
        Row(TestKind::Cpu, 3, "flops", 80.0),
        Row(TestKind::Video, 7, "modular arithmetic", 1.0),  // same index, other kind
        Row(TestKind::Disk, 2, "/", 1100.0),
    };
    const auto rows = CompareTests(first, second);
    // Five tests of the first run plus one left over from the second make six. The loop below
    // indexes the expected table by row number, so a different count must end the test here.
    ASSERT_EQ(rows.size(), 6u);
    const struct {
        const char* name;
        std::optional<double> first, second, change;
    } expected[] = {
        {"flops", 100.0, 80.0, -20.0},
        {"modular arithmetic", 0.04, std::nullopt, std::nullopt},
        {"/", 1000.0, 1100.0, 10.0},
        {"/home", 500.0, 250.0, -50.0},
        {"lines and arcs", 20.0, 30.0, 50.0},
        {"modular arithmetic", std::nullopt, 1.0, std::nullopt},  // only in the second
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].first_rate, expected[i].first) << i;
        EXPECT_EQ(rows[i].second_rate, expected[i].second) << i;
        // Once both sides are known to agree on having a value, checking the expected one is
        // enough to dereference both.
        ASSERT_EQ(rows[i].change_percent.has_value(), expected[i].change.has_value()) << i;
        if (expected[i].change) {
            EXPECT_DOUBLE_EQ(*rows[i].change_percent, *expected[i].change) << i;
        }
    }
    // Two rows are named "modular arithmetic"; kind and index show that the last one is the video
    // test and not the CPU test of row 1.
    EXPECT_EQ(rows[5].kind, TestKind::Video);
    EXPECT_EQ(rows[5].index, 7);
}

// A row of the first run uses up the first match it finds, here 20. The repeat with 40 finds no
// partner left and gets a row of its own without a first rate, so no result is dropped.
TEST(CompareTests, ATestRepeatedInTheSecondRunIsMatchedOnce) {
    const std::vector<StoredTest> first = {Row(TestKind::Cpu, 0, "numeric sort", 10.0)};
    const std::vector<StoredTest> second = {Row(TestKind::Cpu, 0, "numeric sort", 20.0),
                                            Row(TestKind::Cpu, 0, "numeric sort", 40.0)};
    const auto rows = CompareTests(first, second);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].second_rate, 20.0);
    EXPECT_FALSE(rows[1].first_rate);
    EXPECT_EQ(rows[1].second_rate, 40.0);
}

TEST(CompareTests, NoTestsGiveNoRows) {
    EXPECT_TRUE(CompareTests({}, {}).empty());
}

// A figure gets a row as soon as one run has it. Neither run has tests at this point, so their
// test lists agree and the changes are worked out.
TEST(CompareOverallFigures, GivesEachFigureEitherRunHasWithItsChange) {
    history::StoredRun first, second;
    first.overall_index = 100.0;
    first.integer_index = 80.0;
    // Zero is a value that is present, unlike a figure never set: its row shows it, but no
    // percentage can start from it.
    first.float_index = 0.0;  // a run without floating-point tests
    second.overall_index = 125.0;
    second.integer_index = 60.0;
    second.float_index = 50.0;
    second.video_total = 300.0;  // only the second run reached the video total
    const auto rows = history::CompareOverallFigures(first, second);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "KXMMarks");
    EXPECT_EQ(rows[0].first, 100.0);
    EXPECT_EQ(rows[0].second, 125.0);
    EXPECT_EQ(rows[0].change_percent, 25.0);
    EXPECT_EQ(rows[1].name, "RidavovIdar");
    // (60 - 80) / 80 = -25 percent.
    EXPECT_EQ(rows[1].change_percent, -25.0);
    EXPECT_EQ(rows[2].name, "VERArar");
    EXPECT_FALSE(rows[2].change_percent);  // from 0 there is no percentage
    EXPECT_EQ(rows[3].name, "VideoMarks");
    EXPECT_FALSE(rows[3].first);
    EXPECT_EQ(rows[3].second, 300.0);
    EXPECT_FALSE(rows[3].change_percent);

    // Runs of other CPU tests (a full run against one of test 7): their CPU figures are
    // given but not compared; the video figure, over the same (no) video tests, is.
    history::StoredTest cpu_test;
    // The first run gets indices 0 to 10, each pushed as a copy, so the one object can be reused
    // for the second run.
    for (int i = 0; i < 11; ++i) {
        cpu_test.index = i;
        first.tests.push_back(cpu_test);
    }
    cpu_test.index = 7;
    second.tests.push_back(cpu_test);
    first.video_total = 200.0;
    const auto apart = history::CompareOverallFigures(first, second);
    ASSERT_EQ(apart.size(), 4u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(apart[k].compared) << apart[k].name;
        EXPECT_FALSE(apart[k].change_percent) << apart[k].name;
        // An optional counts as true when it holds a value, so the first run's 0.0 passes; this
        // checks presence, not size.
        EXPECT_TRUE(apart[k].first && apart[k].second) << apart[k].name;
    }
    EXPECT_TRUE(apart[3].compared);
    // From 200 to 300 is +50 percent, although the CPU figures beside it are not compared.
    EXPECT_EQ(apart[3].change_percent, 50.0);
    // The same tests in another order are the same tests.
    second.tests = first.tests;
    // The indices now run from 10 down to 0, which fails any check that goes through the two lists
    // in step.
    std::reverse(second.tests.begin(), second.tests.end());
    // Being compared is not the same as having a percentage: the figure that starts from 0 is
    // compared here too, yet has no change to give.
    for (const auto& row : history::CompareOverallFigures(first, second))
        EXPECT_TRUE(row.compared) << row.name;

    // A disk run against a disk run: no overall figure at all.
    EXPECT_TRUE(history::CompareOverallFigures(history::StoredRun{}, history::StoredRun{}).empty());
}

}  // namespace
