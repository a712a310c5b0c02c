// The results page drawn without a display.
#include "main/cli/history_page.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "main/charts/chart_svg.h"
#include "main/charts/history_charts.h"

namespace kx::cli {
namespace {

// The page is a file for a browser: Qt's notes on fonts or the platform are no user's.
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

// A QApplication on the offscreen platform for as long as the charts are drawn; the
// program is one that runs without a display, and this command needs none.
class OffscreenApplication {
  public:
    OffscreenApplication() : previous_(qInstallMessageHandler(Silent)) {
        if (QCoreApplication::instance()) return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The time axis is labelled in UTC, as the table is.
        qputenv("TZ", "UTC");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // The charts' labels as legible as the page's text beside them.
        QFont font = QApplication::font();
        font.setPointSizeF(11);
        QApplication::setFont(font);
    }
    ~OffscreenApplication() {
        app_.reset();
        qInstallMessageHandler(previous_);
    }
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;

  private:
    QtMessageHandler previous_;
    char name_[12] = "kestrix-cli";
    char* argv_[2] = {name_, nullptr};
    int argc_ = 1;
    std::unique_ptr<QApplication> app_;
};

constexpr int kChartWidth = 1000;
constexpr int kTimeChartHeight = 380;

}  // namespace

bool MakeHistoryPage(history::ResultsDatabase& db, const std::vector<history::RunSummary>& listed,
                     const HistoryPageSource& source, std::string* page, std::string* error) {
    std::vector<history::StoredRun> runs;
    runs.reserve(listed.size());
    for (const history::RunSummary& summary : listed) {
        auto run = db.Show(summary.id, error);
        if (!run) return false;
        runs.push_back(std::move(*run));
    }
    const std::vector<const history::StoredRun*> latest = LatestRunOfEachHost(runs);
    HistoryPageCharts charts;
    {
        OffscreenApplication app;
        const std::vector<HostLine> lines = KxmmarksLines(runs);
        if (!lines.empty())
            charts.kxmmarks_over_time =
                ChartSvg(KxmmarksOverTimeChart(lines), QSize(kChartWidth, kTimeChartHeight),
                         "KXMMarks over time");
        const ScoreBars bars = LatestScoreBars(latest);
        if (!bars.categories.empty())
            charts.latest_scores =
                ChartSvg(LatestScoresChart(bars), QSize(kChartWidth, LatestScoresChartHeight(bars)),
                         "Each test's score, latest run of each host");
    }
    *page = HistoryPage(source, runs, latest, charts);
    return true;
}

}  // namespace kx::cli
