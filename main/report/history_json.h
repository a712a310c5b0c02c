// The JSON documents of the results database's listings: the stored runs as --history
// lists them, one stored run as --show gives it, two runs compared as --compare gives
// them. Laid out in docs/results-format.md beside the run document, checked by the same
// schema; "document" names which of them a document is.
#pragma once

#include <string>
#include <vector>

#include "main/history/run_comparison.h"
#include "main/history/stored_run.h"

namespace kx {

// The runs listed from `database` (its address in words), newest first; `host` is the
// host they were listed for (empty: every host), `limit` the most asked for (0: all).
std::string HistoryJson(const std::string& database, const std::string& host, int limit,
                        const std::vector<history::RunSummary>& runs);

// A stored run with its tests, messages and report.
std::string StoredRunJson(const std::string& database, const history::StoredRun& run);

// Two stored runs side by side: each run's summary, every test's rate in each and the
// change, and the overall figures the same way.
std::string ComparisonJson(const std::string& database, const history::StoredRun& first,
                           const history::StoredRun& second,
                           const std::vector<history::ComparedTest>& tests,
                           const std::vector<history::ComparedFigure>& overall);

// The listing's short form of a stored run.
history::RunSummary SummaryOf(const history::StoredRun& run);

}  // namespace kx
