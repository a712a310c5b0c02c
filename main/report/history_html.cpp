// The results page as HTML text.
#include "main/report/history_html.h"

#include <algorithm>
#include <map>
#include <set>

#include "main/engine/test_table.h"
#include "main/report/history_text.h"
#include "main/report/html_text.h"

namespace kx {
namespace {

// The total shown for the video part; it has to match the number of video tests a full run stores,
// or PartText would list the indexes of a complete run.
constexpr int kVideoTestCount = 6;

// The page's own style: no file, no font and no address from outside.
constexpr const char* kStyle = R"CSS(
body { font-family: sans-serif; margin: 1.5em; color: #222; background: #fff; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 1.6em; }
p.source { color: #555; margin-top: 0; }
table { border-collapse: collapse; font-size: 0.85em; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.4em; text-align: left; vertical-align: top; }
th { background: #eef2f7; }
td { white-space: nowrap; }
td.figure { text-align: right; font-variant-numeric: tabular-nums; }
td.machine, td.tests { white-space: normal; min-width: 9em; }
tr:nth-child(even) td { background: #f8f9fb; }
p.note { background: #fff6e0; border-left: 4px solid #e8a33d; padding: 0.4em 0.7em; }
figure { margin: 0.5em 0; }
figure svg { max-width: 100%; height: auto; }
)CSS";

// Sorting makes the text built from the indexes independent of the order in which a run's tests
// were stored. The selection notes compare those texts, so unsorted indexes would make equal
// selections look different. Repeated indexes are kept.
std::vector<int> Indexes(const history::StoredRun& run, history::TestKind kind) {
    std::vector<int> indexes;
    for (const history::StoredTest& test : run.tests)
        if (test.kind == kind) indexes.push_back(test.index);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// Indexes {1, 3} of 6 give "video 2/6 (1, 3)", and a full set gives just "video 6/6". Completeness
// is judged by the count alone, so the list must not hold an index twice.
std::string PartText(const char* part, const std::vector<int>& indexes, int of) {
    std::string text =
        std::string(part) + " " + std::to_string(indexes.size()) + "/" + std::to_string(of);
    if (static_cast<int>(indexes.size()) == of) return text;
    text += " (";
    for (std::size_t i = 0; i < indexes.size(); ++i)
        text += (i ? ", " : "") + std::to_string(indexes[i]);
    return text + ")";
}

// Serves as the key by which KxmmarksSelectionNotes groups runs, so a change to its wording
// changes the notes as well.
std::string CpuTestsText(const history::StoredRun& run) {
    return PartText("cpu", Indexes(run, history::TestKind::Cpu), kNumTests);
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Collects the known facts first and joins them afterwards, so a missing one leaves no stray
// comma; with none known the cell shows "-".
std::string MachineText(const history::StoredRun& run) {
    const history::StoredMachine& m = run.machine;
    std::vector<std::string> parts;
    const std::string name =
        m.manufacturer + (m.manufacturer.empty() || m.model.empty() ? "" : " ") + m.model;
    if (!name.empty()) parts.push_back(name);
    if (!m.speed.empty()) parts.push_back(m.speed + " MHz");
    if (!m.memory.empty()) parts.push_back(m.memory + " MB");
    if (!m.os.empty()) parts.push_back(m.os);
    // The processor's name often begins with the count ("4 Intel(R) ..."); else it is said.
    const std::string count = std::to_string(run.processor_count) + " ";
    if (run.processor_count > 0 && run.processor_name.rfind(count, 0) != 0)
        parts.push_back(
            Plural(static_cast<std::size_t>(run.processor_count), "processor", "processors"));
    if (!run.processor_name.empty()) parts.push_back(run.processor_name);
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
    return text.empty() ? "-" : text;
}

// Counts distinct names by exact comparison, so two spellings of one host count as two.
std::size_t HostCount(const std::vector<history::StoredRun>& runs) {
    std::set<std::string> hosts;
    for (const history::StoredRun& run : runs) hosts.insert(run.host);
    return hosts.size();
}

// The text goes through HtmlText, but `cls` is written as it is and must be a class name fixed in
// the code. The names used here are the ones kStyle has rules for.
std::string Cell(const std::string& text, const char* cls = nullptr) {
    return std::string("<td") + (cls ? std::string(" class=\"") + cls + "\"" : "") + ">" +
           HtmlText(text) + "</td>";
}

// Notes contain host names from the stored runs, so they go through HtmlText like the table cells.
// An empty list adds nothing to the page.
std::string Notes(const std::vector<std::string>& notes) {
    std::string html;
    for (const std::string& note : notes) html += "<p class=\"note\">" + HtmlText(note) + "</p>\n";
    return html;
}

// The chart is inserted unchanged because it is markup already; running it through HtmlText would
// show its source instead of the picture. An empty chart leaves no empty frame.
std::string Figure(const std::string& svg) {
    return svg.empty() ? "" : "<figure>\n" + svg + "\n</figure>\n";
}

}  // namespace

// Returns plain text, which HistoryPage passes through HtmlText before using it.
std::string HistoryPageTitle(const std::vector<history::StoredRun>& runs) {
    return "Kestrix results: " + Plural(runs.size(), "run", "runs") + " of " +
           Plural(HostCount(runs), "host", "hosts");
}

// Kinds without results are left out. Drives appear by number only, not by index, so a run with
// one drive and video tests 1 and 3 reads "disk, video 2/6 (1, 3)".
std::string TestsRunText(const history::StoredRun& run) {
    std::vector<std::string> parts;
    if (const auto cpu = Indexes(run, history::TestKind::Cpu); !cpu.empty())
        parts.push_back(PartText("cpu", cpu, kNumTests));
    if (const auto drives = Indexes(run, history::TestKind::Disk); !drives.empty())
        parts.push_back(drives.size() == 1 ? "disk" : Plural(drives.size(), "drive", "drives"));
    if (const auto video = Indexes(run, history::TestKind::Video); !video.empty())
        parts.push_back(PartText("video", video, kVideoTestCount));
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
    return text.empty() ? "-" : text;
}

// Explains figures that do not compare well, in two steps: first each host whose own runs used
// different CPU selections, then, only if there is no such host, differences between hosts. Three
// runs of one host with two selections give one note that names both with their run counts.
std::vector<std::string> KxmmarksSelectionNotes(const std::vector<history::StoredRun>& runs) {
    // Each host's CPU selections, in order of first appearance, with their run counts.
    std::vector<std::string> hosts;
    std::map<std::string, std::map<std::string, int>> selections;
    for (const history::StoredRun& run : runs) {
        // A run without an overall index has no KXMMarks figure, so its selection must not cause a
        // note.
        if (!run.overall_index) continue;
        // This test has to come before the next line, whose operator[] creates the entry; the
        // other way round, no host would reach the list.
        if (!selections.count(run.host)) hosts.push_back(run.host);
        ++selections[run.host][CpuTestsText(run)];
    }
    std::vector<std::string> notes;
    std::set<std::string> all;
    for (const std::string& host : hosts) {
        const auto& chosen = selections[host];
        // Gathered before the `continue`, so that hosts with a single selection also count in the
        // comparison between hosts below.
        for (const auto& [text, count] : chosen) all.insert(text);
        if (chosen.size() < 2) continue;
        std::string note =
            "The KXMMarks of host " + host + " come from runs with different test selections:";
        bool first = true;
        for (const auto& [text, count] : chosen) {
            note += (first ? " " : "; ") + text + " in " + Plural(count, "run", "runs");
            first = false;
        }
        notes.push_back(note + ".");
    }
    // Hosts that each kept to one selection may still differ from each other.
    if (notes.empty() && all.size() > 1) {
        std::string note = "The hosts' KXMMarks come from different test selections:";
        // With no note so far, each host here has exactly one selection, so the inner loop adds
        // one text per host.
        for (std::size_t h = 0; h < hosts.size(); ++h) {
            note += (h ? "; " : " ") + hosts[h] + ":";
            bool first = true;
            for (const auto& [text, count] : selections[hosts[h]]) {
                note += (first ? " " : ", ") + text;
                first = false;
            }
        }
        notes.push_back(note + ".");
    }
    return notes;
}

// Compares the complete TestsRunText, drives and video included, because the chart of the latest
// runs shows each test. Fewer than two different texts give no note, which covers an empty list
// and a single run. The pointers are used without a test and must not be null.
std::vector<std::string> LatestSelectionNotes(
    const std::vector<const history::StoredRun*>& latest) {
    std::set<std::string> selections;
    for (const history::StoredRun* run : latest) selections.insert(TestsRunText(*run));
    if (selections.size() < 2) return {};
    std::string note = "These runs ran different tests; a test a run did not run has no bar:";
    // Once any two runs differ, all of them are listed in the order given, including those that
    // share a selection.
    for (std::size_t i = 0; i < latest.size(); ++i)
        note += (i ? "; " : " ") + latest[i]->host + ": " + TestsRunText(*latest[i]);
    return {note + "."};
}

// Builds the page from top to bottom in one string. Text from the database and the source goes
// through HtmlText, while the style and the charts are inserted as they are. The runs behind
// `latest` must stay alive during the call, since only pointers to them are passed.
std::string HistoryPage(const HistoryPageSource& source,
                        const std::vector<history::StoredRun>& runs,
                        const std::vector<const history::StoredRun*>& latest,
                        const HistoryPageCharts& charts) {
    const std::string title = HistoryPageTitle(runs);
    // The host and the limit are mentioned only when they narrowed the selection: an empty host or
    // a limit of 0 adds nothing.
    std::string from = "From the results database " + source.where;
    if (!source.host.empty()) from += ", the runs of host " + source.host;
    if (source.limit > 0) from += ", at most the " + std::to_string(source.limit) + " newest";
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" +
        HtmlText(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" +
        HtmlText(title) + "</h1>\n" + "<p class=\"source\">" + HtmlText(from + ".") + "</p>\n";
    // The eleven headings must stay in the same order and number as the cells in the loop below,
    // since nothing else ties a figure to its column.
    html +=
        "<h2>Runs</h2>\n<table>\n<thead><tr><th>ID</th><th>Time (UTC)</th><th>Host</th>"
        "<th>Machine</th><th>Mode</th><th>Tests</th><th>KXMMarks</th>"
        "<th>RidavovIdar</th><th>VERArar</th><th>DizaVidur</th><th>VideoMarks</th>"
        "</tr></thead>\n<tbody>\n";
    for (const history::StoredRun& run : runs) {
        // The disk score is worked out from the run's tests while the page is built; the other
        // figures are read from the run's own fields.
        html += "<tr>" + Cell(std::to_string(run.id), "figure") + Cell(UtcTextOf(run.utc_ms)) +
                Cell(run.host) + Cell(MachineText(run), "machine") +
                Cell(ModeText(run.long_test, run.multi_threaded)) +
                Cell(TestsRunText(run), "tests") + Cell(FigureText(run.overall_index), "figure") +
                Cell(FigureText(run.integer_index), "figure") +
                Cell(FigureText(run.float_index), "figure") +
                Cell(FigureText(history::DiskScoreOf(run.tests)), "figure") +
                Cell(FigureText(run.video_total), "figure") + "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
    // Without runs the table keeps its heading row and this sentence explains the empty body; the
    // two chart sections still follow.
    if (runs.empty()) html += "<p>The database holds no such run.</p>\n";
    html += "<h2>KXMMarks over time</h2>\n" + Notes(KxmmarksSelectionNotes(runs)) +
            Figure(charts.kxmmarks_over_time);
    // The notes stand before the chart, so a reader learns why bars are absent before comparing
    // them.
    html += "<h2>Each test of the latest run of each host</h2>\n" +
            Notes(LatestSelectionNotes(latest)) + Figure(charts.latest_scores);
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace kx
