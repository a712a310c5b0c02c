// The database rows of a hand-made run: every field of the record where the rows keep
// it, the parts a run did not reach left out, the report's bytes as given, and the start
// time read as UTC milliseconds.
#include "main/report/stored_run_rows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "main/engine/result_file.h"
#include "main/history/results_database.h"
#include "report/sample_results.h"

namespace {

using history::StoredTest;
using history::TestKind;

TEST(StoredRunRows, TheHeaderAndTheMachineDescriptionAreKept) {
    const history::StoredRun run = kx::StoredRunOf(kxtest::FullRun(), "report bytes");
    EXPECT_EQ(run.id, 0);                  // the database gives it
    EXPECT_EQ(run.utc_ms, 1797940890000);  // 2026-12-22T12:01:30Z
    EXPECT_EQ(run.host, "bench-7");
    EXPECT_EQ(run.program_version, "1.0 beta 3");
    const history::StoredMachine want{"Micron", "P90", "90", "16",      "256", "Windows 95",
                                      "Matrox", "4",   2,    "Quantum", 4,     "Seagate",
                                      6};
    EXPECT_EQ(run.machine, want);
    EXPECT_TRUE(run.long_test);
    EXPECT_TRUE(run.multi_threaded);
    EXPECT_EQ(run.processor_count, 2);
    EXPECT_EQ(run.processor_name, "2 Pentiums");
    EXPECT_EQ(run.report, "report bytes");

    kx::RunResults single = kxtest::FullRun();
    single.long_test = false;
    single.multi_threaded = false;
    const history::StoredRun short_run = kx::StoredRunOf(single, "");
    EXPECT_FALSE(short_run.long_test);
    EXPECT_FALSE(short_run.multi_threaded);
}

TEST(StoredRunRows, EachTestIsARowWithTheFiguresItsLineStates) {
    kx::RunResults results = kxtest::FullRun();
    // The figure a line states is not always the harness's mean (modular arithmetic
    // states it x 10000): the rows keep the line's.
    results.cpu->tests[1].mean = 0.150075;
    const history::StoredRun run = kx::StoredRunOf(results, "");
    ASSERT_EQ(run.tests.size(), 6u);
    auto cpu = [](int index, const char* name, double rate, const char* unit, double score,
                  int runs) {
        StoredTest t;
        t.kind = TestKind::Cpu;
        t.index = index;
        t.name = name;
        t.rate = rate;
        t.unit = unit;
        t.score = score;
        t.runs = runs;
        return t;
    };
    EXPECT_EQ(run.tests[0], cpu(0, "numeric sort", 75.25, "Sorts/Hashes per second", 106, 7));
    EXPECT_EQ(run.tests[1], cpu(3, "flops", 1500.75, "KFlops per second", 108, 10));

    const StoredTest& home = run.tests[2];
    EXPECT_EQ(home.kind, TestKind::Disk);
    EXPECT_EQ(home.index, 0);
    EXPECT_EQ(home.name, "/home");
    EXPECT_EQ(home.unit, "Megabytes/sec");
    EXPECT_EQ(home.rate, 207.7353);
    EXPECT_EQ(home.score, 6074);
    EXPECT_EQ(home.cached, 412.3456);
    EXPECT_EQ(home.uncached, 3.125);
    EXPECT_EQ(home.runs, 0);
    EXPECT_FALSE(home.duration_ms);
    // A drive that could not be measured: what was measured, no total.
    const StoredTest& srv = run.tests[3];
    EXPECT_EQ(srv.kind, TestKind::Disk);
    EXPECT_EQ(srv.index, 1);
    EXPECT_EQ(srv.name, "/srv");
    EXPECT_TRUE(std::isnan(srv.rate));
    EXPECT_TRUE(std::isnan(srv.score));
    EXPECT_EQ(srv.cached, 12.5);
    EXPECT_FALSE(srv.uncached);

    const StoredTest& figures = run.tests[4];
    EXPECT_EQ(figures.kind, TestKind::Video);
    EXPECT_EQ(figures.index, 1);
    EXPECT_EQ(figures.name, "Figure Drawing Test");
    EXPECT_EQ(figures.unit, "figures drawn per second");
    EXPECT_EQ(figures.rate, 2400.0);
    EXPECT_EQ(figures.score, 397);
    EXPECT_EQ(figures.duration_ms, 2500.0);
    EXPECT_FALSE(figures.cached);
    const StoredTest& bitmaps = run.tests[5];
    EXPECT_EQ(bitmaps.index, 4);
    EXPECT_EQ(bitmaps.rate, 666.6666666666666);
    EXPECT_EQ(bitmaps.score, 804);
    EXPECT_EQ(bitmaps.duration_ms, 3000.25);
}

TEST(StoredRunRows, TheOverallFiguresAreThoseTheReportPrints) {
    const history::StoredRun run = kx::StoredRunOf(kxtest::FullRun(), "");
    EXPECT_EQ(run.overall_index, 107.0);  // KXMMarks, not the untruncated 107.758...
    EXPECT_EQ(run.integer_index, 106.0);
    EXPECT_EQ(run.float_index, 108.0);
    EXPECT_EQ(run.video_total, 200.0);
}

TEST(StoredRunRows, PartsTheRunDidNotReachAreLeftOut) {
    kx::RunResults r = kxtest::FullRun();
    r.cpu->overall.reset();  // a fatal shutdown before the overall line
    r.disk.reset();
    r.video->tests.clear();  // the video test ended early
    r.video->total.reset();
    r.video->ended_early = "Test aboarted!";
    const history::StoredRun run = kx::StoredRunOf(r, "");
    ASSERT_EQ(run.tests.size(), 2u);
    EXPECT_EQ(run.tests[0].kind, TestKind::Cpu);
    EXPECT_EQ(run.tests[1].kind, TestKind::Cpu);
    EXPECT_FALSE(run.overall_index);
    EXPECT_FALSE(run.integer_index);
    EXPECT_FALSE(run.float_index);
    EXPECT_FALSE(run.video_total);

    kx::RunResults bare;  // a run with no part at all
    bare.started_utc = "1970-01-01T00:00:00Z";
    const history::StoredRun empty = kx::StoredRunOf(bare, "");
    EXPECT_TRUE(empty.tests.empty());
    EXPECT_TRUE(empty.messages.empty());
    EXPECT_EQ(empty.utc_ms, 0);
}

TEST(StoredRunRows, MessagesKeepTheirOrderAndTheirDetail) {
    const history::StoredRun run = kx::StoredRunOf(kxtest::FullRun(), "");
    const std::vector<history::StoredMessage> want = {
        {"Disk Exception!", "Not even disk space to complete test!"},
        {"Memory Exception", "Arrays ran out\n1001 arrays were sorted within 60 ms"},
    };
    EXPECT_EQ(run.messages, want);
}

// The report is kept byte for byte, whatever it holds: the bytes a result file of the
// lines holds, CR LF and all, zero bytes and bytes that are no UTF-8 included.
TEST(StoredRunRows, TheReportIsKeptByteForByte) {
    const std::vector<std::string> lines = {"Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)",
                                            "", std::string("a\0b", 3),
                                            "\xff\xfe caf\xc3\xa9 'x'; DROP TABLE runs;--"};
    const std::string bytes = kx::ResultFileContents(lines);
    const history::StoredRun run = kx::StoredRunOf(kxtest::FullRun(), bytes);
    EXPECT_EQ(run.report, bytes);
    EXPECT_EQ(run.report.size(), bytes.size());
    EXPECT_EQ(run.report.substr(run.report.size() - 2), "\r\n");
}

TEST(StoredRunRows, StartTimesAreReadAsUtcMilliseconds) {
    const struct {
        const char* text;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1000},
        {"2024-02-29T23:59:59Z", 1709251199000},
        {"2026-12-22T12:01:30Z", 1797940890000},
        {"2023-02-29T00:00:00Z", std::nullopt},  // no such day
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-12-22T24:00:00Z", std::nullopt},
        {"2026-12-22T12:60:00Z", std::nullopt},
        {"2026-12-22T12:01:30", std::nullopt},
        {"2026-12-22 12:01:30Z", std::nullopt},
        {"2026-12-22T12:01:3xZ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(kx::UtcMillisecondsOf(c.text), c.ms) << c.text;
    kx::RunResults r;
    r.started_utc = "not a time";
    EXPECT_EQ(kx::StoredRunOf(r, "").utc_ms, 0);
}

// The rows as the results database keeps them: stored into a SQLite file and read back,
// they are the rows that went in (the unmeasured drive's figures come back as not numbers).
TEST(StoredRunRows, TheRowsComeBackFromTheDatabaseAsTheyWentIn) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kx-rows-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const std::string report =
        kx::ResultFileContents({"Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)", ""});
    history::StoredRun run = kx::StoredRunOf(kxtest::FullRun(), report);
    {
        std::string error;
        auto db = history::ResultsDatabase::Open((folder / "results.sqlite").string(), &error);
        ASSERT_TRUE(db) << error;
        const auto id = db->Store(run, &error);
        ASSERT_TRUE(id) << error;
        auto back = db->Show(*id, &error);
        ASSERT_TRUE(back) << error;
        ASSERT_EQ(back->tests.size(), run.tests.size());
        EXPECT_TRUE(std::isnan(back->tests[3].rate));
        EXPECT_TRUE(std::isnan(back->tests[3].score));
        // NaN equals nothing: compare the rest with the unmeasured figures set alike.
        back->tests[3].rate = back->tests[3].score = run.tests[3].rate = run.tests[3].score = -1;
        run.id = *id;
        EXPECT_EQ(*back, run);
    }
    fs::remove_all(folder);
}

}  // namespace
