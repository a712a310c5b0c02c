// The text forms of the results database's listings, as kestrix-cli prints them: the
// table of stored runs (--history) and two runs compared (--compare). Pure functions;
// the columns are as wide as their widest entry, figures right-aligned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/history/run_comparison.h"
#include "main/history/stored_run.h"

namespace kx {

// A stored text as the tables show it: its control bytes as \xNN (those below 0x20, DEL,
// and the C1 controls in UTF-8), since a shared database holds what other machines wrote
// and the tables go to a terminal, where such a byte could break the columns or act on
// the terminal (retitle it, clear it).
std::string ShownText(const std::string& text);

// A stored report as a terminal is given it: its line ends (LF, CR LF) as they are, every
// other control byte as ShownText writes it.
std::string ShownReport(const std::string& report);

// "YYYY-MM-DDThh:mm:ssZ" of milliseconds since 1970 UTC (the milliseconds left out).
std::string UtcTextOf(std::int64_t utc_ms);

// "short single", "long multi", ...
std::string ModeText(bool long_test, bool multi_threaded);

// A figure of the listings: a whole number without decimals, others to six significant
// digits; "-" where there is none, or it is not finite or too large for a whole number.
std::string FigureText(const std::optional<double>& value);

// A change in percent with its sign and two decimals ("+1.25%"); "-" where there is none
// (or it is not finite or too large, as for a figure).
std::string ChangeText(const std::optional<double>& percent);

// What a run holds: "cpu 11/11, disk, video", "cpu 1/11", "disk" ("2 drives" for more
// than one), "video 3/6"; "-" for none.
std::string PartsText(const history::RunSummary& run);

// The heading line, then one line per run in the order given: id, time (UTC), host,
// mode, processors, the parts it holds, KXMMarks, DizaVidur and VideoMarks.
std::vector<std::string> HistoryTable(const std::vector<history::RunSummary>& runs);

// The two runs, one line each ("Run ID: time  host  mode  N processors"), an empty line,
// then a table of every test (kind, index, name, the rate in each run as its report
// printed it, the change or which run alone has the test, the unit) with the overall
// figures after the tests; where the runs did not run the same tests of a part, a last
// line says so for that part's figures, whose change is not given.
// The parts of ComparisonTable before they are laid out as text: the two runs' lines,
// the table's rows (the heading first, every cell as the table shows it, control bytes
// escaped) with which columns are right-aligned, and the lines on figures not compared.
struct ComparisonParts {
    std::vector<std::string> runs;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> right_aligned;
    std::vector<std::string> notes;
};
ComparisonParts ComparisonPartsOf(const history::StoredRun& first, const history::StoredRun& second,
                                  const std::vector<history::ComparedTest>& tests,
                                  const std::vector<history::ComparedFigure>& overall);

std::vector<std::string> ComparisonTable(const history::StoredRun& first,
                                         const history::StoredRun& second,
                                         const std::vector<history::ComparedTest>& tests,
                                         const std::vector<history::ComparedFigure>& overall);

}  // namespace kx
