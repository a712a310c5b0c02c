// The results page's charts. Texts from the database go into the charts escaped: Qt
// Charts takes its labels, legend entries and titles as rich text.
#include "main/charts/history_charts.h"

#include <QBarCategoryAxis>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <map>

#include "main/charts/score_axis.h"
#include "main/charts/score_series.h"

namespace kx {
namespace {

// Colours of the hosts, one after another; the first is the window's colour of a run.
const QColor kHostColours[] = {kRunScoreColour,       kChosenScoreColour,   QColor(44, 160, 44),
                               QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194),
                               QColor(127, 127, 127), QColor(188, 189, 34), QColor(23, 190, 207)};

QColor HostColour(std::size_t i) {
    return kHostColours[i % std::size(kHostColours)];
}

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

// A test's place among the bars: kind first, then its index.
using TestKey = std::pair<int, int>;

TestKey KeyOf(const history::StoredTest& test) {
    return {static_cast<int>(test.kind), test.index};
}

std::string LabelOf(const history::StoredTest& test) {
    switch (test.kind) {
        case history::TestKind::Cpu:
            return test.name;
        case history::TestKind::Disk:
            return "drive " + std::to_string(test.index + 1) + " (" + test.name + ")";
        case history::TestKind::Video:
            return "video " + std::to_string(test.index) + " " + test.name;
    }
    return test.name;
}

// The page's headings name the charts; the charts carry no title of their own.
QChart* NewChart() {
    auto* chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

}  // namespace

std::vector<HostLine> KxmmarksLines(const std::vector<history::StoredRun>& runs) {
    std::vector<HostLine> lines;
    for (const history::StoredRun& run : runs) {
        if (!run.overall_index) continue;
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const HostLine& l) { return l.host == run.host; });
        if (line == lines.end()) line = lines.insert(lines.end(), HostLine{run.host, {}});
        line->points.emplace_back(run.utc_ms, *run.overall_index);
    }
    for (HostLine& line : lines) std::sort(line.points.begin(), line.points.end());
    return lines;
}

std::vector<const history::StoredRun*> LatestRunOfEachHost(
    const std::vector<history::StoredRun>& runs) {
    std::vector<const history::StoredRun*> latest;
    for (const history::StoredRun& run : runs) {
        auto same = std::find_if(latest.begin(), latest.end(),
                                 [&](const history::StoredRun* r) { return r->host == run.host; });
        if (same == latest.end())
            latest.push_back(&run);
        else if (std::tie(run.utc_ms, run.id) > std::tie((*same)->utc_ms, (*same)->id))
            *same = &run;
    }
    return latest;
}

ScoreBars LatestScoreBars(const std::vector<const history::StoredRun*>& latest) {
    std::map<TestKey, std::string> labels;
    std::map<TestKey, bool> labels_differ;
    for (const history::StoredRun* run : latest)
        for (const history::StoredTest& test : run->tests) {
            const auto [it, added] = labels.emplace(KeyOf(test), LabelOf(test));
            if (!added && it->second != LabelOf(test)) labels_differ[KeyOf(test)] = true;
        }
    ScoreBars bars;
    std::map<TestKey, std::size_t> place;
    for (const auto& [key, label] : labels) {
        place[key] = bars.categories.size();
        // Drives of different machines share a place, not a name.
        bars.categories.push_back(labels_differ[key] &&
                                          key.first == static_cast<int>(history::TestKind::Disk)
                                      ? "drive " + std::to_string(key.second + 1)
                                      : label);
    }
    for (const history::StoredRun* run : latest) {
        bars.hosts.push_back(run->host);
        std::vector<double> scores(bars.categories.size(), 0.0);
        for (const history::StoredTest& test : run->tests) scores[place[KeyOf(test)]] = test.score;
        bars.scores.push_back(std::move(scores));
    }
    return bars;
}

QChart* KxmmarksOverTimeChart(const std::vector<HostLine>& lines) {
    QChart* chart = NewChart();
    auto* time_axis = new QDateTimeAxis;
    time_axis->setTitleText("time (UTC)");
    auto* marks_axis = new QValueAxis;
    marks_axis->setLabelFormat("%.0f");
    marks_axis->setTitleText("KXMMarks");
    chart->addAxis(time_axis, Qt::AlignBottom);
    chart->addAxis(marks_axis, Qt::AlignLeft);
    std::int64_t first = 0, last = 0;
    double highest = 0;
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* line = new QLineSeries;
        line->setName(Text(lines[i].host));
        QPen pen(HostColour(i));
        pen.setWidth(2);
        line->setPen(pen);
        line->setPointsVisible(true);
        for (const auto& [utc_ms, marks] : lines[i].points) {
            line->append(static_cast<qreal>(utc_ms), marks);
            first = any ? std::min(first, utc_ms) : utc_ms;
            last = any ? std::max(last, utc_ms) : utc_ms;
            highest = std::max(highest, marks);
            any = true;
        }
        chart->addSeries(line);
        line->attachAxis(time_axis);
        line->attachAxis(marks_axis);
    }
    // Whole days, a tick at each midnight (at most kMostTicks), so the labels are dates;
    // a run at midnight still stands clear of the axis's edge.
    constexpr std::int64_t kDay = 86400000;
    constexpr std::int64_t kMostTicks = 9;
    const std::int64_t start = (first - 1) / kDay * kDay - (first <= 0 ? kDay : 0);
    std::int64_t days = std::max<std::int64_t>(1, (last - start) / kDay + 1);
    const std::int64_t step = (days + kMostTicks - 2) / (kMostTicks - 1);
    days = (days + step - 1) / step * step;
    time_axis->setFormat("yyyy-MM-dd");
    time_axis->setTickCount(static_cast<int>(days / step) + 1);
    time_axis->setRange(QDateTime::fromMSecsSinceEpoch(start, Qt::UTC),
                        QDateTime::fromMSecsSinceEpoch(start + days * kDay, Qt::UTC));
    marks_axis->setRange(0, highest > 0 ? highest * 1.1 : 100);
    marks_axis->applyNiceNumbers();
    return chart;
}

int LatestScoresChartHeight(const ScoreBars& bars) {
    const int rows =
        static_cast<int>(bars.categories.size() * std::max<std::size_t>(1, bars.hosts.size()));
    return std::max(240, 140 + rows * 7 + static_cast<int>(bars.categories.size()) * 8);
}

QChart* LatestScoresChart(const ScoreBars& bars) {
    QChart* chart = NewChart();
    const int count = static_cast<int>(bars.categories.size());
    // The first test at the top: a category axis counts from the bottom.
    auto* tests_axis = new QBarCategoryAxis;
    QStringList categories;
    for (auto it = bars.categories.rbegin(); it != bars.categories.rend(); ++it)
        categories << Text(*it);
    tests_axis->setCategories(categories);
    QLogValueAxis* score_axis = MakeScoreAxis();
    score_axis->setTitleText("score (reference machine = 100)");
    std::vector<double> all;
    for (const auto& scores : bars.scores) all.insert(all.end(), scores.begin(), scores.end());
    const ScoreAxisRange range = ScoreAxisRangeOf(all);
    score_axis->setRange(range.low, range.high);
    score_axis->setBase(10);
    chart->addAxis(tests_axis, Qt::AlignLeft);
    chart->addAxis(score_axis, Qt::AlignBottom);
    auto* line_axis = new QValueAxis;
    line_axis->setRange(-0.5, count - 0.5);
    line_axis->setVisible(false);
    chart->addAxis(line_axis, Qt::AlignLeft);

    auto* series = new QHorizontalBarSeries;
    series->setBarWidth(0.85);
    // A category axis counts from the bottom, and so do the sets within a category: the
    // first host's bar stands on top, as in the legend.
    for (std::size_t h = bars.hosts.size(); h-- > 0;) {
        std::vector<double> scores(bars.scores[h].rbegin(), bars.scores[h].rend());
        series->append(MakeScoreBarSet(Text(bars.hosts[h]), scores, HostColour(h), range.low));
    }
    chart->addSeries(series);
    series->attachAxis(tests_axis);
    series->attachAxis(score_axis);
    QLineSeries* reference = MakeReferenceLine(count, Qt::Horizontal);
    chart->addSeries(reference);
    reference->attachAxis(score_axis);
    reference->attachAxis(line_axis);
    // The legend names the hosts in the list's order, as the bars stand.
    chart->legend()->setReverseMarkers(true);
    return chart;
}

}  // namespace kx
