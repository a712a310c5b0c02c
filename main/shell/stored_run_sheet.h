// A run kept in the results database as the comparison view shows it: its line in the
// "Other Results" list, its result sheet in the 39-row form of the reference machines'
// sheets (overall figures, each CPU test, the first drive, each video test, the machine
// description) with this run's figure beside each of its own, and its three overall
// figures for the score chart. Pure functions of the stored rows.
#pragma once

#include <optional>
#include <string>

#include "main/history/stored_run.h"
#include "main/shell/comparison_sheets.h"
#include "main/shell/score_chart_data.h"

namespace kx {

// "Run 12 - host - 2026-12-22 12:01 - 13205 KXMMarks", the time in local time; the
// VideoMarks where the run has no KXMMarks, "no overall figures" where it has neither.
std::string StoredRunEntry(const history::RunSummary& run);

// The sheet of `stored`. Where `this_run` (the run the window shows, in the same rows)
// has the same figure, the row ends with "(this run: N)". A figure the stored run did
// not measure reads "not measured", and so does one that is not finite or too large for a
// whole number (a database shared with other machines holds whatever they wrote).
ResultSheet StoredRunSheet(const history::StoredRun& stored,
                           const std::optional<history::StoredRun>& this_run);

// KXMMarks, RidavovIdar and VERArar as the run's overall line printed them; none for a
// run without them (or with one that is not finite or too large).
std::optional<OverallFigures> StoredOverallFigures(const history::StoredRun& run);

}  // namespace kx
