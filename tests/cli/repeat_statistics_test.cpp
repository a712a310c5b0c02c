#include "main/cli/repeat_statistics.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using kx::RunFigure;
using kx::cli::FigureSpread;
using kx::cli::SpreadOverRuns;
using kx::cli::SpreadTable;

// Runs of one figure with these values.
std::vector<std::vector<RunFigure>> RunsOf(const std::vector<double>& values, int decimals = 0) {
    std::vector<std::vector<RunFigure>> runs;
    for (double v : values)
        runs.push_back({{"modular arithmetic", "Modulation Iterations per second", v, decimals}});
    return runs;
}

TEST(RepeatStatistics, MedianMinimumMaximumAndCvOfOneFigure) {
    struct Case {
        std::vector<double> values;
        double median, minimum, maximum, cv;
    } cases[] = {
        // The middle of an odd count, whatever order the runs came in.
        {{110.0, 90.0, 100.0}, 100.0, 90.0, 110.0, 10.0},
        {{3.0, 1.0, 2.0, 5.0, 4.0}, 3.0, 1.0, 5.0, 100.0 * 1.5811388300841898 / 3.0},
        // The mean of the two middle values of an even count.
        {{4.0, 1.0, 3.0, 10.0}, 3.5, 1.0, 10.0, 100.0 * 3.872983346207417 / 4.5},
        // One run has no spread; equal runs have none either.
        {{7.0}, 7.0, 7.0, 7.0, 0.0},
        {{5.0, 5.0}, 5.0, 5.0, 5.0, 0.0},
        // A mean of 0 gives no CV rather than a division by zero.
        {{-1.0, 1.0}, 0.0, -1.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        const auto spreads = SpreadOverRuns(RunsOf(c.values));
        ASSERT_EQ(spreads.size(), 1u);
        const FigureSpread& s = spreads[0];
        EXPECT_EQ(s.runs, c.values.size());
        EXPECT_DOUBLE_EQ(s.median, c.median) << c.values.size();
        EXPECT_DOUBLE_EQ(s.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(s.maximum, c.maximum);
        EXPECT_NEAR(s.cv_percent, c.cv, 1e-9) << c.values.size();
        EXPECT_EQ(s.name, "modular arithmetic");
        EXPECT_EQ(s.unit, "Modulation Iterations per second");
    }
}

// Figures are matched by name across runs, kept in the order they first appear; one
// that a run lacks is taken over the runs that have it.
TEST(RepeatStatistics, FiguresAreMatchedByNameAcrossRuns) {
    const std::vector<std::vector<RunFigure>> runs = {
        {{"numeric sort", "Sorts/Hashes per second", 10.0, 1},
         {"flops", "KFlops per second", 700.0, 0}},
        {{"flops", "KFlops per second", 900.0, 0}},
        {{"numeric sort", "Sorts/Hashes per second", 30.0, 1},
         {"flops", "KFlops per second", 800.0, 0},
         {"cached I/O /", "Megabytes/sec", 2.5, 2}},
    };
    const auto spreads = SpreadOverRuns(runs);
    ASSERT_EQ(spreads.size(), 3u);
    EXPECT_EQ(spreads[0].name, "numeric sort");
    EXPECT_EQ(spreads[0].runs, 2u);
    EXPECT_DOUBLE_EQ(spreads[0].median, 20.0);
    EXPECT_EQ(spreads[0].decimals, 1);
    EXPECT_EQ(spreads[1].name, "flops");
    EXPECT_EQ(spreads[1].runs, 3u);
    EXPECT_DOUBLE_EQ(spreads[1].median, 800.0);
    EXPECT_NEAR(spreads[1].cv_percent, 12.5, 1e-9);
    EXPECT_EQ(spreads[2].name, "cached I/O /");
    EXPECT_EQ(spreads[2].runs, 1u);
    EXPECT_TRUE(SpreadOverRuns({}).empty());
}

// The table prints the figures as the report does (truncated where it prints whole
// numbers), and names the runs of a figure that not every run measured.
TEST(RepeatStatistics, TablePrintsFiguresAsTheReportDoes) {
    auto spreads = SpreadOverRuns(RunsOf({3472.9, 3480.99, 3401.5}));
    auto partial = SpreadOverRuns({{{"integration", "Integrations per second", 4.005, 2}}, {}, {}});
    spreads.insert(spreads.end(), partial.begin(), partial.end());
    const auto lines = SpreadTable(spreads, 3);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Spread over 3 runs:");
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex(R"(test +median +minimum +maximum +CV % +unit)")))
        << lines[1];
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        lines[2], m,
        std::regex(
            R"(modular arithmetic +(\S+) +(\S+) +(\S+) +(\S+)  Modulation Iterations per second)")))
        << lines[2];
    EXPECT_EQ(m[1], "3472");
    EXPECT_EQ(m[2], "3401");
    EXPECT_EQ(m[3], "3480");
    EXPECT_EQ(m[4], "1.27");
    ASSERT_TRUE(std::regex_match(
        lines[3], m,
        std::regex(
            R"(integration +(\S+) +(\S+) +(\S+) +(\S+)  Integrations per second \(1 runs\))")))
        << lines[3];
    EXPECT_EQ(m[1], "4.00");  // %.2f rounds, as the report's line does
    EXPECT_EQ(m[4], "0.00");
}

}  // namespace
