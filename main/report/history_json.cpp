// The results database's listings as JSON documents, on Qt's JSON classes.
#include "main/report/history_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

#include "main/report/history_text.h"
#include "main/report/json_parts.h"
#include "main/report/json_report.h"
#include "main/report/stored_run_rows.h"

namespace kx {
namespace {

using json::Number;
using json::Text;
using json::Whole;

// Builds the JSON text of a listing, a stored run or a comparison. Each public listing function
// starts from Document, which sets the shared heading keys, adds its own keys and hands the object
// to json::DocumentText. SummaryOf reduces a full stored run to a RunSummary, so SummaryObject
// writes the same fields for a listed run, a shown run and either side of a comparison. Missing
// figures pass through Optional and come out as null, which keeps their keys in the document.
QJsonValue Optional(const std::optional<double>& value) {
    // A default QJsonValue is null, not undefined; inserting an undefined value would leave the
    // key out of the object. A value that is present but not finite also ends as null, through
    // Number.
    return value ? Number(*value) : QJsonValue();
}

// The fields a listing and a stored run share.
QJsonObject SummaryObject(const history::RunSummary& s) {
    // The order of the entries does not reach the output, since QJsonObject keeps its keys sorted.
    return {
        {"id", Whole(s.id)},
        {"started_utc", Text(UtcTextOf(s.utc_ms))},
        {"utc_ms", Whole(s.utc_ms)},
        {"host", Text(s.host)},
        {"program_version", Text(s.program_version)},
        {"length", s.long_test ? "long" : "short"},
        {"threads", s.multi_threaded ? "multi" : "single"},
        {"processors", QJsonObject{{"count", s.processor_count}, {"text", Text(s.processor_name)}}},
        {"parts",
         QJsonObject{
             {"cpu_tests", s.cpu_tests}, {"drives", s.drives}, {"video_tests", s.video_tests}}},
        {"kxmmarks", Optional(s.overall_index)},
        {"dizavidur", Optional(s.disk_score)},
        {"videomarks", Optional(s.video_total)},
    };
}

// The rate and score are plain numbers, null only when not finite; the three Optional figures are
// null also when the test has none.
QJsonObject TestObject(const history::StoredTest& t) {
    return {
        {"kind", history::KindName(t.kind)},
        {"index", t.index},
        {"name", Text(t.name)},
        {"rate", Number(t.rate)},
        {"unit", Text(t.unit)},
        {"score", Number(t.score)},
        {"runs", t.runs},
        {"cached", Optional(t.cached)},
        {"uncached", Optional(t.uncached)},
        {"duration_ms", Optional(t.duration_ms)},
    };
}

// Callers add their keys to the returned object, so a key named like one of these three would
// overwrite it.
QJsonObject Document(const char* kind, const std::string& database) {
    return {{"format", kResultsFormatVersion}, {"document", kind}, {"database", Text(database)}};
}

}  // namespace

// Copies the fields both forms have and works out the rest from the tests, so that a stored run
// can go through SummaryObject like a listed one.
history::RunSummary SummaryOf(const history::StoredRun& run) {
    history::RunSummary s;
    s.id = run.id;
    s.utc_ms = run.utc_ms;
    s.host = run.host;
    s.program_version = run.program_version;
    s.long_test = run.long_test;
    s.multi_threaded = run.multi_threaded;
    s.processor_count = run.processor_count;
    s.processor_name = run.processor_name;
    s.overall_index = run.overall_index;
    s.video_total = run.video_total;
    // Each comparison adds 0 or 1, so 11 Cpu and 2 Disk tests give cpu_tests 11, drives 2 and
    // video_tests 0. This relies on the counts of a new RunSummary starting at zero.
    for (const history::StoredTest& t : run.tests) {
        s.cpu_tests += t.kind == history::TestKind::Cpu;
        s.drives += t.kind == history::TestKind::Disk;
        s.video_tests += t.kind == history::TestKind::Video;
    }
    // Unlike the overall index and the video total, the disk score is not a field copied from the
    // run but is computed from its tests.
    s.disk_score = history::DiskScoreOf(run.tests);
    return s;
}

std::string HistoryJson(const std::string& database, const std::string& host, int limit,
                        const std::vector<history::RunSummary>& runs) {
    QJsonArray list;
    for (const history::RunSummary& s : runs) list.append(SummaryObject(s));
    QJsonObject document = Document("history", database);
    // No host filter and no limit are written as null, so a reader need not know that an empty
    // text or 0 stands for them.
    document["host"] = host.empty() ? QJsonValue() : Text(host);
    document["limit"] = limit > 0 ? QJsonValue(limit) : QJsonValue();
    document["runs"] = list;
    return json::DocumentText(document);
}

std::string StoredRunJson(const std::string& database, const history::StoredRun& run) {
    // Starting from the summary gives a shown run every key a listed run has, with the details
    // added to it.
    QJsonObject object = SummaryObject(SummaryOf(run));
    object["machine"] = json::MachineObject(DescriptionOfStoredMachine(run.machine));
    object["ridavovidar"] = Optional(run.integer_index);
    object["verarar"] = Optional(run.float_index);
    QJsonArray tests;
    for (const history::StoredTest& t : run.tests) tests.append(TestObject(t));
    object["tests"] = tests;
    QJsonArray messages;
    for (const history::StoredMessage& m : run.messages)
        messages.append(QJsonObject{{"caption", Text(m.caption)}, {"text", Text(m.text)}});
    object["messages"] = messages;
    object["report"] = Text(run.report);
    QJsonObject document = Document("stored_run", database);
    document["run"] = object;
    return json::DocumentText(document);
}

std::string ComparisonJson(const std::string& database, const history::StoredRun& first,
                           const history::StoredRun& second,
                           const std::vector<history::ComparedTest>& tests,
                           const std::vector<history::ComparedFigure>& overall) {
    QJsonArray rows;
    // A test without a first rate gives only_in "second", one without a second rate "first", and
    // one with both null.
    for (const history::ComparedTest& t : tests)
        rows.append(QJsonObject{{"kind", history::KindName(t.kind)},
                                {"index", t.index},
                                {"name", Text(t.name)},
                                {"unit", Text(t.unit)},
                                {"first_rate", Optional(t.first_rate)},
                                {"second_rate", Optional(t.second_rate)},
                                {"change_percent", Optional(t.change_percent)},
                                {"only_in", !t.first_rate    ? QJsonValue("second")
                                            : !t.second_rate ? QJsonValue("first")
                                                             : QJsonValue()}});
    QJsonArray figures;
    // The compared flag goes beside change_percent because a null change alone does not tell
    // whether the figures were left uncompared.
    for (const history::ComparedFigure& f : overall)
        figures.append(QJsonObject{{"name", Text(f.name)},
                                   {"first", Optional(f.first)},
                                   {"second", Optional(f.second)},
                                   {"change_percent", Optional(f.change_percent)},
                                   {"compared", f.compared}});
    QJsonObject document = Document("comparison", database);
    document["first"] = SummaryObject(SummaryOf(first));
    document["second"] = SummaryObject(SummaryOf(second));
    document["tests"] = rows;
    document["overall"] = figures;
    return json::DocumentText(document);
}

}  // namespace kx
