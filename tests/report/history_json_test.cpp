// The JSON documents of the results database's listings, made from the rows of a
// hand-made run: each field where the format puts it, figures a run lacks (or that are
// not numbers) as null, the report's text, and every document valid against the schema,
// which refuses documents the format does not allow.
#include "main/report/history_json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "main/engine/result_file.h"
#include "main/report/stored_run_rows.h"
#include "report/sample_results.h"
#include "support/json_checks.h"

namespace {

// A parse error is reported without stopping the test. The returned object is then empty, so the
// lookups that follow yield undefined values and fail their own checks instead of crashing.
QJsonObject Parse(const std::string& document) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(document), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// A value that is not a string gives an empty string here, so a field that must be null is checked
// with isNull() rather than through this helper.
std::string S(const QJsonValue& v) {
    return v.toString().toStdString();
}

// The three strings are the report's lines, the middle one blank; the stored report is later
// checked against them. The id is set by hand so that tests can tell apart runs that are otherwise
// identical.
history::StoredRun Stored(std::int64_t id) {
    history::StoredRun run = kx::StoredRunOf(
        kxtest::FullRun(),
        kx::ResultFileContents({"Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)", "", "x"}));
    run.id = id;
    return run;
}

// The document is printed after the validator's output, so a failure shows the text that was
// refused.
void ExpectValid(const std::string& document) {
    const auto valid = kxtest::ValidatesAgainstSchema(document, KESTRIX_RESULTS_SCHEMA);
    EXPECT_TRUE(valid.ok) << valid.output << document;
}

TEST(HistoryJson, TheListingGivesEachRunsSummary) {
    const std::vector<history::RunSummary> runs = {kx::SummaryOf(Stored(7)),
                                                   kx::SummaryOf(Stored(3))};
    const std::string text = kx::HistoryJson("/srv/results.sqlite", "bench-7", 2, runs);
    ExpectValid(text);
    const QJsonObject doc = Parse(text);
    EXPECT_EQ(doc["format"].toInt(), 1);
    EXPECT_EQ(S(doc["document"]), "history");
    EXPECT_EQ(S(doc["database"]), "/srv/results.sqlite");
    EXPECT_EQ(S(doc["host"]), "bench-7");
    EXPECT_EQ(doc["limit"].toInt(), 2);
    const QJsonArray list = doc["runs"].toArray();
    ASSERT_EQ(list.size(), 2);
    const QJsonObject r = list[0].toObject();
    EXPECT_EQ(r["id"].toInt(), 7);
    EXPECT_EQ(list[1]["id"].toInt(), 3);
    EXPECT_EQ(S(r["started_utc"]), "2026-12-22T12:01:30Z");
    // Milliseconds since 1970 exceed 32 bits, so this is read with toInteger(); toInt() would
    // return its default of 0. The value is the same instant as the started_utc text above.
    EXPECT_EQ(r["utc_ms"].toInteger(), 1797940890000);
    EXPECT_EQ(S(r["host"]), "bench-7");
    EXPECT_EQ(S(r["program_version"]), "1.0 beta 3");
    EXPECT_EQ(S(r["length"]), "long");
    EXPECT_EQ(S(r["threads"]), "multi");
    EXPECT_EQ(r["processors"]["count"].toInt(), 2);
    EXPECT_EQ(S(r["processors"]["text"]), "2 Pentiums");
    EXPECT_EQ(r["kxmmarks"].toDouble(), 107.0);
    EXPECT_EQ(r["videomarks"].toDouble(), 200.0);
    // What the run holds, and its disk total: the drive that was measured.
    EXPECT_EQ(r["parts"]["cpu_tests"].toInt(),
              static_cast<int>(kxtest::FullRun().cpu->tests.size()));
    // Both drives are counted although only one was measured, so this count can exceed the number
    // of drives behind the disk total checked below.
    EXPECT_EQ(r["parts"]["drives"].toInt(), 2);
    EXPECT_EQ(r["parts"]["video_tests"].toInt(),
              static_cast<int>(kxtest::FullRun().video->tests.size()));
    EXPECT_EQ(r["dizavidur"].toDouble(), 6074.0);

    // Every host, no limit, no run.
    const std::string empty = kx::HistoryJson("x", "", 0, {});
    // A limit of 0 is passed in but must be written as null, since the schema refuses 0 as a
    // limit. The list of runs stays an array when there is nothing to list.
    ExpectValid(empty);
    const QJsonObject none = Parse(empty);
    EXPECT_TRUE(none["host"].isNull());
    EXPECT_TRUE(none["limit"].isNull());
    EXPECT_TRUE(none["runs"].toArray().isEmpty());
}

TEST(HistoryJson, AStoredRunGivesItsMachineTestsMessagesAndReport) {
    const history::StoredRun stored = Stored(5);
    const std::string text = kx::StoredRunJson("db", stored);
    ExpectValid(text);
    const QJsonObject doc = Parse(text);
    EXPECT_EQ(S(doc["document"]), "stored_run");
    const QJsonObject run = doc["run"].toObject();
    EXPECT_EQ(run["id"].toInt(), 5);
    EXPECT_EQ(S(run["machine"]["manufacturer"]), "Micron");
    EXPECT_EQ(S(run["machine"]["video_memory_kind"]), "VRAM");
    EXPECT_EQ(S(run["machine"]["disks"][1]["interface"]), "EIDE/ATA-2");
    EXPECT_EQ(run["kxmmarks"].toDouble(), 107.0);
    EXPECT_EQ(run["ridavovidar"].toDouble(), 106.0);
    EXPECT_EQ(run["verarar"].toDouble(), 108.0);
    // Each of the three report lines ends in CRLF, the last one too, so the blank line shows up as
    // two CRLF pairs in a row.
    EXPECT_EQ(S(run["report"]), "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)\r\n\r\nx\r\n");
    const QJsonArray tests = run["tests"].toArray();
    // The tests follow one another by kind: a CPU test is at position 1, the two drives are at 2
    // and 3, and a video test is at 4. The checks below rely on these positions.
    ASSERT_EQ(tests.size(), 6);
    EXPECT_EQ(S(tests[1]["kind"]), "cpu");
    EXPECT_EQ(tests[1]["index"].toInt(), 3);
    EXPECT_EQ(tests[1]["rate"].toDouble(), 1500.75);
    EXPECT_EQ(tests[1]["runs"].toInt(), 10);
    // The cached figure belongs to drives; a CPU test still has the field, but as null.
    EXPECT_TRUE(tests[1]["cached"].isNull());
    EXPECT_EQ(S(tests[2]["kind"]), "disk");
    EXPECT_EQ(tests[2]["cached"].toDouble(), 412.3456);
    EXPECT_EQ(tests[2]["uncached"].toDouble(), 3.125);
    // The drive that could not be measured: its rate and score are no numbers.
    EXPECT_TRUE(tests[3]["rate"].isNull());
    EXPECT_TRUE(tests[3]["score"].isNull());
    EXPECT_TRUE(tests[3]["uncached"].isNull());
    EXPECT_EQ(S(tests[4]["kind"]), "video");
    EXPECT_EQ(tests[4]["duration_ms"].toDouble(), 2500.0);
    const QJsonArray messages = run["messages"].toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(S(messages[1]["caption"]), "Memory Exception");
    EXPECT_EQ(S(messages[1]["text"]), "Arrays ran out\n1001 arrays were sorted within 60 ms");

    // A run without CPU and video figures.
    history::StoredRun bare;
    // Only the id is set. The document must still be valid, with the overall figures present as
    // null rather than as zeros, which would read as measured results.
    bare.id = 1;
    const QJsonObject none = Parse(kx::StoredRunJson("db", bare))["run"].toObject();
    ExpectValid(kx::StoredRunJson("db", bare));
    EXPECT_TRUE(none["kxmmarks"].isNull());
    EXPECT_TRUE(none["verarar"].isNull());
    EXPECT_TRUE(none["videomarks"].isNull());
}

TEST(HistoryJson, AComparisonGivesBothRunsEachTestAndTheOverallFigures) {
    const history::StoredRun first = Stored(2);
    history::StoredRun second = Stored(9);
    // Both runs start out identical, so these two edits are the only differences. The rate goes
    // from 75.25 to 150.5 and the index from 107 to 214, and each must come out as a change of 100
    // percent.
    second.tests[0].rate = 150.5;  // numeric sort: twice the rate
    second.overall_index = 214.0;
    const auto tests = history::CompareTests(first.tests, second.tests);
    const auto overall = history::CompareOverallFigures(first, second);
    // The changes are worked out by the two comparison calls above; this call receives them
    // together with the runs, whose own figures go into "first" and "second".
    const std::string text = kx::ComparisonJson("db", first, second, tests, overall);
    ExpectValid(text);
    const QJsonObject doc = Parse(text);
    EXPECT_EQ(S(doc["document"]), "comparison");
    EXPECT_EQ(doc["first"]["id"].toInt(), 2);
    EXPECT_EQ(doc["second"]["id"].toInt(), 9);
    EXPECT_EQ(doc["second"]["kxmmarks"].toDouble(), 214.0);
    const QJsonArray rows = doc["tests"].toArray();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(S(rows[0]["name"]), "numeric sort");
    EXPECT_EQ(S(rows[0]["unit"]), "Sorts/Hashes per second");
    EXPECT_EQ(rows[0]["first_rate"].toDouble(), 75.25);
    EXPECT_EQ(rows[0]["second_rate"].toDouble(), 150.5);
    EXPECT_EQ(rows[0]["change_percent"].toDouble(), 100.0);
    // An unchanged test gives a change of 0, which differs from the null of a drive that has no
    // rate to compare.
    EXPECT_EQ(rows[1]["change_percent"].toDouble(), 0.0);
    EXPECT_TRUE(rows[3]["first_rate"].isNull());  // the unmeasured drive
    EXPECT_TRUE(rows[3]["change_percent"].isNull());
    const QJsonArray figures = doc["overall"].toArray();
    ASSERT_EQ(figures.size(), 4);
    EXPECT_EQ(S(figures[0]["name"]), "KXMMarks");
    EXPECT_EQ(figures[0]["change_percent"].toDouble(), 100.0);
    EXPECT_EQ(S(figures[3]["name"]), "VideoMarks");
}

// The listings' documents have their own shapes: the schema refuses them mixed up or
// with fields the format does not have.
TEST(HistoryJson, TheSchemaRefusesWhatTheFormatDoesNotAllow) {
    // Both base documents come from the real writers, and each bad one differs from its base in a
    // single respect, so a refusal points to that one rule.
    const history::StoredRun run = Stored(5);
    const QJsonObject listing = Parse(kx::HistoryJson("db", "", 0, {kx::SummaryOf(run)}));
    const QJsonObject shown = Parse(kx::StoredRunJson("db", run));
    auto text = [](const QJsonObject& o) { return QJsonDocument(o).toJson().toStdString(); };
    // The object is taken by value, so the edit goes into a copy and the base document stays valid
    // for the next case.
    auto with = [](QJsonObject o, const QString& key, const QJsonValue& value) {
        o[key] = value;
        return o;
    };
    auto without = [](QJsonObject o, const QString& key) {
        o.remove(key);
        return o;
    };
    QJsonObject listed_extra = listing;
    {
        // Qt's JSON arrays and objects are values: toArray() and toObject() return copies. The
        // edited run must therefore be put back into the array, and the array back into the
        // document, or the change would be lost.
        QJsonArray runs = listed_extra["runs"].toArray();
        QJsonObject first = runs[0].toObject();
        first["report"] = "a listing carries no report";
        runs[0] = first;
        listed_extra["runs"] = runs;
    }
    QJsonObject run_without_report = shown;
    run_without_report["run"] = without(shown["run"].toObject(), "report");
    QJsonObject bad_test_kind = shown;
    {
        // The same write-back is needed here through three levels: the test into the array, the
        // array into the run, and the run into the document.
        QJsonObject r = shown["run"].toObject();
        QJsonArray tests = r["tests"].toArray();
        tests[0] = with(tests[0].toObject(), "kind", "gpu");
        r["tests"] = tests;
        bad_test_kind["run"] = r;
    }
    // The third case keeps a known kind but has the wrong shape for it, a list of runs where a
    // stored run holds a single one. That shows the schema ties the shape to the kind. No limit is
    // written as null, so the number 0 is refused.
    const std::pair<const char*, QJsonObject> bad[] = {
        {"no document kind", without(listing, "document")},
        {"an unknown document kind", with(listing, "document", "runs")},
        {"a listing under the stored run's kind", with(listing, "document", "stored_run")},
        {"a listed run with a report", listed_extra},
        {"a stored run without its report", run_without_report},
        {"a test of an unknown kind", bad_test_kind},
        {"a limit of 0", with(listing, "limit", 0)},
    };
    // The unedited documents must pass first; otherwise the refusals below could come from a fault
    // in the base, or from a validator that fails on everything, and would prove nothing.
    ASSERT_TRUE(kxtest::ValidatesAgainstSchema(text(listing), KESTRIX_RESULTS_SCHEMA).ok);
    ASSERT_TRUE(kxtest::ValidatesAgainstSchema(text(shown), KESTRIX_RESULTS_SCHEMA).ok);
    for (const auto& [what, document] : bad)
        EXPECT_FALSE(kxtest::ValidatesAgainstSchema(text(document), KESTRIX_RESULTS_SCHEMA).ok)
            << what;
}

}  // namespace
