// kestrix-cli and the results database as a user meets them: real CPU runs stored with
// --store into a SQLite file (the default one, in the private data folder) and into the
// PostgreSQL server the program starts for itself, then listed, shown and compared by
// further kestrix-cli processes; a database that cannot take the run; eight programs
// storing at once; texts with quotes and SQL words. Every figure is checked against the
// JSON document and the result file the same run wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "cli_process.h"
#include "history/history_fixture.h"
#include "platform/host_name.h"
#include "platform/settings_store.h"
#include "support/json_checks.h"
#include "support/read_only_folder.h"

namespace {

namespace fs = std::filesystem;
using kxtest::Backend;
using kxtest::CliResult;
using kxtest::FileBytes;
using kxtest::FreshDatabase;

const char* const kBanner = "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)";
// The shortest real run: modular arithmetic once, on one thread.
const QStringList kShortRun = {"--cpu", "--tests", "7", "--short", "--single"};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The ids "stored as run N in the results database ..." names, in order.
std::vector<std::int64_t> StoredIds(const std::string& err) {
    std::vector<std::int64_t> ids;
    const std::regex said(R"(kestrix-cli: stored as run (\d+) in the results database )");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), said); it != std::sregex_iterator();
         ++it)
        ids.push_back(std::stoll((*it)[1]));
    return ids;
}

// Each report of a run's standard output, as the bytes its result file would hold (the
// spread table of --repeat, after an empty line, is no report's).
std::vector<std::string> ReportsAsSaved(const std::vector<std::string>& out) {
    std::vector<std::string> reports;
    for (const std::string& line : out) {
        if (line.rfind("Spread over ", 0) == 0) {
            if (!reports.empty() && reports.back().ends_with("\r\n\r\n"))
                reports.back().resize(reports.back().size() - 2);
            break;
        }
        if (line == kBanner) reports.emplace_back();
        if (!reports.empty()) reports.back() += line + "\r\n";
    }
    return reports;
}

QJsonObject Json(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << text;
    return doc.object();
}

void ExpectValid(const std::string& document) {
    const auto valid = kxtest::ValidatesAgainstSchema(document, KESTRIX_RESULTS_SCHEMA);
    EXPECT_TRUE(valid.ok) << valid.output;
}

// A row of the --history table.
struct Listed {
    std::int64_t id;
    std::string time, host, mode, processors, parts, kxmmarks, dizavidur, videomarks;
};

std::vector<Listed> ListedRuns(const std::vector<std::string>& out) {
    std::vector<Listed> rows;
    EXPECT_FALSE(out.empty());
    if (out.empty()) return rows;
    EXPECT_TRUE(std::regex_match(
        out[0], std::regex(R"(ID  Time \(UTC\) +Host +Mode +Processors  Parts +KXMMarks  )"
                           R"(DizaVidur  VideoMarks)")))
        << out[0];
    const std::regex row(R"( *(\d+)  (\S+Z)  (.*?) +((?:short|long) (?:single|multi)) +(\d+))"
                         R"(  (.*?) +(\S+) +(\S+) +(\S+))");
    for (std::size_t i = 1; i < out.size(); ++i) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(out[i], m, row)) << out[i];
        if (m.empty()) continue;
        rows.push_back({std::stoll(m[1]), m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]});
    }
    return rows;
}

std::vector<std::int64_t> IdsOf(const std::vector<Listed>& rows) {
    std::vector<std::int64_t> ids;
    for (const Listed& r : rows) ids.push_back(r.id);
    return ids;
}

// The modular arithmetic test of a run's JSON document.
QJsonObject ModularTest(const QJsonObject& run) {
    return run["cpu"]["tests"][0].toObject();
}

// The change --compare prints for modular arithmetic, and the two rates beside it as
// printed.
struct PrintedChange {
    std::string first, second;
    double percent = 0;
    bool found = false;
};

PrintedChange ModularChange(const std::vector<std::string>& out) {
    const std::regex row(
        R"(cpu +7  modular arithmetic +(\S+) +(\S+) +([+-]\d+\.\d\d)%  Modulation Iterations per second)");
    PrintedChange change;
    for (const std::string& line : out) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        change = {m[1], m[2], std::stod(m[3]), true};
    }
    return change;
}

class CliHistoryTest : public kxtest::CliProcessTest {
  protected:
    fs::path DefaultFile() const { return home_ / "data" / "kestrix" / "results.sqlite"; }
    // Writes the machine description into the program's settings, as the dialog does.
    void StoreDescription(const std::vector<std::pair<const char*, std::string>>& texts) {
        platform::settings::UseDirectory((home_ / "config").string());
        for (const auto& [name, value] : texts)
            ASSERT_TRUE(platform::settings::WriteString("Configuration", name, value));
        for (const char* name : {"Video Ram Type", "Disk1 Type", "Disk2 Type"})
            ASSERT_TRUE(platform::settings::WriteNumber("Configuration", name, 0));
        platform::settings::UseDirectory("");
    }
};

class CliHistoryBothDrivers : public CliHistoryTest, public ::testing::WithParamInterface<Backend> {
  protected:
    void SetUp() override {
        CliHistoryTest::SetUp();
        database_ = std::make_unique<FreshDatabase>(GetParam());
        if (!database_->usable()) GTEST_SKIP() << database_->skip_reason();
        // SQLite: the default file, no --database; PostgreSQL: the server's address.
        if (GetParam() == Backend::Postgres)
            database_args_ = {"--database", Q(database_->address_text())};
    }
    std::unique_ptr<FreshDatabase> database_;
    QStringList database_args_;
};

// Two processes store three runs (the second with --repeat 2); the listing, the reports
// and the comparisons come back from further processes as the runs wrote them.
TEST_P(CliHistoryBothDrivers, StoredRunsAreListedShownAndCompared) {
    const fs::path a_bmf = home_ / "a.bmf", a_json = home_ / "a.json", b_bmf = home_ / "b.bmf",
                   b_json = home_ / "b.json";
    CliResult a =
        Start(kShortRun + QStringList{"--store", "--save", Q(a_bmf), "--json", Q(a_json)} +
              database_args_);
    ASSERT_EQ(a.status, 0) << a.err;
    CliResult b =
        Start(kShortRun +
              QStringList{"--store", "--repeat", "2", "--save", Q(b_bmf), "--json", Q(b_json)} +
              database_args_);
    ASSERT_EQ(b.status, 0) << b.err;
    const auto a_ids = StoredIds(a.err), b_ids = StoredIds(b.err);
    ASSERT_EQ(a_ids.size(), 1u) << a.err;
    ASSERT_EQ(b_ids.size(), 2u) << b.err;
    const std::int64_t first = a_ids[0], middle = b_ids[0], last = b_ids[1];
    EXPECT_LT(first, middle);
    EXPECT_LT(middle, last);
    if (GetParam() == Backend::Sqlite) {
        EXPECT_TRUE(fs::is_regular_file(DefaultFile()));
        EXPECT_NE(a.err.find("in the results database " + DefaultFile().string() + "\n"),
                  std::string::npos)
            << a.err;
    }
    const QJsonObject a_run = Json(FileBytes(a_json))["runs"][0].toObject();
    const QJsonArray b_runs = Json(FileBytes(b_json))["runs"].toArray();
    ASSERT_EQ(b_runs.size(), 2);

    // The listing: newest first, each run as its document tells it.
    CliResult listed = Start(QStringList{"--history"} + database_args_);
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto rows = ListedRuns(listed.out);
    ASSERT_EQ(IdsOf(rows), (std::vector<std::int64_t>{last, middle, first}));
    const QJsonObject by_row[] = {b_runs[1].toObject(), b_runs[0].toObject(), a_run};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].time, by_row[i]["started_utc"].toString().toStdString());
        EXPECT_EQ(rows[i].host, platform::HostName());
        EXPECT_EQ(rows[i].mode, "short single");
        EXPECT_EQ(rows[i].processors, std::to_string(by_row[i]["processors"]["count"].toInt()));
        EXPECT_EQ(rows[i].parts, "cpu 1/11");
        EXPECT_EQ(rows[i].kxmmarks,
                  std::to_string(by_row[i]["cpu"]["overall"]["kxmmarks"].toInt()));
        EXPECT_EQ(rows[i].dizavidur, "-");
        EXPECT_EQ(rows[i].videomarks, "-");
    }
    EXPECT_EQ(
        IdsOf(ListedRuns(Start(QStringList{"--history", "--limit", "2"} + database_args_).out)),
        (std::vector<std::int64_t>{last, middle}));
    EXPECT_EQ(IdsOf(ListedRuns(Start(QStringList{"--history", "--host", Q(platform::HostName())} +
                                     database_args_)
                                   .out)),
              (std::vector<std::int64_t>{last, middle, first}));
    CliResult other_host =
        Start(QStringList{"--history", "--host", "no-such-host"} + database_args_);
    EXPECT_EQ(other_host.status, 0);
    EXPECT_EQ(other_host.out.size(), 1u);  // the heading alone
    EXPECT_NE(other_host.err.find("holds no run of host no-such-host"), std::string::npos)
        << other_host.err;
    CliResult listed_json = Start(QStringList{"--history", "--json", "-"} + database_args_);
    ASSERT_EQ(listed_json.status, 0) << listed_json.err;
    ExpectValid(listed_json.out_bytes);
    const QJsonArray listed_runs = Json(listed_json.out_bytes)["runs"].toArray();
    ASSERT_EQ(listed_runs.size(), 3);
    EXPECT_EQ(listed_runs[2]["id"].toInteger(), first);
    EXPECT_EQ(listed_runs[2]["kxmmarks"].toDouble(),
              a_run["cpu"]["overall"]["kxmmarks"].toDouble());
    EXPECT_NE(listed_json.err.find("ID  Time (UTC)"),
              std::string::npos);  // the table went to standard error

    // Each report exactly as it was shown: the result file's bytes.
    CliResult shown_first = Start(QStringList{"--show", QString::number(first)} + database_args_);
    ASSERT_EQ(shown_first.status, 0) << shown_first.err;
    EXPECT_EQ(shown_first.out_bytes, FileBytes(a_bmf));
    CliResult shown_last = Start(QStringList{"--show", QString::number(last)} + database_args_);
    EXPECT_EQ(shown_last.out_bytes, FileBytes(b_bmf));
    const auto b_reports = ReportsAsSaved(b.out);
    ASSERT_EQ(b_reports.size(), 2u);
    EXPECT_EQ(Start(QStringList{"--show", QString::number(middle)} + database_args_).out_bytes,
              b_reports[0]);
    EXPECT_EQ(b_reports[1], FileBytes(b_bmf));
    // As JSON: the stored figures are the run's own, to the last bit.
    const fs::path shown_json = home_ / "shown.json";
    CliResult shown_doc = Start(
        QStringList{"--show", QString::number(first), "--json", Q(shown_json)} + database_args_);
    ASSERT_EQ(shown_doc.status, 0) << shown_doc.err;
    EXPECT_EQ(shown_doc.out_bytes, FileBytes(a_bmf));
    ExpectValid(FileBytes(shown_json));
    const QJsonObject stored = Json(FileBytes(shown_json))["run"].toObject();
    EXPECT_EQ(stored["report"].toString().toStdString(), FileBytes(a_bmf));
    EXPECT_EQ(stored["tests"][0]["rate"].toDouble(), ModularTest(a_run)["rate"].toDouble());
    EXPECT_EQ(stored["tests"][0]["score"].toDouble(), ModularTest(a_run)["score"].toDouble());
    EXPECT_EQ(stored["tests"][0]["unit"].toString(), "Modulation Iterations per second");
    EXPECT_EQ(stored["machine"], a_run["machine"]);
    CliResult shown_stdout =
        Start(QStringList{"--show", QString::number(first), "--json", "-"} + database_args_);
    ASSERT_EQ(shown_stdout.status, 0) << shown_stdout.err;
    EXPECT_EQ(Json(shown_stdout.out_bytes)["run"].toObject()["id"].toInteger(), first);
    EXPECT_NE(shown_stdout.err.find(kBanner),
              std::string::npos);  // the report went to standard error

    // The comparison's change is the one the two documents' rates give.
    const double rate1 = ModularTest(a_run)["rate"].toDouble(),
                 rate2 = ModularTest(b_runs[1].toObject())["rate"].toDouble();
    const double expected = (rate2 - rate1) / rate1 * 100.0;
    CliResult compared = Start(
        QStringList{"--compare", QString::number(first), QString::number(last)} + database_args_);
    ASSERT_EQ(compared.status, 0) << compared.err;
    const PrintedChange change = ModularChange(compared.out);
    ASSERT_TRUE(change.found) << compared.out_bytes;
    EXPECT_NEAR(change.percent, expected, 0.005 + 1e-9) << compared.out_bytes;
    // The rates as each run's report printed them.
    EXPECT_EQ(change.first, ModularTest(a_run)["rate_text"].toString().toStdString());
    EXPECT_EQ(change.second,
              ModularTest(b_runs[1].toObject())["rate_text"].toString().toStdString());
    EXPECT_EQ(compared.out.at(0).rfind("Run " + std::to_string(first) + ": ", 0), 0u)
        << compared.out_bytes;
    EXPECT_EQ(compared.out.at(1).rfind("Run " + std::to_string(last) + ": ", 0), 0u)
        << compared.out_bytes;
    // Without the second id: the newest run of this host, which is the last one.
    CliResult against_newest =
        Start(QStringList{"--compare", QString::number(first)} + database_args_);
    ASSERT_EQ(against_newest.status, 0) << against_newest.err;
    EXPECT_EQ(against_newest.out, compared.out);
    CliResult compared_json = Start(
        QStringList{"--compare", QString::number(first), QString::number(last), "--json", "-"} +
        database_args_);
    ASSERT_EQ(compared_json.status, 0) << compared_json.err;
    ExpectValid(compared_json.out_bytes);
    const QJsonObject comparison = Json(compared_json.out_bytes);
    EXPECT_EQ(comparison["first"]["id"].toInteger(), first);
    EXPECT_EQ(comparison["second"]["id"].toInteger(), last);
    const QJsonObject row = comparison["tests"][0].toObject();
    EXPECT_EQ(row["first_rate"].toDouble(), rate1);
    EXPECT_EQ(row["second_rate"].toDouble(), rate2);
    EXPECT_NEAR(row["change_percent"].toDouble(), expected, 1e-9 * std::fabs(expected) + 1e-12);
    EXPECT_EQ(comparison["overall"][0]["name"].toString(), "KXMMarks");
    EXPECT_TRUE(comparison["overall"][0]["compared"].toBool());
    EXPECT_TRUE(comparison["tests"][0]["only_in"].isNull());
    EXPECT_EQ(comparison["first"]["parts"]["cpu_tests"].toInt(), 1);
    for (const std::string& line : compared.out)
        EXPECT_EQ(line.find("not compared"), std::string::npos) << line;

    // A run of other tests: each test that only one of the runs ran is marked, and the
    // overall figures are given without a change, with the line that says why.
    CliResult other_tests = Start(QStringList{"--cpu", "--tests", "4,7", "--short", "--single",
                                              "--store", "--json", Q(home_ / "c.json")} +
                                  database_args_);
    ASSERT_EQ(other_tests.status, 0) << other_tests.err;
    const auto c_ids = StoredIds(other_tests.err);
    ASSERT_EQ(c_ids.size(), 1u) << other_tests.err;
    const QJsonObject c_run = Json(FileBytes(home_ / "c.json"))["runs"][0].toObject();
    CliResult apart =
        Start(QStringList{"--compare", QString::number(first), QString::number(c_ids[0])} +
              database_args_);
    ASSERT_EQ(apart.status, 0) << apart.err;
    const std::string c_head = "Run " + std::to_string(c_ids[0]);
    const std::regex integration(R"(cpu +4  integration +- +(\S+) +only )" + c_head +
                                 R"(  Integrations per second)");
    const std::regex kxmmarks(R"(overall +KXMMarks +\d+ +\d+  not compared)");
    const std::string why = "KXMMarks, RidavovIdar and VERArar not compared: run " +
                            std::to_string(first) + " ran 1 of 11 CPU tests, run " +
                            std::to_string(c_ids[0]) + " ran 2.";
    bool integration_found = false, kxmmarks_found = false;
    for (const std::string& line : apart.out) {
        std::smatch m;
        if (std::regex_match(line, m, integration)) {
            integration_found = true;
            EXPECT_EQ(m[1], c_run["cpu"]["tests"][0]["rate_text"].toString().toStdString());
        }
        kxmmarks_found = kxmmarks_found || std::regex_match(line, kxmmarks);
    }
    EXPECT_TRUE(integration_found) << apart.out_bytes;
    EXPECT_TRUE(kxmmarks_found) << apart.out_bytes;
    EXPECT_EQ(apart.out.back(), why) << apart.out_bytes;
    CliResult apart_json = Start(
        QStringList{"--compare", QString::number(first), QString::number(c_ids[0]), "--json", "-"} +
        database_args_);
    ASSERT_EQ(apart_json.status, 0) << apart_json.err;
    ExpectValid(apart_json.out_bytes);
    const QJsonObject apart_doc = Json(apart_json.out_bytes);
    EXPECT_EQ(apart_doc["tests"][1]["index"].toInt(), 4);
    EXPECT_EQ(apart_doc["tests"][1]["only_in"].toString(), "second");
    EXPECT_FALSE(apart_doc["overall"][0]["compared"].toBool());
    EXPECT_TRUE(apart_doc["overall"][0]["change_percent"].isNull());
    EXPECT_EQ(apart_doc["second"]["parts"]["cpu_tests"].toInt(), 2);
    EXPECT_EQ(ListedRuns(Start(QStringList{"--history", "--limit", "1"} + database_args_).out)
                  .at(0)
                  .parts,
              "cpu 2/11");

    // A run the database does not hold.
    CliResult missing = Start(QStringList{"--show", "999999"} + database_args_);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out_bytes.empty());
    EXPECT_NE(missing.err.find("holds no run 999999"), std::string::npos) << missing.err;
    CliResult no_other =
        Start(QStringList{"--compare", QString::number(first), "--host", "no-such-host"} +
              database_args_);
    EXPECT_EQ(no_other.status, 1);
    EXPECT_NE(no_other.err.find("holds no run of host no-such-host"), std::string::npos)
        << no_other.err;
}

// Eight programs storing their runs at once into a database none of them has opened
// before: every run is there, under an id of its own, with its own report.
TEST_P(CliHistoryBothDrivers, EightProgramsStoringAtOnceLoseNoRunAndRepeatNoId) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int k = 0; k < 8; ++k)
        processes.push_back(Launch(kShortRun + QStringList{"--store"} + database_args_));
    std::map<std::int64_t, std::string> report_of;  // id -> the report its program printed
    for (auto& process : processes) {
        CliResult run = Finish(std::move(process));
        EXPECT_EQ(run.status, 0) << run.err;
        const auto ids = StoredIds(run.err);
        ASSERT_EQ(ids.size(), 1u) << run.err;
        const auto reports = ReportsAsSaved(run.out);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(report_of.emplace(ids[0], reports[0]).second)
            << "id " << ids[0] << " given twice";
    }
    ASSERT_EQ(report_of.size(), 8u);
    CliResult listed = Start(QStringList{"--history", "--json", "-"} + database_args_);
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::set<std::int64_t> listed_ids;
    for (const QJsonValue& run : Json(listed.out_bytes)["runs"].toArray())
        listed_ids.insert(run["id"].toInteger());
    std::set<std::int64_t> stored_ids;
    for (const auto& [id, report] : report_of) stored_ids.insert(id);
    EXPECT_EQ(listed_ids, stored_ids);
    for (const auto& [id, report] : report_of)
        EXPECT_EQ(Start(QStringList{"--show", QString::number(id)} + database_args_).out_bytes,
                  report)
            << "run " << id;
}

// Texts the program does not control, with quotes and SQL words: the description the
// settings hold and, where the machine lets a test name it, the host itself.
TEST_P(CliHistoryBothDrivers, QuotesAndSqlWordsComeBackAsTheyWent) {
    const std::string manufacturer = "Bobby'); DROP TABLE runs;--";
    const std::string model = "\"Roadrunner\" \\ 'P90' OR 1=1";
    const std::string os = "SELECT * FROM run_tests; -- \"x\"";
    StoreDescription({{"Manufacturer", manufacturer},
                      {"Make", model},
                      {"Video Adapter", ""},
                      {"Processor Speed", "90"},
                      {"Memory Size", "16"},
                      {"Physical Disk1", ""},
                      {"Physical Disk2", ""},
                      {"Video Ram", ""},
                      {"OS Info", os},
                      {"CPU Cache Size", "256"}});
    // A host of its own in a UTS namespace, where this process may make one (root).
    const std::string quoted_host = "o'brien\"; DROP TABLE run_tests;--";
    const pid_t probe = ::fork();
    if (probe == 0) ::_exit(::unshare(CLONE_NEWUTS) == 0 ? 0 : 1);
    int probe_status = 0;
    ::waitpid(probe, &probe_status, 0);
    const bool own_host = WIFEXITED(probe_status) && WEXITSTATUS(probe_status) == 0;
    const std::string host = own_host ? quoted_host : platform::HostName();
    std::function<void()> in_child;
    if (own_host)
        in_child = [quoted_host] {
            if (::unshare(CLONE_NEWUTS) != 0 ||
                ::sethostname(quoted_host.data(), quoted_host.size()) != 0)
                ::_exit(97);
        };
    const fs::path saved = home_ / "q.bmf";
    CliResult run = Finish(
        Launch(kShortRun + QStringList{"--store", "--save", Q(saved)} + database_args_, in_child));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto ids = StoredIds(run.err);
    ASSERT_EQ(ids.size(), 1u) << run.err;
    ASSERT_NE(std::find(run.out.begin(), run.out.end(),
                        "Computer Manufacturer: " + manufacturer + "; Model: " + model),
              run.out.end());

    CliResult listed = Start(QStringList{"--history", "--host", Q(host)} + database_args_);
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto rows = ListedRuns(listed.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, ids[0]);
    EXPECT_EQ(rows[0].host, host);
    CliResult shown =
        Start(QStringList{"--show", QString::number(ids[0]), "--json", "-"} + database_args_);
    ASSERT_EQ(shown.status, 0) << shown.err;
    const QJsonObject stored = Json(shown.out_bytes)["run"].toObject();
    EXPECT_EQ(stored["host"].toString().toStdString(), host);
    EXPECT_EQ(stored["machine"]["manufacturer"].toString().toStdString(), manufacturer);
    EXPECT_EQ(stored["machine"]["model"].toString().toStdString(), model);
    EXPECT_EQ(stored["machine"]["os"].toString().toStdString(), os);
    EXPECT_EQ(stored["report"].toString().toStdString(), FileBytes(saved));
    // The newest run of that host, named by the same text: the run itself, which is said.
    CliResult compared = Start(
        QStringList{"--compare", QString::number(ids[0]), "--host", Q(host)} + database_args_);
    ASSERT_EQ(compared.status, 0) << compared.err;
    const PrintedChange change = ModularChange(compared.out);
    ASSERT_TRUE(change.found) << compared.out_bytes;
    EXPECT_EQ(change.percent, 0.0);
    EXPECT_NE(compared.err.find("run " + std::to_string(ids[0]) + " is the newest run of host " +
                                host + ", so it is compared with itself"),
              std::string::npos)
        << compared.err;
    // Nothing was dropped: both tables still answer.
    EXPECT_EQ(IdsOf(ListedRuns(Start(QStringList{"--history"} + database_args_).out)),
              std::vector<std::int64_t>{ids[0]});
    if (!own_host)
        GTEST_SKIP() << "the host's own name was kept: this process may not make a UTS namespace";
}

INSTANTIATE_TEST_SUITE_P(Drivers, CliHistoryBothDrivers,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         kxtest::BackendName);

// A database that cannot take the run costs no run: the report is printed and saved as
// asked, the reason is told, and the exit status is 1.
TEST_F(CliHistoryTest, ADatabaseThatCannotTakeTheRunCostsNoRun) {
    FreshDatabase read_only_sqlite(Backend::Sqlite), damaged(Backend::Sqlite),
        read_only_server(Backend::Postgres);
    const fs::path no_server = home_ / "no-server";
    fs::create_directories(no_server);
    std::ofstream(damaged.address_text(), std::ios::binary) << std::string(8192, '\x55');
    // The databases made (their schema current) before they are made read-only.
    ASSERT_TRUE(read_only_sqlite.Open());
    kxtest::ReadOnlyFolder read_only(read_only_sqlite.folder());
    if (!read_only.ok()) GTEST_SKIP() << read_only.reason();
    struct Case {
        std::string what, address, said;
    };
    std::vector<Case> cases = {
        {"a read-only SQLite file", read_only_sqlite.address_text(),
         "is read-only (storing the run)"},
        {"a damaged SQLite file", damaged.address_text(), "is damaged or is not a database"},
        {"a server that is not there", "host=" + no_server.string() + " dbname=kestrix",
         "cannot be reached"},
    };
    if (read_only_server.usable()) {
        ASSERT_EQ(Start({"--history", "--database", Q(read_only_server.address_text())}).status, 0);
        ASSERT_EQ(kxtest::PostgresEnvironment::server()->Psql(
                      "postgres", "ALTER DATABASE " + read_only_server.database() +
                                      " SET default_transaction_read_only = on"),
                  0);
        cases.push_back({"a read-only server database", read_only_server.address_text(),
                         "is read-only (storing the run)"});
    }
    for (const Case& c : cases) {
        const fs::path saved = home_ / "kept.bmf", json = home_ / "kept.json";
        fs::remove(saved);
        fs::remove(json);
        CliResult run = Start(kShortRun + QStringList{"--store", "--database", Q(c.address),
                                                      "--save", Q(saved), "--json", Q(json)});
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("kestrix-cli: the run was not stored\n"), std::string::npos)
            << c.what << ": " << run.err;
        EXPECT_TRUE(StoredIds(run.err).empty()) << c.what;
        // The run itself went as usual and was saved and written.
        ASSERT_FALSE(run.out.empty()) << c.what;
        EXPECT_EQ(run.out.front(), kBanner) << c.what;
        EXPECT_EQ(run.out.back(), std::string(61, '*')) << c.what;
        EXPECT_EQ(FileBytes(saved), ReportsAsSaved(run.out).at(0)) << c.what;
        EXPECT_EQ(Json(FileBytes(json))["runs"].toArray().size(), 1) << c.what;
    }
    // The read-only databases are still read; the others are told as they are.
    EXPECT_EQ(Start({"--history", "--database", Q(read_only_sqlite.address_text())}).status, 0);
    CliResult listed_damaged = Start({"--history", "--database", Q(damaged.address_text())});
    EXPECT_EQ(listed_damaged.status, 1);
    EXPECT_TRUE(listed_damaged.out.empty());
    EXPECT_NE(listed_damaged.err.find("is damaged or is not a database"), std::string::npos)
        << listed_damaged.err;
    if (!read_only_server.usable())
        GTEST_SKIP() << "no read-only server database: " << read_only_server.skip_reason();
}

// The standard output of a process on a terminal of the test's own (a pseudo-terminal
// in raw mode, so the bytes come as written), while the process runs.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) return;
        ::cfmakeraw(&raw);
        ok_ = ::tcsetattr(slave_, TCSANOW, &raw) == 0;
    }
    ~PseudoTerminal() {
        CloseSlave();
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return ok_; }
    // Runs in the child: its standard output becomes the terminal.
    std::function<void()> AsStandardOutput() const {
        const int slave = slave_;
        return [slave] {
            if (::dup2(slave, 1) != 1) ::_exit(96);
        };
    }
    // After the child started: reads until the last writer closes the terminal.
    void Read() {
        CloseSlave();
        reader_ = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0)
                    text_.append(buffer, static_cast<std::size_t>(n));
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;  // EIO: no writer is left
            }
        });
    }
    std::string Text() {
        if (reader_.joinable()) reader_.join();
        return text_;
    }

  private:
    void CloseSlave() {
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }
    int master_ = -1, slave_ = -1;
    bool ok_ = false;
    std::thread reader_;
    std::string text_;
};

// --show gives a pipe the report's bytes, and a terminal the same report with its control
// bytes escaped: a description another machine stored must not retitle or clear the
// user's terminal.
TEST_F(CliHistoryTest, ShowEscapesControlBytesOnATerminal) {
    const std::string manufacturer = "\x1b]0;TITLE\x07\x1b[2J";
    StoreDescription({{"Manufacturer", manufacturer},
                      {"Make", "P90"},
                      {"Video Adapter", ""},
                      {"Processor Speed", "90"},
                      {"Memory Size", "16"},
                      {"Physical Disk1", ""},
                      {"Physical Disk2", ""},
                      {"Video Ram", ""},
                      {"OS Info", "Linux"},
                      {"CPU Cache Size", "256"}});
    const fs::path saved = home_ / "escape.bmf";
    CliResult run = Start(kShortRun + QStringList{"--store", "--save", Q(saved)});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto ids = StoredIds(run.err);
    ASSERT_EQ(ids.size(), 1u) << run.err;
    const std::string report = FileBytes(saved);
    ASSERT_NE(report.find("Computer Manufacturer: " + manufacturer + "; Model: P90\r\n"),
              std::string::npos)
        << report;

    CliResult piped = Start({"--show", QString::number(ids[0])});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out_bytes, report);

    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok()) << "no pseudo-terminal: " << std::strerror(errno);
    auto process = Launch({"--show", QString::number(ids[0])}, terminal.AsStandardOutput());
    terminal.Read();
    CliResult shown = Finish(std::move(process));
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::string want = report;
    want.replace(want.find(manufacturer), manufacturer.size(), "\\x1B]0;TITLE\\x07\\x1B[2J");
    EXPECT_EQ(terminal.Text(), want);
    EXPECT_TRUE(shown.out_bytes.empty());
}

// --store without --database uses the address in the settings; --database wins over it.
TEST_F(CliHistoryTest, TheAddressInTheSettingsIsUsedUnlessTheOptionNamesAnother) {
    const fs::path configured = home_ / "configured" / "results.sqlite",
                   named = home_ / "named.sqlite";
    platform::settings::UseDirectory((home_ / "config").string());
    ASSERT_TRUE(platform::settings::WriteString("", "Results Database", configured.string()));
    platform::settings::UseDirectory("");
    CliResult run = Start(kShortRun + QStringList{"--store"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("stored as run 1 in the results database " + configured.string() + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(DefaultFile()));
    EXPECT_EQ(IdsOf(ListedRuns(Start({"--history"}).out)), std::vector<std::int64_t>{1});
    CliResult other = Start({"--history", "--database", Q(named)});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("no such results database: " + named.string()), std::string::npos)
        << other.err;

    // An address in the settings that cannot be used is told when the database is used.
    platform::settings::UseDirectory((home_ / "config").string());
    ASSERT_TRUE(platform::settings::WriteString("", "Results Database",
                                                "postgresql://me:secret@db.example.org/kestrix"));
    platform::settings::UseDirectory("");
    CliResult refused = Start({"--history"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the results database named in the settings cannot be used"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("secret"), std::string::npos) << refused.err;
}

// The listings run no test, and nonsense beside them is a usage error before anything
// is opened.
TEST_F(CliHistoryTest, ListingsRunNoTestAndTakeNoRunOptions) {
    const QStringList bad[] = {
        {"--history", "--cpu"},
        {"--show", "1", "--store"},
        {"--compare", "1", "--tests", "7"},
        {"--history", "--show", "1"},
        {"--limit", "3"},
        {"--database", Q(home_ / "x.sqlite")},
        {"--history", "--database", "postgresql://me:secret@localhost/kestrix"},
    };
    for (const QStringList& args : bad) {
        CliResult run = Start(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.empty()) << args.join(' ').toStdString();
        EXPECT_NE(run.err.find("\nTry 'kestrix-cli --help' for more information.\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Performing"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(home_ / "x.sqlite"));
    EXPECT_FALSE(fs::exists(DefaultFile()));
    // A listing of an empty database: no test ran, nothing but the heading.
    FreshDatabase fresh(Backend::Sqlite);
    ASSERT_TRUE(fresh.Open());
    CliResult empty = Start({"--history", "--database", Q(fresh.address_text())});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out.size(), 1u);
    EXPECT_EQ(empty.err.find("Performing"), std::string::npos) << empty.err;
    EXPECT_EQ(empty.err.find("Detected"), std::string::npos) << empty.err;
}

// The listings read a database that is there: a SQLite file that is not (a mistyped
// path, or the default before any run was stored) is told, and nothing is made, neither
// the file nor a folder on its way.
TEST_F(CliHistoryTest, ListingsOfADatabaseThatIsNotThereMakeNothing) {
    const fs::path typo = home_ / "typo" / "deeper" / "results.sqlite";
    const fs::path json = home_ / "listing.json";
    struct Case {
        QStringList args;
        fs::path file;
    };
    const Case cases[] = {
        {{"--history", "--database", Q(typo)}, typo},
        {{"--history", "--json", Q(json), "--database", Q(typo)}, typo},
        {{"--show", "1", "--database", Q(typo)}, typo},
        {{"--compare", "1", "2", "--database", Q(typo)}, typo},
        {{"--compare", "1"}, DefaultFile()},
        {{"--history"}, DefaultFile()},
    };
    for (const Case& c : cases) {
        const std::string what = c.args.join(' ').toStdString();
        CliResult run = Start(c.args);
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_TRUE(run.out.empty()) << what;
        EXPECT_NE(run.err.find("kestrix-cli: no such results database: " + c.file.string() + "\n"),
                  std::string::npos)
            << what << ": " << run.err;
        EXPECT_FALSE(fs::exists(home_ / "typo")) << what;
        EXPECT_FALSE(fs::exists(home_ / "data")) << what;
        EXPECT_FALSE(fs::exists(json)) << what;
    }
    // Storing makes it; the listing then reads it.
    ASSERT_EQ(Start(kShortRun + QStringList{"--store", "--database", Q(typo)}).status, 0);
    CliResult listed = Start({"--history", "--database", Q(typo)});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(ListedRuns(listed.out).size(), 1u);
}

}  // namespace
