// kestrix-cli --json as a user runs it: the real program's document read back by the
// outside tools (Python's json.tool, python3-jsonschema against the schema in docs/) and
// compared figure by figure with the report lines of the same run, on standard output
// and in the saved result file.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "cli_process.h"
#include "support/json_checks.h"
#include "support/report_json.h"

namespace {

namespace fs = std::filesystem;
using kxtest::CliResult;
using kxtest::FileBytes;

class CliJsonTest : public kxtest::CliProcessTest {
  protected:
    // The document's text read back by Python and checked against the schema; the
    // document itself as Qt reads it.
    QJsonObject ReadDocument(const std::string& text) {
        const auto parsed = kxtest::ParsesAsJson(text);
        EXPECT_TRUE(parsed.ok) << parsed.output;
        const auto valid = kxtest::ValidatesAgainstSchema(text, KESTRIX_RESULTS_SCHEMA);
        EXPECT_TRUE(valid.ok) << valid.output;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_EQ(doc.object()["format"].toInt(), 1);
        return doc.object();
    }
    static std::vector<QJsonObject> Runs(const QJsonObject& document) {
        std::vector<QJsonObject> runs;
        for (const QJsonValue& run : document["runs"].toArray()) runs.push_back(run.toObject());
        return runs;
    }
    static std::vector<std::string> Indexes(const QJsonObject& run) {
        std::vector<std::string> indexes;
        for (const QJsonValue& t : run["cpu"]["tests"].toArray())
            indexes.push_back(std::to_string(t["index"].toInt()));
        return indexes;
    }
};

// One CPU test: the document beside the report on standard output and in the .BMF.
TEST_F(CliJsonTest, AShortRunOfOneTestGivesItsFiguresAsTheReportPrintsThem) {
    const fs::path json = home_ / "results.json", saved = home_ / "results.bmf";
    CliResult run =
        Start({"--cpu", "--tests", "7", "--short", "--json", QString::fromStdString(json.string()),
               "--save", QString::fromStdString(saved.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto runs = Runs(ReadDocument(FileBytes(json)));
    ASSERT_EQ(runs.size(), 1u);
    const QJsonObject& r = runs[0];
    EXPECT_EQ(kxtest::Joined(kxtest::ReportMismatches(r, run.out)), "");
    // The saved result file holds the same lines, each ended by CR LF.
    std::vector<std::string> file_lines;
    const std::string bytes = FileBytes(saved);
    for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        file_lines.push_back(bytes.substr(at, end - at));
    EXPECT_EQ(file_lines, run.out);
    EXPECT_EQ(kxtest::Joined(kxtest::ReportMismatches(r, file_lines)), "");
    EXPECT_EQ(Indexes(r), std::vector<std::string>{"7"});
    const QJsonObject test = r["cpu"]["tests"][0].toObject();
    EXPECT_EQ(test["name"].toString(), "modular arithmetic");
    EXPECT_EQ(test["runs"].toInt(), 1);
    EXPECT_GT(test["rate"].toDouble(), 0.0);
    EXPECT_EQ(test["reference"].toDouble(), 0.0347);
    // A short run times at least 5000 whole ticks of passes; read to the microsecond they
    // are more than that less a tick per pass (the test's passes last far more than 100 ms).
    EXPECT_GT(test["duration_s"].toDouble(), 4.95);
    EXPECT_GT(test["timer_resolution_s"].toDouble(), 0.0);
    EXPECT_LE(test["timer_resolution_s"].toDouble(), 1e-6);
    EXPECT_EQ(r["cpu"]["overall"]["tests_counted"]["all"].toInt(), 1);
    EXPECT_TRUE(r["cpu"]["sort_line"].isNull());
    EXPECT_TRUE(r["disk"].isNull());
    EXPECT_TRUE(r["video"].isNull());
    EXPECT_EQ(r["mode"]["kind"].toString(), "cpu");
    EXPECT_EQ(r["mode"]["length"].toString(), "short");
    EXPECT_TRUE(r["status"]["finished"].toBool());
    EXPECT_FALSE(r["status"]["test_aborted"].toBool());
    EXPECT_TRUE(r["messages"].toArray().isEmpty());
    EXPECT_EQ(Start({"--version"}).out.at(0), "kestrix-cli " +
                                                  r["program"]["version"].toString().toStdString() +
                                                  " (Kestrix System-Level Benchmark)");
    // The report on standard output is unchanged by --json.
    EXPECT_EQ(run.out.front(), "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)");
    EXPECT_EQ(run.out.back(), std::string(61, '*'));
}

TEST_F(CliJsonTest, ASelectionOfTestsGivesEachTestAndTheOverallLine) {
    const fs::path json = home_ / "three.json";
    CliResult run = Start({"--tests", "2,7,10", "--short", "--single", "--json",
                           QString::fromStdString(json.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto runs = Runs(ReadDocument(FileBytes(json)));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(kxtest::Joined(kxtest::ReportMismatches(runs[0], run.out)), "");
    EXPECT_EQ(Indexes(runs[0]), (std::vector<std::string>{"2", "7", "10"}));
    EXPECT_EQ(runs[0]["mode"]["threads"].toString(), "single");
    const QJsonObject counted = runs[0]["cpu"]["overall"]["tests_counted"].toObject();
    EXPECT_EQ(counted["all"].toInt(), 3);
    EXPECT_EQ(counted["integer"].toInt(), 2);
    EXPECT_EQ(counted["floating_point"].toInt(), 1);
    for (const QJsonValue& t : runs[0]["cpu"]["tests"].toArray())
        EXPECT_EQ(t["reference"].toDouble(), t["index"].toInt() == 2   ? 5411828.0
                                             : t["index"].toInt() == 7 ? 0.0347
                                                                       : 1631.1);
}

// "-": standard output is the document and nothing else; the report goes to standard
// error, between the progress captions.
TEST_F(CliJsonTest, OnStandardOutputTheDocumentIsAloneAndTheReportGoesToStandardError) {
    CliResult run = Start({"--tests", "7", "--short", "--single", "--json", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto runs = Runs(ReadDocument(run.out_bytes));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(run.out_bytes.front(), '{');
    EXPECT_EQ(run.out_bytes.back(), '\n');
    EXPECT_EQ(run.out_bytes.find("Kestrix System-Level Benchmark"), std::string::npos);
    const auto err = kxtest::SplitLines(run.err);
    EXPECT_NE(
        std::find(err.begin(), err.end(), "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)"),
        err.end());
    EXPECT_NE(std::find(err.begin(), err.end(), "Single Threaded Short Test On:"), err.end());
    EXPECT_EQ(kxtest::Joined(kxtest::ReportMismatches(runs[0], err)), "");
    // One document: Qt reads the whole of standard output as it, with nothing after it.
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray::fromStdString(run.out_bytes), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
}

// --repeat: every run in order, each as its own report printed it; the spread table
// goes with the reports when the document takes standard output.
TEST_F(CliJsonTest, RepeatedRunsAreEachInTheDocument) {
    const fs::path json = home_ / "repeat.json";
    CliResult run = Start({"--tests", "7", "--short", "--single", "--repeat", "2", "--json",
                           QString::fromStdString(json.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto runs = Runs(ReadDocument(FileBytes(json)));
    ASSERT_EQ(runs.size(), 2u);
    // Each report starts with the banner: split standard output into the two.
    std::vector<std::vector<std::string>> reports;
    for (const std::string& line : run.out) {
        if (line == "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)") reports.emplace_back();
        if (!reports.empty()) reports.back().push_back(line);
    }
    ASSERT_EQ(reports.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(kxtest::Joined(kxtest::ReportMismatches(runs[k], reports[k])), "")
            << "run " << k + 1;
    EXPECT_LE(runs[0]["started_utc"].toString(), runs[1]["started_utc"].toString());

    CliResult to_stdout =
        Start({"--tests", "7", "--short", "--single", "--repeat", "2", "--json", "-"});
    ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
    EXPECT_EQ(Runs(ReadDocument(to_stdout.out_bytes)).size(), 2u);
    EXPECT_NE(to_stdout.err.find("Spread over 2 runs:"), std::string::npos) << to_stdout.err;
    EXPECT_EQ(to_stdout.out_bytes.find("Spread over"), std::string::npos);
}

// A document whose folder cannot take it is told before the run, which does not start.
TEST_F(CliJsonTest, ADocumentThatCannotBeWrittenIsToldAndEndsWithStatusOne) {
    const fs::path json = home_ / "no" / "such" / "dir" / "results.json";
    CliResult run = Start(
        {"--tests", "7", "--short", "--single", "--json", QString::fromStdString(json.string())});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kestrix-cli: the results cannot be written as JSON to " + json.string() +
                           ": cannot create a file in " + json.parent_path().string() +
                           ": No such file or directory\n");
    EXPECT_TRUE(run.out.empty()) << "no run";
    EXPECT_FALSE(fs::exists(json.parent_path()));
}

TEST_F(CliJsonTest, JsonIsAUsageErrorWithoutAFileOrTwiceOrWithListDrives) {
    const QStringList bad[] = {{"--json"},
                               {"--json", "a.json", "--json", "b.json"},
                               {"--list-drives", "--json", "a.json"},
                               {"--json", "--short"}};
    for (const QStringList& args : bad) {
        CliResult run = Start(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(fs::exists(home_ / "a.json"));
    }
}

// The disk test on the first fixed drive: the drive's section beside its lines.
TEST_F(CliJsonTest, ADiskRunGivesEachDrivesPassesAndTotal) {
    CliResult list = Start({"--list-drives"});
    if (list.out.empty()) GTEST_SKIP() << "this machine has no fixed drive";
    const std::string root = list.out[0].substr(3, list.out[0].find("  ", 3) - 3);
    const fs::path json = home_ / "disk.json";
    CliResult run = Start({"--disk", "--short", "--drive", QString::fromStdString(root), "--json",
                           QString::fromStdString(json.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto runs = Runs(ReadDocument(FileBytes(json)));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(kxtest::Joined(kxtest::ReportMismatches(runs[0], run.out)), "");
    EXPECT_TRUE(runs[0]["cpu"].isNull());
    EXPECT_EQ(runs[0]["mode"]["kind"].toString(), "disk");
    const QJsonObject disk = runs[0]["disk"].toObject();
    EXPECT_EQ(disk["passes"].toInt(), 25);
    ASSERT_EQ(disk["drives"].toArray().size(), 1);
    const QJsonObject drive = disk["drives"][0].toObject();
    EXPECT_EQ(drive["root"].toString().toStdString(), root);
    EXPECT_TRUE(drive["cached"].isObject());
    EXPECT_TRUE(drive["uncached"].isObject());
    EXPECT_TRUE(drive["total"].isObject());
    EXPECT_TRUE(drive["error"].isNull());
    EXPECT_GT(drive["cached"]["duration_s"].toDouble(), 0.0);
    EXPECT_GE(drive["cached"]["duration_s"].toDouble() * 1000.0,
              drive["cached"]["total_ms"].toDouble());
}

}  // namespace
