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

// "YYYY-MM-DDThh:mm:ssZ" of milliseconds since 1970 UTC (the milliseconds left out).
std::string UtcTextOf(std::int64_t utc_ms);

// "short single", "long multi", ...
std::string ModeText(bool long_test, bool multi_threaded);

// A figure of the listings: a whole number without decimals, others to six significant
// digits; "-" where there is none (or it is not a number).
std::string FigureText(const std::optional<double>& value);

// A change in percent with its sign and two decimals ("+1.25%"); "-" where there is none.
std::string ChangeText(const std::optional<double>& percent);

// The heading line, then one line per run in the order given: id, time (UTC), host,
// mode, processors, KXMMarks and VideoMarks.
std::vector<std::string> HistoryTable(const std::vector<history::RunSummary>& runs);

// The two runs, one line each ("Run ID: time  host  mode  N processors"), an empty line,
// then a table of every test (kind, index, name, the rate in each run, the change, the
// unit) with the overall figures after the tests.
std::vector<std::string> ComparisonTable(const history::StoredRun& first, const history::StoredRun& second,
                                         const std::vector<history::ComparedTest>& tests,
                                         const std::vector<history::ComparedFigure>& overall);

}  // namespace kx
