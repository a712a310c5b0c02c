// The results database's listings as text tables.
#include "main/report/history_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "main/engine/test_table.h"
#include "main/history/whole_number.h"
#include "main/report/stored_rate_text.h"
#include "platform/terminal.h"

namespace kx {
namespace {

// Lays stored runs and comparisons out as lines of text. HistoryTable and ComparisonTable gather
// rows of cells and pass them to Table, which escapes, measures and pads them. ComparisonPartsOf
// prepares a comparison's content without any layout, and ComparisonTable joins its run lines,
// table and notes. The small formatters turn single values into cells and write "-" for a missing
// one, so a row keeps its full number of columns.
enum class Align { Left, Right };

// The size of a full video selection: PartsText writes plain "video" for this count and a fraction
// for a smaller one, and the note on uncompared figures gives it as the total.
constexpr int kVideoTestCount = 6;

// Lines of cells, each column padded to its widest cell; the last column is not padded
// on the right, so no line ends in blanks.
std::vector<std::string> Table(const std::vector<Align>& align,
                               const std::vector<std::vector<std::string>>& rows) {
    // Cells are escaped before they are measured, because \xNN takes four places where the control
    // byte was one; widths taken from the raw text would be too small.
    std::vector<std::vector<std::string>> shown_rows;
    for (const auto& row : rows) {
        std::vector<std::string> cells;
        for (const std::string& cell : row) cells.push_back(ShownText(cell));
        shown_rows.push_back(std::move(cells));
    }
    // One width per entry of align, so no row may have more cells than align has entries.
    std::vector<std::size_t> width(align.size(), 0);
    for (const auto& row : shown_rows)
        for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
    std::vector<std::string> lines;
    for (const auto& row : shown_rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) line += "  ";
            // The subtraction cannot wrap below zero, since the width is the largest size found in
            // this column over the same escaped rows.
            const std::string pad(width[c] - row[c].size(), ' ');
            const bool last = c + 1 == row.size();
            // In a column 5 wide, "42" becomes three blanks and "42" when right-aligned, or "42"
            // and three blanks when left-aligned, unless it is the last cell.
            line += align[c] == Align::Right ? pad + row[c] : last ? row[c] : row[c] + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The format must take exactly one double. Text beyond 63 characters would be cut off; FigureText
// and ChangeText rule out oversized values before they call this.
std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Only the host is stored text and needs escaping; the rest is made here from numbers and fixed
// words.
std::string RunLine(const history::StoredRun& run) {
    return "Run " + std::to_string(run.id) + ": " + UtcTextOf(run.utc_ms) + "  " +
           ShownText(run.host) + "  " + ModeText(run.long_test, run.multi_threaded) + "  " +
           std::to_string(run.processor_count) +
           (run.processor_count == 1 ? " processor" : " processors");
}

// A compared test's rate in one run as that run's report printed it.
std::string RateText(const history::ComparedTest& test, const std::optional<double>& rate) {
    if (!rate) return "-";
    // Only the kind, index and rate are filled in, so the printed form has to follow from these
    // three; a rate that StoredRateText gives no text for shows as "-", like a missing one.
    history::StoredTest stored;
    stored.kind = test.kind;
    stored.index = test.index;
    stored.rate = *rate;
    return StoredRateText(stored).value_or("-");
}

// Why a part's overall figures are not compared: the runs did not run the same tests.
std::string NotComparedLine(const char* figures, const char* part, int of,
                            const history::StoredRun& first, const history::StoredRun& second,
                            history::TestKind kind) {
    // Equal counts can still hide different selections, hence the added words: "run 3 ran 2 of 11
    // CPU tests, run 5 ran 2, not the same ones."
    const std::size_t a = history::TestIndexes(first.tests, kind).size();
    const std::size_t b = history::TestIndexes(second.tests, kind).size();
    return std::string(figures) + " not compared: run " + std::to_string(first.id) + " ran " +
           std::to_string(a) + " of " + std::to_string(of) + " " + part + " tests, run " +
           std::to_string(second.id) + " ran " + std::to_string(b) +
           (a == b ? ", not the same ones" : "") + ".";
}

}  // namespace

std::string ShownText(const std::string& text) {
    // With false, line ends are escaped as well, so a stored text cannot split a table line in
    // two.
    return platform::EscapedControlBytes(text, false);
}

std::string ShownReport(const std::string& report) {
    return platform::EscapedControlBytes(report, true);
}

std::string UtcTextOf(std::int64_t utc_ms) {
    using namespace std::chrono;
    // floor rounds to the earlier second also before 1970: -1 ms gives 1969-12-31T23:59:59Z, where
    // a truncating cast would give 1970-01-01T00:00:00Z.
    const sys_seconds at{floor<seconds>(milliseconds(utc_ms))};
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    // As the day was rounded down too, the rest is never negative and stays below 24 hours.
    const hh_mm_ss<seconds> time(at - day);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

std::string ModeText(bool long_test, bool multi_threaded) {
    return std::string(long_test ? "long" : "short") + (multi_threaded ? " multi" : " single");
}

std::string FigureText(const std::optional<double>& value) {
    // The test for a value has to come first, as the second condition reads it.
    if (!value || !history::WholeNumber<long long>(*value)) return "-";
    const double v = *value;
    // From 100000 up the decimals are dropped, since %.6g would turn to exponent form at a
    // million: 1234.5678 gives "1234.57", 123456.7 gives "123457" and 2500000.5 stays clear of
    // "2.5e+06".
    if (v == std::trunc(v) || std::fabs(v) >= 1e5) return Format("%.0f", v);
    return Format("%.6g", v);
}

std::string ChangeText(const std::optional<double>& percent) {
    if (!percent || !history::WholeNumber<long long>(*percent)) return "-";
    // The + flag signs zero too, so an unchanged rate reads "+0.00%".
    return Format("%+.2f%%", *percent);
}

std::string PartsText(const history::RunSummary& run) {
    std::string text;
    // Puts the comma before every part but the first, so the parts can be added in any
    // combination: 2 CPU tests, 2 drives and all video tests give "cpu 2/11, 2 drives, video".
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (run.cpu_tests > 0)
        add("cpu " + std::to_string(run.cpu_tests) + "/" + std::to_string(kNumTests));
    if (run.drives == 1) add("disk");
    if (run.drives > 1) add(std::to_string(run.drives) + " drives");
    if (run.video_tests == kVideoTestCount) add("video");
    if (run.video_tests > 0 && run.video_tests != kVideoTestCount)
        add("video " + std::to_string(run.video_tests) + "/" + std::to_string(kVideoTestCount));
    return text.empty() ? "-" : text;
}

std::vector<std::string> HistoryTable(const std::vector<history::RunSummary>& runs) {
    std::vector<std::vector<std::string>> rows = {{"ID", "Time (UTC)", "Host", "Mode", "Processors",
                                                   "Parts", "KXMMarks", "DizaVidur", "VideoMarks"}};
    // The cells must follow the order of the heading and of the alignments below. The host goes in
    // as stored, since Table escapes it.
    for (const history::RunSummary& r : runs)
        rows.push_back({std::to_string(r.id), UtcTextOf(r.utc_ms), r.host,
                        ModeText(r.long_test, r.multi_threaded), std::to_string(r.processor_count),
                        PartsText(r), FigureText(r.overall_index), FigureText(r.disk_score),
                        FigureText(r.video_total)});
    return Table({Align::Right, Align::Left, Align::Left, Align::Left, Align::Right, Align::Left,
                  Align::Right, Align::Right, Align::Right},
                 rows);
}

ComparisonParts ComparisonPartsOf(const history::StoredRun& first, const history::StoredRun& second,
                                  const std::vector<history::ComparedTest>& tests,
                                  const std::vector<history::ComparedFigure>& overall) {
    ComparisonParts parts;
    parts.runs = {RunLine(first), RunLine(second)};
    const std::string first_head = "Run " + std::to_string(first.id);
    const std::string second_head = "Run " + std::to_string(second.id);
    parts.rows = {{"Kind", "Test", "Name", first_head, second_head, "Change", "Unit"}};
    // One entry per heading column, in the same order; a new column needs its entry here and a
    // cell in both kinds of row below.
    parts.right_aligned = {false, true, false, true, true, true, false};
    for (const history::ComparedTest& t : tests) {
        // A test that one run lacks names the run that has it, such as "only Run 5", instead of a
        // change.
        const std::string change = !t.first_rate    ? "only " + second_head
                                   : !t.second_rate ? "only " + first_head
                                                    : ChangeText(t.change_percent);
        parts.rows.push_back({history::KindName(t.kind), std::to_string(t.index), ShownText(t.name),
                              RateText(t, t.first_rate), RateText(t, t.second_rate), change,
                              ShownText(t.unit)});
    }
    // One flag per part, so several uncompared CPU figures lead to one note. A figure counts as
    // video only under the exact name "VideoMarks"; every other name counts as CPU.
    bool cpu_apart = false, video_apart = false;
    for (const history::ComparedFigure& f : overall) {
        parts.rows.push_back({"overall", "", f.name, FigureText(f.first), FigureText(f.second),
                              f.compared ? ChangeText(f.change_percent) : "not compared", ""});
        if (f.compared) continue;
        (f.name == "VideoMarks" ? video_apart : cpu_apart) = true;
    }
    if (cpu_apart)
        parts.notes.push_back(NotComparedLine("KXMMarks, RidavovIdar and VERArar", "CPU", kNumTests,
                                              first, second, history::TestKind::Cpu));
    if (video_apart)
        parts.notes.push_back(NotComparedLine("VideoMarks", "video", kVideoTestCount, first, second,
                                              history::TestKind::Video));
    return parts;
}

std::vector<std::string> ComparisonTable(const history::StoredRun& first,
                                         const history::StoredRun& second,
                                         const std::vector<history::ComparedTest>& tests,
                                         const std::vector<history::ComparedFigure>& overall) {
    const ComparisonParts parts = ComparisonPartsOf(first, second, tests, overall);
    std::vector<std::string> lines = parts.runs;
    lines.push_back("");
    std::vector<Align> align;
    // Align is private to this file, so ComparisonParts carries plain booleans, which are turned
    // into alignments here.
    for (bool right : parts.right_aligned) align.push_back(right ? Align::Right : Align::Left);
    for (std::string& line : Table(align, parts.rows)) lines.push_back(std::move(line));
    // The notes are added after the layout and not as rows, so their length does not widen a
    // column.
    lines.insert(lines.end(), parts.notes.begin(), parts.notes.end());
    return lines;
}

}  // namespace kx
