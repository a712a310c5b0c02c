// The results database's operations against both drivers: a SQLite file in a fresh
// folder and a fresh database on the real PostgreSQL server the program starts.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "history/history_fixture.h"
#include "main/history/schema.h"

namespace {

using history::ResultsDatabase;
using history::StoredRun;
using history::StoredTest;
using history::TestKind;
using kxtest::Backend;
using kxtest::FreshDatabase;
using kxtest::RawConnection;
using kxtest::SampleRun;

// Each test runs once for each driver, with a database of its own, so counts and listings in a
// test see only what that test stored.
class ResultsDatabaseTest : public ::testing::TestWithParam<Backend> {
  protected:
    // Both the skip and a failed ASSERT in SetUp keep the test body from running, so the bodies
    // can use db_ at once.
    void SetUp() override {
        if (!database_.usable()) GTEST_SKIP() << database_.skip_reason();
        db_ = database_.Open();
        ASSERT_TRUE(db_);
    }
    // Returns -1 when storing failed. The failure is already noted, and the test goes on with an
    // id that should match no run.
    std::int64_t Store(const StoredRun& run) {
        std::string error;
        const auto id = db_->Store(run, &error);
        EXPECT_TRUE(id) << error;
        return id.value_or(-1);
    }
    // Gives an empty run after a failure, so a comparison that follows fails with a readable
    // difference instead of reading an empty optional.
    StoredRun Show(std::int64_t id) {
        std::string error;
        const auto run = db_->Show(id, &error);
        EXPECT_TRUE(run) << error;
        return run.value_or(StoredRun{});
    }
    // An empty host means every host, and a limit of 0 means no limit. The order of the ids is the
    // order the database gave, which the ordering tests depend on.
    std::vector<std::int64_t> ListedIds(const std::string& host, int limit) {
        std::string error;
        const auto runs = db_->List(host, limit, &error);
        EXPECT_TRUE(runs) << error;
        std::vector<std::int64_t> ids;
        for (const auto& run : runs.value_or(std::vector<history::RunSummary>{}))
            ids.push_back(run.id);
        return ids;
    }

    // Declared before db_ so that it is destroyed after it: the program's connection closes before
    // the folder with the SQLite file is deleted.
    FreshDatabase database_{GetParam()};
    std::unique_ptr<ResultsDatabase> db_;
};

TEST_P(ResultsDatabaseTest, ShowsAStoredRunAsItWasGiven) {
    StoredRun run = SampleRun("bench-host", 1700000000123);
    run.id = 999;  // not looked at: the database gives the id
    const std::int64_t id = Store(run);
    ASSERT_GT(id, 0);
    // The expected run takes the given id, since the comparison covers the whole run and 999 must
    // not come back.
    run.id = id;
    EXPECT_EQ(Show(id), run);
    const StoredRun shown = Show(id);
    EXPECT_EQ(shown.tests, run.tests);
    EXPECT_EQ(shown.report, run.report);
}

// The report is treated as bytes, not text: line ends are not converted, and neither a zero byte
// nor invalid UTF-8 may shorten or alter it.
TEST_P(ResultsDatabaseTest, KeepsTheReportsBytesExactly) {
    using namespace std::string_literals;
    // The suffix s on the zero-byte entry makes a string of the literal's full length; as a plain
    // literal it would be cut at the zero. The last entry, 70002 bytes long, is there for size.
    const std::string reports[] = {
        "line one\r\nline two\r\n",
        "line one\nline two\n",
        "mixed\r\nends\nbare\rcarriage return",
        "no line break at the end",
        "",
        "a zero\0byte and \xff\xfe bytes that are not UTF-8\r\n"s,
        std::string(70000, 'x') + "\r\n",
    };
    for (const std::string& report : reports) {
        StoredRun run = SampleRun("report-host", 1);
        run.report = report;
        const std::int64_t id = Store(run);
        EXPECT_EQ(Show(id).report, report) << "a report of " << report.size() << " bytes";
    }
}

// Each text is put in several columns and is also used as the host to search for, so both the
// writing and the filtering must pass it as a value and not as part of the statement.
TEST_P(ResultsDatabaseTest, TextsWithQuotesAndSqlComeBackUnchanged) {
    const std::string hostile[] = {
        "o'brien\"; DROP TABLE runs; --",
        "'); DELETE FROM run_tests; --",
        "\\ backslash \\' and $1 ? :name %s %",
        "Grüße, 日本語, emoji \xf0\x9f\x98\x80",
    };
    // A run stored beforehand would show damage from a DROP or DELETE that was carried out.
    const std::int64_t bystander = Store(SampleRun("bystander", 5));
    for (const std::string& text : hostile) {
        StoredRun run = SampleRun(text, 10);
        run.program_version = text;
        run.machine.manufacturer = text;
        run.machine.os = text;
        run.processor_name = text;
        run.tests[0].name = text;
        run.tests[0].unit = text;
        run.messages = {{text, text}};
        const std::int64_t id = Store(run);
        run.id = id;
        EXPECT_EQ(Show(id), run) << text;
        // Each text is the host of one run, so the exact id must come back and no other.
        EXPECT_EQ(ListedIds(text, 0), std::vector<std::int64_t>{id}) << text;
    }
    // Nothing was run as SQL: every run is there, the bystander untouched.
    EXPECT_EQ(ListedIds("", 0).size(), std::size(hostile) + 1);
    StoredRun expected = SampleRun("bystander", 5);
    expected.id = bystander;
    EXPECT_EQ(Show(bystander), expected);
}

TEST_P(ResultsDatabaseTest, EmptyTextsAndMissingFiguresStayAsTheyWere) {
    // A figure that is absent must come back absent, not as 0, and a negative time must keep its
    // sign.
    StoredRun run;    // all texts empty, no indexes, no tests, no messages
    run.utc_ms = -5;  // before 1970
    const std::int64_t id = Store(run);
    run.id = id;
    const StoredRun shown = Show(id);
    EXPECT_EQ(shown, run);
    EXPECT_FALSE(shown.overall_index.has_value());
    EXPECT_FALSE(shown.video_total.has_value());

    StoredRun partial = SampleRun("partial", 7);
    // Single figures are removed from an otherwise full run, which shows that a missing value does
    // not shift or blank its neighbours.
    partial.overall_index.reset();
    partial.tests[11].cached.reset();  // a drive without its cached figure
    partial.tests[13].duration_ms.reset();
    const std::int64_t partial_id = Store(partial);
    partial.id = partial_id;
    EXPECT_EQ(Show(partial_id), partial);
}

// Compared with EXPECT_EQ and not with a tolerance, because a stored double must return with the
// same value. For instance 0.1 + 0.2 is 0.30000000000000004, which would come back as 0.3 if it
// passed through text of 15 digits.
TEST_P(ResultsDatabaseTest, FloatingPointFiguresComeBackExactly) {
    const double values[] = {0.1,
                             1.0 / 3.0,
                             0.1 + 0.2,
                             123456789.123456789,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             -2.5,
                             std::numeric_limits<double>::infinity()};
    StoredRun run = SampleRun("figures", 3);
    // Cuts the sample's tests down to one for each of the nine values; the indexes are then set
    // anew in the loop.
    run.tests.resize(std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        run.tests[i].index = int(i);
        run.tests[i].rate = values[i];
        // The negated values take the score through the other sign, negative infinity included.
        run.tests[i].score = -values[i];
        run.tests[i].cached = values[i] / 7.0;
    }
    run.overall_index = 1.0 / 7.0;
    const std::int64_t id = Store(run);
    const StoredRun shown = Show(id);
    ASSERT_EQ(shown.tests.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(shown.tests[i].rate, values[i]) << i;
        EXPECT_EQ(shown.tests[i].score, -values[i]) << i;
        EXPECT_EQ(shown.tests[i].cached, values[i] / 7.0) << i;
    }
    EXPECT_EQ(shown.overall_index, 1.0 / 7.0);
}

TEST_P(ResultsDatabaseTest, ARateThatIsNotANumberStaysNotANumber) {
    StoredRun run = SampleRun("nan", 3);
    // SQLite turns a NaN bound to a parameter into NULL, so this value does not survive by itself.
    run.tests[4].rate = std::numeric_limits<double>::quiet_NaN();
    const StoredRun shown = Show(Store(run));
    ASSERT_EQ(shown.tests.size(), run.tests.size());
    // NaN is unequal to itself, so comparing the whole run would fail even for a right answer. The
    // test beside it is compared whole, to show that it was not disturbed.
    EXPECT_TRUE(std::isnan(shown.tests[4].rate));
    EXPECT_EQ(shown.tests[5], run.tests[5]);
}

TEST_P(ResultsDatabaseTest, ListsNewestFirstByHostAndUpToTheLimit) {
    // Stored out of time order; two runs share a time, the later stored comes first.
    const std::int64_t a2 = Store(SampleRun("alpha", 2000));
    const std::int64_t b1 = Store(SampleRun("beta", 1500));
    const std::int64_t a1 = Store(SampleRun("alpha", 1000));
    const std::int64_t a3 = Store(SampleRun("alpha", 3000));
    const std::int64_t b2 = Store(SampleRun("beta", 3000));

    // The times behind this order are 3000, 3000, 2000, 1500 and 1000. The tie at 3000 goes to b2,
    // which was stored after a3.
    EXPECT_EQ(ListedIds("", 0), (std::vector<std::int64_t>{b2, a3, a2, b1, a1}));
    EXPECT_EQ(ListedIds("alpha", 0), (std::vector<std::int64_t>{a3, a2, a1}));
    // The limit applies after the filter and the ordering: alpha has three runs, and the two
    // newest remain.
    EXPECT_EQ(ListedIds("alpha", 2), (std::vector<std::int64_t>{a3, a2}));
    EXPECT_EQ(ListedIds("", 1), (std::vector<std::int64_t>{b2}));
    EXPECT_TRUE(ListedIds("gamma", 0).empty());
    EXPECT_TRUE(ListedIds("alph", 0).empty());  // the host is matched whole

    std::string error;
    // Of beta's two runs, at 1500 and 3000, a limit of 1 must keep the later one. Its summary is
    // then checked against the sample it was made from.
    const auto runs = db_->List("beta", 1, &error);
    ASSERT_TRUE(runs) << error;
    ASSERT_EQ(runs->size(), 1u);
    const StoredRun full = SampleRun("beta", 3000);
    const history::RunSummary& summary = runs->front();
    EXPECT_EQ(summary.id, b2);
    EXPECT_EQ(summary.utc_ms, 3000);
    EXPECT_EQ(summary.host, "beta");
    EXPECT_EQ(summary.program_version, full.program_version);
    EXPECT_EQ(summary.multi_threaded, full.multi_threaded);
    EXPECT_EQ(summary.long_test, full.long_test);
    EXPECT_EQ(summary.processor_count, full.processor_count);
    EXPECT_EQ(summary.processor_name, full.processor_name);
    EXPECT_EQ(summary.overall_index, full.overall_index);
    EXPECT_EQ(summary.video_total, full.video_total);
}

// Each listed run says what it holds and its disk total: the first drive with a measured
// total (a drive that could not be measured is stored without one).
TEST_P(ResultsDatabaseTest, TheListingSaysWhatEachRunHolds) {
    const StoredRun full = SampleRun("full", 3000);
    StoredRun disk_only;
    disk_only.utc_ms = 2000;
    disk_only.host = "disk";
    // The first drive's NaN stands for one that could not be measured. The run's disk figure must
    // pass over it and become 10175, the next drive's score, with neither the NaN nor the 9000
    // after it having any part.
    for (const double score : {std::numeric_limits<double>::quiet_NaN(), 10175.0, 9000.0}) {
        history::StoredTest drive;
        drive.kind = history::TestKind::Disk;
        // The index is the number of drives already added, so the three get 0, 1 and 2.
        drive.index = static_cast<int>(disk_only.tests.size());
        drive.name = "/d" + std::to_string(drive.index);
        drive.score = score;
        disk_only.tests.push_back(drive);
    }
    StoredRun one_test = SampleRun("one", 1000);
    // Keeps only the processor test with index 7, which leaves a run without drives or video tests
    // and therefore without a disk score.
    std::erase_if(one_test.tests, [](const history::StoredTest& t) {
        return t.kind != history::TestKind::Cpu || t.index != 7;
    });
    Store(full);
    Store(disk_only);
    Store(one_test);
    std::string error;
    const auto runs = db_->List("", 0, &error);
    ASSERT_TRUE(runs) << error;
    ASSERT_EQ(runs->size(), 3u);
    // The rows stand in the order of the listing, by times 3000, 2000 and 1000. They refer to the
    // runs above without copying them.
    const struct {
        const StoredRun& run;
        std::optional<double> disk_score;
    } want[] = {{full, history::DiskScoreOf(full.tests)}, {disk_only, 10175.0}, {one_test, {}}};
    for (std::size_t i = 0; i < 3; ++i) {
        const history::RunSummary& listed = (*runs)[i];
        // Counts from the run as it was given, so the expected numbers do not come from the
        // database under test.
        const auto count = [&](history::TestKind kind) {
            return static_cast<int>(
                std::count_if(want[i].run.tests.begin(), want[i].run.tests.end(),
                              [kind](const history::StoredTest& t) { return t.kind == kind; }));
        };
        EXPECT_EQ(listed.host, want[i].run.host);
        EXPECT_EQ(listed.cpu_tests, count(history::TestKind::Cpu)) << listed.host;
        EXPECT_EQ(listed.drives, count(history::TestKind::Disk)) << listed.host;
        EXPECT_EQ(listed.video_tests, count(history::TestKind::Video)) << listed.host;
        EXPECT_EQ(listed.disk_score, want[i].disk_score) << listed.host;
        // The listing and the full run must lead to the same disk score. This also shows that an
        // unmeasured drive is still unmeasured after it was read back.
        EXPECT_EQ(history::DiskScoreOf(Show(listed.id).tests), want[i].disk_score);
    }
    // A fixed number beside the computed ones, so that the counts cannot agree merely by being
    // zero on both sides.
    EXPECT_EQ((*runs)[2].cpu_tests, 1);
    EXPECT_TRUE((*runs)[0].disk_score);
}

TEST_P(ResultsDatabaseTest, ComparesTwoStoredRunsTestByTest) {
    StoredRun before = SampleRun("host", 1);
    StoredRun after = SampleRun("host", 2, 2.0);        // every rate doubled
    after.tests[3].rate = before.tests[3].rate * 0.75;  // flops 25 % slower
    // The second run tested its drives in the other order: matched by root path.
    std::swap(after.tests[11].name, after.tests[12].name);
    // Name and rate move together, so each drive keeps its own figure and only its place changes:
    // place 11 now holds /home with 2043.5 and place 12 holds / with 2041.5.
    std::swap(after.tests[11].rate, after.tests[12].rate);
    // Done last, because removing entry 10 moves the later entries down by one and the indexes
    // used above would then point at other tests.
    after.tests.erase(after.tests.begin() + 10);  // no matrix test
    const std::int64_t first = Store(before);
    const std::int64_t second = Store(after);

    std::string error;
    const auto rows = db_->Compare(first, second, &error);
    ASSERT_TRUE(rows) << error;
    // A test missing from the second run keeps its row, so row numbers below match the places in
    // the first run.
    ASSERT_EQ(rows->size(), before.tests.size());
    const auto& flops = (*rows)[3];
    EXPECT_EQ(flops.name, "flops");
    // The second rate is 0.75 of the first, and (0.75 - 1) * 100 gives -25.
    EXPECT_DOUBLE_EQ(*flops.change_percent, -25.0);
    EXPECT_DOUBLE_EQ(*(*rows)[7].change_percent, 100.0);  // modular arithmetic doubled
    const auto& matrix = (*rows)[10];
    EXPECT_EQ(matrix.name, "matrix operations");
    // With one side missing there is no change to compute, so the percentage is absent and not 0
    // or -100.
    EXPECT_TRUE(matrix.first_rate.has_value());
    EXPECT_FALSE(matrix.second_rate.has_value());
    EXPECT_FALSE(matrix.change_percent.has_value());
    // Rates of "/": 1020.75 then 2041.5; of "/home": 1022.75 then 2043.5. Matched by
    // place instead, "/" would have gone from 1020.75 to 2043.5.
    const struct {
        const char* name;
        double first, second;
    } drives[] = {{"/", 1020.75, 2041.5}, {"/home", 1022.75, 2043.5}};
    for (int i = 0; i < 2; ++i) {
        // The drives' rows start at 11 and follow the first run's order, although the second run
        // holds them the other way round.
        const auto& row = (*rows)[11 + i];
        EXPECT_EQ(row.kind, TestKind::Disk);
        EXPECT_EQ(row.name, drives[i].name);
        EXPECT_DOUBLE_EQ(*row.first_rate, drives[i].first);
        EXPECT_DOUBLE_EQ(*row.second_rate, drives[i].second);
        // For / this comes to 100 percent and for /home to about 99.8, so the expected change is
        // worked out from the two rates.
        EXPECT_DOUBLE_EQ(*row.change_percent,
                         (drives[i].second - drives[i].first) / drives[i].first * 100.0);
    }
    EXPECT_EQ((*rows)[18].kind, TestKind::Video);
    EXPECT_DOUBLE_EQ(*(*rows)[18].change_percent, 100.0);

    // Only two runs are stored, so the second id plus 100 is not there. The error has to name the
    // missing id and not just say that the comparison failed.
    EXPECT_FALSE(db_->Compare(first, second + 100, &error));
    EXPECT_NE(error.find("no run " + std::to_string(second + 100)), std::string::npos) << error;
}

TEST_P(ResultsDatabaseTest, ARunThatFailsHalfWayLeavesNothing) {
    const std::int64_t kept = Store(SampleRun("kept", 1));
    // A separate connection sees what was committed, not what the program's own session may still
    // hold open.
    RawConnection raw(database_);
    ASSERT_TRUE(raw.ok()) << raw.error();
    // The counts are taken before the failing store, so the test need not know how many rows a
    // sample run has.
    const std::int64_t test_rows = raw.Number("SELECT count(*) FROM run_tests");
    const std::int64_t message_rows = raw.Number("SELECT count(*) FROM run_messages");

    // The run row and eighteen test rows go in; the nineteenth repeats a test and fails.
    StoredRun broken = SampleRun("broken", 2);
    // The copy stands last in the list, so the store fails after much of the run was written and
    // there is something to take back.
    broken.tests.push_back(broken.tests[14]);
    std::string error;
    EXPECT_FALSE(db_->Store(broken, &error));
    EXPECT_NE(error.find("storing the run"), std::string::npos) << error;

    EXPECT_EQ(ListedIds("", 0), std::vector<std::int64_t>{kept});
    EXPECT_EQ(raw.Number("SELECT count(*) FROM run_tests"), test_rows);
    EXPECT_EQ(raw.Number("SELECT count(*) FROM run_messages"), message_rows);
    // Counts the run rows directly: one that was left without its tests would show up here.
    EXPECT_EQ(raw.Number("SELECT count(*) FROM runs"), 1);
    // The connection goes on: the next run is stored whole.
    const std::int64_t next = Store(SampleRun("after", 3));
    // The failed store must not leave a transaction open or broken on the connection, or this one
    // would fail as well.
    EXPECT_GT(next, kept);
    EXPECT_EQ(Show(next).tests.size(), 19u);
}

TEST_P(ResultsDatabaseTest, ShowingAnIdThatIsNotThereSaysSo) {
    std::string error;
    // The database is fresh and empty, so any id would do.
    EXPECT_FALSE(db_->Show(42, &error));
    EXPECT_NE(error.find("holds no run 42"), std::string::npos) << error;
}

TEST_P(ResultsDatabaseTest, OpeningAgainFindsTheRunsAndTheCurrentSchema) {
    const std::int64_t id = Store(SampleRun("again", 1));
    // Closes the first connection before opening anew, so the runs must come from the database and
    // not from memory.
    db_.reset();
    db_ = database_.Open();
    ASSERT_TRUE(db_);
    EXPECT_EQ(ListedIds("", 0), std::vector<std::int64_t>{id});
    RawConnection raw(database_);
    ASSERT_TRUE(raw.ok()) << raw.error();
    // Opening an existing database must not add a second version row; the query below it reads
    // only the first row and would not notice.
    EXPECT_EQ(raw.Number("SELECT count(*) FROM schema_version"), 1);
    EXPECT_EQ(raw.Number("SELECT version FROM schema_version"), history::kSchemaVersion);
}

TEST_P(ResultsDatabaseTest, MigratesADatabaseOfTheFirstSchemaVersion) {
    // The fixture's database already has the current schema, so the test leaves it and takes
    // another that the program has not opened yet.
    db_.reset();
    FreshDatabase old(GetParam());
    RawConnection raw(old);
    ASSERT_TRUE(raw.ok()) << raw.error();
    history::SqlFailure failure;
    // Runs the program's own migration but stops at version 1, so the old schema is the one its
    // first step really makes.
    ASSERT_TRUE(history::MigrateSchema(raw.db(), old.driver(), 1, &failure))
        << failure.error.text().toStdString() << failure.reason;
    EXPECT_EQ(raw.Number("SELECT version FROM schema_version"), 1);
    EXPECT_EQ(raw.Number("SELECT count(*) FROM run_tests"), 0);
    // No messages table and no indexes yet.
    QSqlQuery probe(raw.db());
    // The query must fail: it shows that the table is not there yet, and that its later presence
    // comes from the migration.
    EXPECT_FALSE(probe.exec("SELECT count(*) FROM run_messages"));

    // A run as the first version kept it, written the way that version wrote it.
    QSqlQuery insert(raw.db());
    // Written as SQL because Store writes the current form. Two values are bound, the time and the
    // report; the rest are literals that are checked again further down.
    ASSERT_TRUE(insert.prepare(
        "INSERT INTO runs (utc_ms, host, program_version, manufacturer, model, speed, memory,"
        " cache, os, video_adapter, video_memory, video_memory_kind, disk1_name, disk1_kind,"
        " disk2_name, disk2_kind, test_length, threading, processor_count, processor_name,"
        " overall_index, integer_index, float_index, video_total, report)"
        " VALUES (?, 'old-host', '1.0 beta 2', 'Acme', 'A1', '66', '8', '128', 'DOS', 'VGA', '1',"
        " 1, 'disk', 4, '', 0, 'long', 'single', 1, '1 486', 55.5, 50.25, 60.75, NULL, ?)"
        " RETURNING id"));
    insert.addBindValue(qint64(1234));
    // Bound as a byte array so that the report is stored as bytes and its line end stays \r\n.
    insert.addBindValue(QByteArray("old report\r\n"));
    ASSERT_TRUE(insert.exec() && insert.next()) << insert.lastError().text().toStdString();
    const std::int64_t old_id = insert.value(0).toLongLong();
    // Ends the statement that returned the id. Left active, it could keep a lock on the SQLite
    // file and block the migration made over the other connection.
    insert.finish();
    QSqlQuery test(raw.db());
    ASSERT_TRUE(test.prepare(
        "INSERT INTO run_tests (run_id, kind, test_index, name, rate, unit, score, run_count,"
        " cached, uncached, duration_ms) VALUES (?, 'cpu', 7, 'modular arithmetic', 0.0347,"
        " 'Modulation Iterations per second', 100, 5, NULL, NULL, NULL)"));
    // The cast is needed where std::int64_t is long, as on 64-bit Linux, since QVariant has no
    // constructor for that type.
    test.addBindValue(qint64(old_id));
    ASSERT_TRUE(test.exec()) << test.lastError().text().toStdString();

    std::string error;
    // An ordinary open does the migration; the caller asks for nothing special.
    auto db = ResultsDatabase::Open(old.address_text(), &error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(raw.Number("SELECT version FROM schema_version"), 2);
    // The version row is changed in place, not joined by a second one.
    EXPECT_EQ(raw.Number("SELECT count(*) FROM schema_version"), 1);
    // The two databases keep their list of indexes in different catalogs, so each driver has its
    // own query, and both must count 2.
    const QString indexes =
        old.backend() == Backend::Sqlite
            ? "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN"
              " ('runs_by_time_host', 'runs_by_host_time')"
            : "SELECT count(*) FROM pg_indexes WHERE indexname IN"
              " ('runs_by_time_host', 'runs_by_host_time')";
    EXPECT_EQ(raw.Number(indexes), 2);

    const auto shown = db->Show(old_id, &error);
    ASSERT_TRUE(shown) << error;
    EXPECT_EQ(shown->host, "old-host");
    EXPECT_EQ(shown->utc_ms, 1234);
    // The columns hold words: 'long' must read as true, and 'single' in the threading column as
    // false.
    EXPECT_TRUE(shown->long_test);
    EXPECT_FALSE(shown->multi_threaded);
    EXPECT_EQ(shown->machine.disk1_kind, 4);
    EXPECT_EQ(shown->integer_index, 50.25);
    // The old row has NULL here, which must read as absent and not as 0.
    EXPECT_FALSE(shown->video_total.has_value());
    EXPECT_EQ(shown->report, "old report\r\n");
    // The messages table came with the migration and has no rows for this run, which is read as an
    // empty list and not as an error.
    EXPECT_TRUE(shown->messages.empty());
    ASSERT_EQ(shown->tests.size(), 1u);
    EXPECT_EQ(shown->tests[0].name, "modular arithmetic");
    EXPECT_EQ(shown->tests[0].runs, 5);

    // What the second version added works on the migrated database.
    StoredRun run = SampleRun("new-host", 5000);
    const auto id = db->Store(run, &error);
    ASSERT_TRUE(id) << error;
    // Numbering goes on from the old rows, so a new run cannot take an old one's id.
    EXPECT_GT(*id, old_id);
    run.id = *id;
    EXPECT_EQ(db->Show(*id, &error), run);
    const auto listed = db->List("", 0, &error);
    ASSERT_TRUE(listed) << error;
    ASSERT_EQ(listed->size(), 2u);
    // The new run's time, 5000, is later than 1234, so it comes first; runs from both schema
    // versions share one ordering.
    EXPECT_EQ((*listed)[0].id, *id);
    EXPECT_EQ((*listed)[1].id, old_id);
}

TEST_P(ResultsDatabaseTest, RefusesADatabaseOfANewerSchema) {
    db_.reset();
    {
        // The block closes this connection before the program opens the database, so nothing of it
        // can stand in the way.
        RawConnection raw(database_);
        ASSERT_TRUE(raw.ok()) << raw.error();
        QSqlQuery update(raw.db());
        // Only the number changes and the tables stay as they are, so the refusal must come from
        // the version and not from a table that fails to match.
        ASSERT_TRUE(update.exec("UPDATE schema_version SET version = 3"));
    }
    std::string error;
    EXPECT_FALSE(ResultsDatabase::Open(database_.address_text(), &error));
    // The message gives both numbers, which tells the user that the program is the older side.
    EXPECT_NE(error.find("schema version 3 is newer than this program's (2)"), std::string::npos)
        << error;
}

// For Postgres without a server the tests are still listed and show as skipped, so a run's output
// tells which driver went untested.
INSTANTIATE_TEST_SUITE_P(Drivers, ResultsDatabaseTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         kxtest::BackendName);

}  // namespace
