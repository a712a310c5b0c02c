// The text forms of the results database's listings: times in UTC, figures and changes
// as the tables print them, and the two tables line by line.
#include "main/report/history_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace {

TEST(HistoryText, TimesAreUtcToTheSecond) {
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {999, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},  // before 1970 the second is the one that began
        {-1000, "1969-12-31T23:59:59Z"},
        {1709251199000, "2024-02-29T23:59:59Z"},
        {1797940890999, "2026-12-22T12:01:30Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(kx::UtcTextOf(c.ms), c.text) << c.ms;
}

TEST(HistoryText, FiguresAndChangesAsTheTablesPrintThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::optional<double> value;
        const char* text;
    } figures[] = {
        {16109.0, "16109"},
        {0.0, "0"},
        {-3.0, "-3"},
        {55899.3828125, "55899.4"},
        {0.0347, "0.0347"},
        {3.125, "3.125"},
        {536045.696, "536046"},
        {std::nullopt, "-"},
        {nan, "-"},
        // What a shared database may hold beside real figures: nothing too large for a
        // whole number is printed, nor anything that is not finite.
        {1e34, "-"},
        {-1e300, "-"},
        {std::numeric_limits<double>::infinity(), "-"},
        {9.2e18, "9200000000000000000"},
        {9.3e18, "-"},
    };
    for (const auto& f : figures) EXPECT_EQ(kx::FigureText(f.value), f.text) << f.text;
    const struct {
        std::optional<double> value;
        const char* text;
    } changes[] = {
        {1.25, "+1.25%"},    {-0.6418877, "-0.64%"}, {0.0, "+0.00%"},
        {250.0, "+250.00%"}, {std::nullopt, "-"},    {nan, "-"},
        {1e300, "-"},
    };
    for (const auto& c : changes) EXPECT_EQ(kx::ChangeText(c.value), c.text) << c.text;
    EXPECT_EQ(kx::ModeText(false, false), "short single");
    EXPECT_EQ(kx::ModeText(true, true), "long multi");
}

history::RunSummary Summary(std::int64_t id, std::int64_t utc_ms, const std::string& host,
                            bool long_test, bool multi, int processors, std::optional<double> kxm,
                            std::optional<double> video) {
    history::RunSummary s;
    s.id = id;
    s.utc_ms = utc_ms;
    s.host = host;
    s.long_test = long_test;
    s.multi_threaded = multi;
    s.processor_count = processors;
    s.overall_index = kxm;
    s.video_total = video;
    return s;
}

TEST(HistoryText, TheHistoryTableHasAColumnPerFigureAsWideAsItsWidestEntry) {
    history::RunSummary full =
        Summary(12, 1797940890000, "bench-7", false, true, 15, 16109.0, std::nullopt);
    full.cpu_tests = 11;
    full.drives = 1;
    full.disk_score = 10175.0;
    // A disk-only run has its own total, as its report's "Total Disk Score".
    history::RunSummary disk_only =
        Summary(5, 1797940800000, "bench-7", false, true, 15, std::nullopt, std::nullopt);
    disk_only.drives = 1;
    disk_only.disk_score = 10175.0;
    history::RunSummary video_only =
        Summary(3, 1709251199000, "o'brien", true, false, 1, std::nullopt, 200.0);
    video_only.video_tests = 6;
    const auto lines = kx::HistoryTable({full, disk_only, video_only});
    const std::vector<std::string> want = {
        "ID  Time (UTC)            Host     Mode         Processors  Parts            KXMMarks  "
        "DizaVidur  VideoMarks",
        "12  2026-12-22T12:01:30Z  bench-7  short multi          15  cpu 11/11, disk     16109  "
        "    10175           -",
        " 5  2026-12-22T12:00:00Z  bench-7  short multi          15  disk                    -  "
        "    10175           -",
        " 3  2024-02-29T23:59:59Z  o'brien  long single           1  video                   -  "
        "        -         200",
    };
    EXPECT_EQ(lines, want);
    // No run: the heading alone, each column as wide as its heading.
    EXPECT_EQ(kx::HistoryTable({}),
              std::vector<std::string>{"ID  Time (UTC)  Host  Mode  Processors  Parts  KXMMarks  "
                                       "DizaVidur  VideoMarks"});
}

TEST(HistoryText, ThePartsSayWhatTheRunHolds) {
    const struct {
        int cpu, drives, video;
        const char* text;
    } cases[] = {
        {11, 1, 6, "cpu 11/11, disk, video"},
        {1, 0, 0, "cpu 1/11"},
        {0, 2, 0, "2 drives"},
        {0, 0, 3, "video 3/6"},
        {0, 0, 0, "-"},
    };
    for (const auto& c : cases) {
        history::RunSummary run;
        run.cpu_tests = c.cpu;
        run.drives = c.drives;
        run.video_tests = c.video;
        EXPECT_EQ(kx::PartsText(run), c.text);
    }
}

// A host or test name another machine stored is shown with its control bytes escaped:
// it can neither break the columns nor send the terminal a command.
TEST(HistoryText, ControlBytesOfStoredNamesAreShownEscaped) {
    const std::string host = "evil\x1b]0;owned\x07\nid\tx\x7f";
    const std::string shown = "evil\\x1B]0;owned\\x07\\x0Aid\\x09x\\x7F";
    const auto lines =
        kx::HistoryTable({Summary(1, 0, host, false, false, 1, 10.0, std::nullopt),
                          Summary(2, 0, "plain", false, false, 1, 20.0, std::nullopt)});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("  " + shown + "  "), std::string::npos) << lines[1];
    // The escaped name sets the column's width, so the next run's mode starts where its own does.
    EXPECT_EQ(lines[1].find("short single"), lines[2].find("short single"));

    history::StoredRun first, second;
    first.id = 1;
    first.host = host;
    second.id = 2;
    second.host = "plain";
    const std::vector<history::ComparedTest> tests = {
        {history::TestKind::Disk, 0, "/mnt/a\rb", "Megabytes/sec", 1.0, 2.0, 100.0}};
    const auto compared = kx::ComparisonTable(first, second, tests, {});
    EXPECT_EQ(compared[0],
              "Run 1: 1970-01-01T00:00:00Z  " + shown + "  short single  0 processors");
    EXPECT_NE(compared[4].find("/mnt/a\\x0Db"), std::string::npos) << compared[4];
    for (const auto& line : lines)
        for (const char c : line)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << line;
    for (const auto& line : compared)
        for (const char c : line)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << line;
}

TEST(HistoryText, TheComparisonGivesBothRunsThenEveryTestAndTheOverallFigures) {
    history::StoredRun first, second;
    first.id = 4;
    first.utc_ms = 1709251199000;
    first.host = "vm";
    first.processor_count = 1;
    second.id = 9;
    second.utc_ms = 1797940890000;
    second.host = "vm";
    second.long_test = true;
    second.multi_threaded = true;
    second.processor_count = 15;
    const std::vector<history::ComparedTest> tests = {
        {history::TestKind::Cpu, 7, "modular arithmetic", "Modulation Iterations per second",
         50000.0, 55000.0, 10.0},
        {history::TestKind::Disk, 0, "/home", "Megabytes/sec", 200.5, std::nullopt, std::nullopt},
        {history::TestKind::Video, 1, "Figure Drawing Test", "figures drawn per second",
         std::nullopt, 2400.0, std::nullopt},
    };
    const std::vector<history::ComparedFigure> overall = {
        {"KXMMarks", 16000.0, 14000.0, -12.5, true}};
    const std::string cpu_line =
        "cpu         7  modular arithmetic   50000  55000     +10.00%  Modulation Iterations per "
        "second";
    const std::vector<std::string> want = {
        "Run 4: 2024-02-29T23:59:59Z  vm  short single  1 processor",
        "Run 9: 2026-12-22T12:01:30Z  vm  long multi  15 processors",
        "",
        "Kind     Test  Name                 Run 4  Run 9      Change  Unit",
        cpu_line,
        "disk        0  /home                  200      -  only Run 4  Megabytes/sec",
        "video       1  Figure Drawing Test      -   2400  only Run 9  figures drawn per second",
        "overall        KXMMarks             16000  14000     -12.50%",
    };
    EXPECT_EQ(kx::ComparisonTable(first, second, tests, overall), want);
}

// Rates as each run's report printed them: truncated where the line prints whole
// numbers, else with its decimals; a drive's to three digits.
TEST(HistoryText, TheComparisonPrintsRatesAsTheReports) {
    using history::TestKind;
    const struct {
        TestKind kind;
        int index;
        double rate;
        const char* text;
    } cases[] = {
        {TestKind::Cpu, 7, 55899.9, "55899"},   // modular arithmetic: whole
        {TestKind::Cpu, 4, 3.14159, "3.14"},    // integration: two decimals
        {TestKind::Cpu, 5, 23.456, "23.5"},     // transformation: one
        {TestKind::Video, 1, 1234.9, "1234"},   // figures: whole
        {TestKind::Video, 2, 228.84, "228.8"},  // bitmaps: one decimal
        {TestKind::Video, 3, 61.5, "61"},       // lines: whole
        {TestKind::Disk, 0, 345.67, "346"},
    };
    history::StoredRun first, second;
    first.id = 1;
    second.id = 2;
    for (const auto& c : cases) {
        const std::vector<history::ComparedTest> tests = {
            {c.kind, c.index, "t", "u", c.rate, c.rate, 0.0}};
        const auto lines = kx::ComparisonTable(first, second, tests, {});
        ASSERT_EQ(lines.size(), 5u);
        const std::string rate = std::regex_replace(c.text, std::regex(R"(\.)"), R"(\.)");
        EXPECT_TRUE(
            std::regex_search(lines[4], std::regex(" " + rate + " +" + rate + R"(  \+0\.00%)")))
            << lines[4];
    }
}

// Overall figures over other tests are not compared: the change is left out and one line
// says why, with how many tests each run ran.
TEST(HistoryText, OverallFiguresOfRunsOfOtherTestsAreNotCompared) {
    history::StoredRun full, one;
    full.id = 1;
    one.id = 2;
    history::StoredTest cpu_test;
    for (int i = 0; i < 11; ++i) {
        cpu_test.index = i;
        full.tests.push_back(cpu_test);
    }
    cpu_test.index = 7;
    one.tests.push_back(cpu_test);
    const std::vector<history::ComparedFigure> overall = {
        {"KXMMarks", 16000.0, 616.0, std::nullopt, false},
        {"VideoMarks", 150.0, 160.0, 6.666, true}};
    const auto lines = kx::ComparisonTable(full, one, {}, overall);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], "overall        KXMMarks    16000    616  not compared");
    EXPECT_EQ(lines[5], "overall        VideoMarks    150    160        +6.67%");
    EXPECT_EQ(lines[6],
              "KXMMarks, RidavovIdar and VERArar not compared: run 1 ran 11 of 11 CPU tests, run 2 "
              "ran 1.");
}

// A stored report as a terminal is given it: its lines stay lines, and what would act on
// the terminal (retitle it, clear it, move the cursor back over a line) is shown escaped.
TEST(HistoryText, AReportForATerminalKeepsItsLinesAndEscapesTheRest) {
    const struct {
        std::string report, shown;
    } cases[] = {
        {"Kestrix\r\nline two\r\n", "Kestrix\r\nline two\r\n"},
        {"unix lines\nend\n", "unix lines\nend\n"},
        {"Computer Manufacturer: \x1b]0;TITLE\x07\x1b[2J\r\n",
         "Computer Manufacturer: \\x1B]0;TITLE\\x07\\x1B[2J\r\n"},
        {"over\rwritten\r\n", "over\\x0Dwritten\r\n"},
        {"tab\there, bell\a, del\x7f", "tab\\x09here, bell\\x07, del\\x7F"},
        // UTF-8 text stays; the C1 controls UTF-8 can carry (CSI is C2 9B) do not.
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xc2\x9b"
         "2J \xc2\xa9",
         "Gr\xc3\xbc\xc3\x9f"
         "e \\xC2\\x9B2J \xc2\xa9"},
        {"ends in CR\r", "ends in CR\\x0D"},
    };
    for (const auto& c : cases) EXPECT_EQ(kx::ShownReport(c.report), c.shown) << c.report;
    // A table cell keeps nothing: its line ends are escaped too.
    EXPECT_EQ(kx::ShownText("a\r\nb\xc2\x85"), "a\\x0D\\x0Ab\\xC2\\x85");
}

}  // namespace
