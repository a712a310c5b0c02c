// The results page's charts of stored runs, drawn with Qt Charts: each host's KXMMarks
// over time, one line per host; and the latest run of each host, every CPU, disk and
// video test's score side by side as bars on the logarithmic score axis with the
// reference machine's 100 marked. What they show is plain data built by pure functions;
// the charts need a QApplication.
#pragma once

#include <QChart>
#include <cstdint>
#include <string>
#include <vector>

#include "main/history/stored_run.h"

namespace kx {

// One host's KXMMarks, oldest first.
struct HostLine {
    std::string host;
    std::vector<std::pair<std::int64_t, double>> points;  // utc_ms, KXMMarks
};
// The runs with a KXMMarks, by host in order of first appearance.
std::vector<HostLine> KxmmarksLines(const std::vector<history::StoredRun>& runs);

// The bars of the latest runs: one category per test any of them ran (CPU tests by
// index, drives by place, video tests by index), one set of scores per run; 0 where a
// run lacks the test.
struct ScoreBars {
    std::vector<std::string> categories;
    std::vector<std::string> hosts;
    std::vector<std::vector<double>> scores;  // per host, per category
};
ScoreBars LatestScoreBars(const std::vector<const history::StoredRun*>& latest);

// The newest run of each host among the runs, in order of the host's first appearance.
std::vector<const history::StoredRun*> LatestRunOfEachHost(
    const std::vector<history::StoredRun>& runs);

// The charts, for ChartSvg.
QChart* KxmmarksOverTimeChart(const std::vector<HostLine>& lines);
QChart* LatestScoresChart(const ScoreBars& bars);

// A chart's height in pixels for that many bars.
int LatestScoresChartHeight(const ScoreBars& bars);

}  // namespace kx
