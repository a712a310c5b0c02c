/*
 * Turns run records into one JSON document. JsonReport makes an object of each run through
 * RunObject, which hands the optional CPU, disk and video results to a builder each; those
 * builders share ComparisonObject for their totals. The builders only read the record and keep no
 * state between calls. A result that is absent becomes JSON null under a key that is still
 * written, so a reader finds the same keys in each run. WriteJsonReport passes the complete text
 * on to the file writer.
 */
#include "main/report/json_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "main/report/json_parts.h"

namespace kx {
namespace {

using json::MachineObject;
using json::Number;
using json::Text;
using json::TextOrNull;
using json::Whole;

// Gives the text under mode.kind. Kind 1 has no case of its own and ends in the default, so a kind
// added later would also read "cpu" until it gets a case here.
const char* KindName(std::uint32_t kind) {
    switch (kind) {
        case 0:
            return "all";
        case 2:
            return "disk";
        case 3:
            return "video";
        default:
            return "cpu";  // any other value runs the CPU suite only
    }
}

// There is no default case, so a compiler that checks enum switches can point out an icon added
// later. None breaks out to the last return, which also covers a value outside the enumeration.
const char* IconName(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Information:
            return "information";
        case platform::MessageIcon::Warning:
            return "warning";
        case platform::MessageIcon::Error:
            return "error";
        case platform::MessageIcon::Question:
            return "question";
        case platform::MessageIcon::None:
            break;
    }
    return "none";
}

// Shared by the CPU overall, a drive's total and the video total, so a key changed here changes in
// all three places of the format.
QJsonObject ComparisonObject(const Comparison& c) {
    return {{"faster", c.faster},
            {"percent", Number(c.percent)},
            {"percent_text", Text(c.percent_text)}};
}

// The timer resolution belongs to the run, not to the test, so it is passed in and repeated beside
// each test's duration.
QJsonObject CpuTestObject(const CpuTestResult& t, double timer_resolution_s) {
    return {
        {"index", t.index},
        {"name", Text(t.name)},
        {"line", t.line},
        {"unit", Text(t.unit)},
        {"mean", Number(t.mean)},
        {"stdev", Number(t.stdev)},
        {"runs", Whole(t.runs)},
        {"confident", t.confident},
        {"reference", Number(t.reference)},
        {"ratio", Number(t.ratio)},
        {"duration_s", Number(t.duration_s)},
        {"timer_resolution_s", Number(timer_resolution_s)},
        {"rate", Number(t.rate)},
        {"rate_decimals", t.rate_decimals},
        {"rate_text", Text(t.rate_text)},
        {"score", Whole(t.score)},
    };
}

// Null means the run holds no CPU results at all. CPU results without a test give an object with
// an empty "tests" array instead, so a reader can tell the two apart.
QJsonValue CpuObject(const std::optional<CpuResults>& cpu, double timer_resolution_s) {
    if (!cpu) return QJsonValue();
    QJsonArray tests;
    for (const CpuTestResult& t : cpu->tests) tests.append(CpuTestObject(t, timer_resolution_s));
    // A default QJsonValue is null and stays null unless the record holds a sort line.
    QJsonValue sort_line;
    if (cpu->sort_line)
        sort_line = QJsonObject{{"rate", Number(cpu->sort_line->rate)},
                                {"rate_text", Text(cpu->sort_line->rate_text)},
                                {"score", Whole(cpu->sort_line->score)}};
    // Decided apart from sort_line, so either can be null while the other is filled.
    QJsonValue overall;
    if (cpu->overall) {
        const CpuOverall& o = *cpu->overall;
        // "tests_counted" and "index_sums" use the same three keys, so a sum and its count pair up
        // by name.
        overall = QJsonObject{
            {"kxmmarks", Whole(o.kxmmarks)},
            {"ridavovidar", Whole(o.ridavovidar)},
            {"verarar", Whole(o.verarar)},
            {"kxmmarks_exact", Number(o.kxmmarks_exact)},
            {"tests_counted", QJsonObject{{"all", o.tests_counted},
                                          {"integer", o.integer_tests_counted},
                                          {"floating_point", o.floating_point_tests_counted}}},
            {"index_sums", QJsonObject{{"all", Number(o.index_sum)},
                                       {"integer", Number(o.integer_index_sum)},
                                       {"floating_point", Number(o.floating_point_index_sum)}}},
            {"comparison", ComparisonObject(o.comparison)},
        };
    }
    // QJsonObject keeps its members sorted by key, so the order of the pairs in these lists does
    // not set their order in the document.
    return QJsonObject{{"tests", tests}, {"sort_line", sort_line}, {"overall", overall}};
}

QJsonValue PassObject(const std::optional<DiskPassResult>& pass, double timer_resolution_s) {
    if (!pass) return QJsonValue();
    // The pass time is given twice: the cast drops any part of a millisecond, while duration_s
    // divides the uncut figure. A pass of 1234.5 ms gives total_ms 1234 and duration_s 1.2345.
    return QJsonObject{{"mb_per_s", Number(pass->mb_per_s)},
                       {"text", Text(pass->text)},
                       {"total_ms", Whole(static_cast<long long>(pass->total_ms))},
                       {"duration_s", Number(pass->total_ms / 1000.0)},
                       {"timer_resolution_s", Number(timer_resolution_s)}};
}

QJsonValue DiskObject(const std::optional<DiskResults>& disk, double timer_resolution_s) {
    if (!disk) return QJsonValue();
    QJsonArray drives;
    for (const DriveResult& d : disk->drives) {
        // Declared inside the loop so that each drive starts from null; declared outside, a drive
        // without a total would repeat the total of the drive before it.
        QJsonValue total;
        if (d.total)
            total = QJsonObject{{"mb_per_s", Number(d.total->mb_per_s)},
                                {"text", Text(d.total->text)},
                                {"score", Whole(d.total->score)},
                                {"score_exact", Number(d.total->score_exact)},
                                {"comparison", ComparisonObject(d.total->comparison)}};
        // A drive is listed even when its passes or total are null, so the array matches the
        // record's drives one for one and in the same order.
        drives.append(QJsonObject{{"root", Text(d.root)},
                                  {"cached", PassObject(d.cached, timer_resolution_s)},
                                  {"uncached", PassObject(d.uncached, timer_resolution_s)},
                                  {"pages_dropped", d.pages_dropped},
                                  {"total", total},
                                  {"error", TextOrNull(d.error)}});
    }
    return QJsonObject{{"passes", disk->passes}, {"drives", drives}};
}

QJsonValue VideoObject(const std::optional<VideoResults>& video, double timer_resolution_s) {
    if (!video) return QJsonValue();
    QJsonArray tests;
    // The two durations differ as in a drive's pass: the first is cut to whole milliseconds, the
    // second keeps the fraction.
    for (const VideoTestResult& t : video->tests)
        tests.append(QJsonObject{{"test", t.test},
                                 {"name", Text(t.name)},
                                 {"unit", Text(t.unit)},
                                 // Whole milliseconds, as the field has always held them.
                                 {"duration_ms", Whole(static_cast<long long>(t.duration_ms))},
                                 {"duration_s", Number(t.duration_ms / 1000.0)},
                                 {"timer_resolution_s", Number(timer_resolution_s)},
                                 {"items", Whole(t.items)},
                                 {"rate", Number(t.rate)},
                                 {"rate_decimals", t.rate_decimals},
                                 {"rate_text", Text(t.rate_text)},
                                 {"score", Whole(t.score)}});
    QJsonValue total;
    if (video->total)
        total = QJsonObject{{"sum", Whole(video->total->sum)},
                            {"videomarks", Whole(video->total->videomarks)},
                            {"videomarks_exact", Number(video->total->videomarks_exact)},
                            {"comparison", ComparisonObject(video->total->comparison)}};
    // This length comes from the video results' own flag; the run's flag is written separately
    // under "mode".
    return QJsonObject{{"length", video->long_test ? "long" : "short"},
                       {"tests", tests},
                       {"total", total},
                       {"ended_early", TextOrNull(video->ended_early)}};
}

QJsonObject RunObject(const RunResults& r) {
    QJsonArray messages;
    for (const RunMessage& m : r.messages)
        messages.append(QJsonObject{{"caption", Text(m.caption)},
                                    {"text", Text(m.text)},
                                    {"detail", TextOrNull(m.detail)},
                                    {"icon", IconName(m.icon)}});
    // The suite builders are called whether or not their suite ran, since each turns an empty
    // optional into null itself.
    return {
        {"program", QJsonObject{{"name", "Kestrix"}, {"version", Text(r.program_version)}}},
        {"started_utc", Text(r.started_utc)},
        {"host", Text(r.host)},
        {"machine", MachineObject(r.machine)},
        {"processors", QJsonObject{{"count", r.processors}, {"text", Text(r.processor_text)}}},
        {"fixed_drives", r.fixed_drives},
        {"mode", QJsonObject{{"kind", KindName(r.kind)},
                             {"length", r.long_test ? "long" : "short"},
                             {"threads", r.multi_threaded ? "multi" : "single"}}},
        {"status", QJsonObject{{"finished", r.finished},
                               {"test_aborted", r.test_aborted},
                               {"fatal_shutdown", r.fatal_shutdown},
                               {"stopped", r.stopped}}},
        {"cpu", CpuObject(r.cpu, r.timer_resolution_s)},
        {"disk", DiskObject(r.disk, r.timer_resolution_s)},
        {"video", VideoObject(r.video, r.timer_resolution_s)},
        {"messages", messages},
    };
}

}  // namespace

// "runs" is an array even for a single run, and an empty list of runs gives an empty array, so
// readers need only one shape.
std::string JsonReport(const std::vector<RunResults>& runs) {
    QJsonArray all;
    for (const RunResults& r : runs) all.append(RunObject(r));
    return json::DocumentText(QJsonObject{{"format", kResultsFormatVersion}, {"runs", all}});
}

bool WriteJsonReport(const std::string& path, const std::vector<RunResults>& runs,
                     std::string* error) {
    // The whole text exists before the writer is called; the writer's result and error text go
    // back to the caller unchanged.
    return WriteJsonDocument(path, JsonReport(runs), error);
}

}  // namespace kx
