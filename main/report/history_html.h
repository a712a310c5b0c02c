// The results page: one self-contained HTML document of stored runs (--history --html)
// that needs no network and no file beside it. A table of the runs, then each host's
// KXMMarks over time and the latest run of each host test by test, as charts drawn
// elsewhere and given here as inline SVG; notes say where a chart's figures come from
// runs with different test selections. Every stored text is escaped (HtmlText).
#pragma once

#include <string>
#include <vector>

#include "main/history/stored_run.h"

namespace kx {

// The charts as <svg> elements; an empty one is left out.
struct HistoryPageCharts {
    std::string kxmmarks_over_time;
    std::string latest_scores;
};

// What the page was made from: the database, the --host and --limit of the listing.
struct HistoryPageSource {
    std::string where;  // the database as DescribeAddress gives it
    std::string host;   // empty: every host
    int limit = 0;      // 0: no limit
};

// "Kestrix results: 6 runs of 3 hosts" (or "1 run of 1 host").
std::string HistoryPageTitle(const std::vector<history::StoredRun>& runs);

// What a run ran: "cpu 11/11, 2 drives, video 6/6"; the indexes where not all of a
// part's tests ran ("cpu 2/11 (7, 9)"); "-" for none.
std::string TestsRunText(const history::StoredRun& run);

// The notes on the charts' figures: for KXMMarks over time, each host whose runs ran
// different CPU tests, else the hosts when each kept to its own selection; for the
// latest runs, which tests some of them did not run.
std::vector<std::string> KxmmarksSelectionNotes(const std::vector<history::StoredRun>& runs);
std::vector<std::string> LatestSelectionNotes(const std::vector<const history::StoredRun*>& latest);

// The page, newest run first as given.
std::string HistoryPage(const HistoryPageSource& source,
                        const std::vector<history::StoredRun>& runs,
                        const std::vector<const history::StoredRun*>& latest,
                        const HistoryPageCharts& charts);

}  // namespace kx
