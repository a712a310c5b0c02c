// The score chart of the comparison view: the reference machines' sheets and the figures
// formed from them, the chart's data, its axis, the bars and the reference line as the
// chart holds them, and the chart in the main window after a real run.
#include "main/shell/score_chart.h"

#include <QBarCategoryAxis>
#include <QBarLegendMarker>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFile>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QValueAxis>
#include <cmath>

#include "main/engine/report_lines.h"
#include "main/engine/run_mode.h"
#include "main/resources/comparison_sheets.h"
#include "main/shell/comparison_layout.h"
#include "main/shell/score_chart_data.h"
#include "shell_fixture.h"
#include "shell_tests.h"

namespace kxtest {
namespace {

QBarSeries* Bars(QChart* chart) {
    for (QAbstractSeries* s : chart->series())
        if (auto* bars = qobject_cast<QBarSeries*>(s)) return bars;
    return nullptr;
}

QLineSeries* ReferenceLine(QChart* chart) {
    for (QAbstractSeries* s : chart->series())
        if (auto* line = qobject_cast<QLineSeries*>(s); line && s->type() == QAbstractSeries::SeriesTypeLine)
            return line;
    return nullptr;
}

QBarSet* SetNamed(QBarSeries* bars, const QString& label) {
    for (QBarSet* set : bars->barSets())
        if (set->label() == label) return set;
    return nullptr;
}

QList<double> Values(const QBarSet* set) {
    QList<double> values;
    for (int i = 0; i < set->count(); ++i) values << set->at(i);
    return values;
}

// The bar sets drawn in the chosen machine's colour.
QStringList ChosenSets(QBarSeries* bars) {
    QStringList chosen;
    for (QBarSet* set : bars->barSets())
        if (set->color() == kx::ScoreChart::kChosenColour) chosen << set->label();
    return chosen;
}

QStringList VisibleLegend(QChart* chart) {
    QStringList labels;
    for (QLegendMarker* marker : chart->legend()->markers())
        if (marker->isVisible()) labels << marker->label();
    return labels;
}

// Whether the drawn chart holds pixels of that colour (the bars are filled with it).
bool Drawn(QWidget* chart, QColor colour) {
    const QImage image = chart->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
}

QString Name(int entry) { return QString::fromStdString(kx::scores()[static_cast<std::size_t>(entry)]); }

}  // namespace

class ScoreChartTest : public QObject, ShellFixture {
    Q_OBJECT

    QListWidget* list() const { return window->findChild<QListWidget*>("Other Results"); }
    kx::ScoreChart* chart() const { return window->findChild<kx::ScoreChart*>("ScoreChart"); }

private slots:
    void cleanup() { DropWindow(); }

    void theSheetsRenderAsTheyWereWritten() {
        // The six sheets' rows as the comparison view has always shown them, one row a line.
        QFile file(KESTRIX_REFERENCE_SHEETS);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> expected = file.readAll().split('\n');
        QCOMPARE(expected.size(),
                 kx::kReferenceSheets * kx::kSheetRows + 1);  // and the last newline
        for (int sheet = 0; sheet < kx::kReferenceSheets; ++sheet)
            for (int row = 0; row < kx::kSheetRows; ++row)
                QCOMPARE(
                    QByteArray::fromStdString(kx::specifics(sheet)[static_cast<std::size_t>(row)]),
                    expected[sheet * kx::kSheetRows + row]);
    }

    void everySheetGivesItsThreeFigures() {
        // KXMMarks as the sheet states it; RidavovIdar and VERArar the rounded means of
        // the sheet's integer and floating-point test scores (the sort line twice).
        const struct {
            int sheet;
            kx::OverallFigures figures;
        } cases[] = {
            {0, {100, 100, 100}}, {1, {100, 100, 100}}, {2, {93, 94, 92}},
            {3, {89, 91, 86}},    {4, {111, 103, 120}}, {5, {120, 109, 134}},
        };
        for (const auto& c : cases)
            QCOMPARE(kx::ReferenceOverallFigures(
                         kx::ReferenceSheets()[static_cast<std::size_t>(c.sheet)]),
                     c.figures);
    }

    void theSheetsOwnKXMMarksIsTheRoundedMeanOfItsTestScores() {
        // The rule the other two figures are formed by gives each sheet's stated KXMMarks.
        for (const kx::ReferenceSheet& sheet : kx::ReferenceSheets()) {
            const long all =
                kx::MeanScore(kx::ReferenceTestScores(sheet), [](int) { return true; });
            QCOMPARE(all, sheet.kxmmarks);
        }
        const auto tyan = kx::ReferenceTestScores(kx::ReferenceSheets()[5]);
        QCOMPARE(tyan[0], 94L);  // both sorts take line 1's score
        QCOMPARE(tyan[1], 94L);
        QCOMPARE(tyan[9], 143L);
        QCOMPARE(tyan[10], 159L);
        // 651 / 6 is 108.5: halves go up.
        QCOMPARE(kx::MeanScore(tyan, kx::IsIntegerTest), 109L);
    }

    void theChartDataNamesTheChosenReferenceMachine() {
        const kx::OverallFigures run{623892, 26698, 1340525};
        const struct {
            int entry, chosen;
        } cases[] = {{2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {0, -1}, {1, -1}, {-1, -1}};
        for (const auto& c : cases) {
            const kx::ScoreChartData data = kx::MakeScoreChartData(run, c.entry, 0);
            QCOMPARE(data.chosen, c.chosen);
            QCOMPARE(data.run, std::optional<kx::OverallFigures>(run));
            QCOMPARE(data.references.size(), std::size_t{5});
            for (std::size_t i = 0; i < 5; ++i) {
                QCOMPARE(data.references[i].entry, static_cast<int>(i) + 2);
                QCOMPARE(QString::fromStdString(data.references[i].name), Name(static_cast<int>(i) + 2));
            }
            QCOMPARE(data.references[2].figures, (kx::OverallFigures{89, 91, 86}));
        }
        // Entry 2 follows the multi-thread setting; both of its sheets score 100.
        QCOMPARE(kx::MakeScoreChartData(std::nullopt, 2, 1).references[0].figures, (kx::OverallFigures{100, 100, 100}));
        QVERIFY(!kx::MakeScoreChartData(std::nullopt, 2, 1).run.has_value());
    }

    void theScoreAxisSpansEveryFigureInWholePowersOfTen() {
        const struct {
            std::optional<kx::OverallFigures> run;
            double low, high;
        } cases[] = {
            {std::nullopt, 10, 1000},                      // the reference machines alone
            {kx::OverallFigures{623892, 26698, 1340525}, 10, 1e7},
            {kx::OverallFigures{5, 7, 0}, 1, 1000},        // a 0 does not pull the floor down
            {kx::OverallFigures{1000, 1000, 1000}, 10, 1000},
            {kx::OverallFigures{1001, 50, 60}, 10, 1e4},
        };
        for (const auto& c : cases) {
            const kx::ScoreAxisRange range = kx::ScoreAxisRangeFor(kx::MakeScoreChartData(c.run, 2, 0));
            QCOMPARE(range.low, c.low);
            QCOMPARE(range.high, c.high);
        }
        // Six powers of ten: a label each on 200 pixels, every second on 100, every third on 50.
        const kx::ScoreAxisRange six{10, 1e7};
        QCOMPARE(kx::ScoreAxisBaseFor(200, six), 10);
        QCOMPARE(kx::ScoreAxisBaseFor(6 * kx::kScoreLabelSpacing, six), 10);
        QCOMPARE(kx::ScoreAxisBaseFor(100, six), 100);
        QCOMPARE(kx::ScoreAxisBaseFor(50, six), 1000);
    }

    void theBarsHoldThisRunAndTheReferenceMachinesWithTheChosenOneMarked() {
        kx::ScoreChart view;
        view.resize(480, 300);
        view.show();
        view.Show(kx::MakeScoreChartData(kx::OverallFigures{623892, 26698, 1340525}, 4, 0));
        QApplication::processEvents();
        QBarSeries* bars = Bars(view.chart());
        QVERIFY(bars);
        QStringList labels;
        for (QBarSet* set : bars->barSets()) labels << set->label();
        QCOMPARE(labels, (QStringList{"This run", Name(2), Name(3), Name(4), Name(5), Name(6)}));
        QCOMPARE(Values(bars->barSets()[0]), (QList<double>{623892, 26698, 1340525}));
        QCOMPARE(Values(SetNamed(bars, Name(4))), (QList<double>{89, 91, 86}));
        QCOMPARE(Values(SetNamed(bars, Name(6))), (QList<double>{120, 109, 134}));
        QCOMPARE(bars->barSets()[0]->color(), kx::ScoreChart::kRunColour);
        QCOMPARE(ChosenSets(bars), QStringList{Name(4)});
        QCOMPARE(SetNamed(bars, Name(2))->color(), kx::ScoreChart::kOtherColour);
        // The chosen machine's bars carry their figures; this run's stand under the names.
        QCOMPARE(SetNamed(bars, Name(4))->labelColor(), QColor(Qt::black));
        QCOMPARE(SetNamed(bars, Name(3))->labelColor().alpha(), 0);
        auto* figures = qobject_cast<QBarCategoryAxis*>(bars->attachedAxes().value(0));
        QVERIFY(figures);
        QCOMPARE(figures->categories(),
                 (QStringList{"KXMMarks<br>623892", "RidavovIdar<br>26698", "VERArar<br>1340525"}));
        QCOMPARE(VisibleLegend(view.chart()),
                 (QStringList{"This run", Name(4), "other machines", "reference = 100"}));
        QVERIFY(view.chart()->title().isEmpty());

        // The score axis is logarithmic and spans every bar.
        QLogValueAxis* score = nullptr;
        for (QAbstractAxis* axis : bars->attachedAxes())
            if (auto* log = qobject_cast<QLogValueAxis*>(axis)) score = log;
        QVERIFY(score);
        QCOMPARE(score->min(), 10.0);
        QCOMPARE(score->max(), 1e7);

        // The reference machine's 100 runs across all three figures, on the same axis.
        QLineSeries* line = ReferenceLine(view.chart());
        QVERIFY(line);
        QCOMPARE(line->points(), (QList<QPointF>{{-0.5, 100.0}, {2.5, 100.0}}));
        QVERIFY(line->attachedAxes().contains(score));
        QValueAxis* across = nullptr;
        for (QAbstractAxis* axis : line->attachedAxes())
            if (auto* value = qobject_cast<QValueAxis*>(axis)) across = value;
        QVERIFY(across);
        QCOMPARE(across->min(), -0.5);
        QCOMPARE(across->max(), 2.5);

        // Drawn: this run's bars, the chosen machine's and the line show in their colours.
        QVERIFY(Drawn(&view, kx::ScoreChart::kRunColour));
        QVERIFY(Drawn(&view, kx::ScoreChart::kChosenColour));
        QVERIFY(Drawn(&view, kx::ScoreChart::kReferenceLineColour));
    }

    // A stored run without floating-point tests has a VERArar of 0: its bar sits at the
    // axis's floor, so its figures are told under the names instead of on the bars.
    void aChosenMachineWithAFigureOfZeroHasItsFiguresUnderTheNames() {
        kx::ScoreChart view;
        view.resize(480, 300);
        view.show();
        kx::ReferenceMachine stored{"Run 1 - vm", 8, kx::OverallFigures{16575, 16575, 0}};
        view.Show(kx::WithChosenMachine(kx::MakeScoreChartData(kx::OverallFigures{623892, 26698, 1340525}, 0, 0),
                                        stored));
        QApplication::processEvents();
        QBarSeries* bars = Bars(view.chart());
        QVERIFY(bars);
        QCOMPARE(ChosenSets(bars), QStringList{"Run 1 - vm"});
        QCOMPARE(SetNamed(bars, "Run 1 - vm")->labelColor().alpha(), 0);
        auto* figures = qobject_cast<QBarCategoryAxis*>(bars->attachedAxes().value(0));
        QVERIFY(figures);
        const QString colour = kx::ScoreChart::kChosenColour.name();
        QCOMPARE(figures->categories(),
                 (QStringList{"KXMMarks<br>623892<br><font color=\"" + colour + "\">16575</font>",
                              "RidavovIdar<br>26698<br><font color=\"" + colour + "\">16575</font>",
                              "VERArar<br>1340525<br><font color=\"" + colour + "\">0</font>"}));
    }

    void beforeARunTheChartShowsTheReferenceMachinesAlone() {
        kx::ScoreChart view;
        view.resize(480, 300);
        view.show();
        view.Show(kx::MakeScoreChartData(std::nullopt, 0, 0));
        QApplication::processEvents();
        QBarSeries* bars = Bars(view.chart());
        QCOMPARE(bars->count(), 5);
        QVERIFY(!SetNamed(bars, "This run"));
        QVERIFY(ChosenSets(bars).isEmpty());
        QCOMPARE(view.chart()->title(), QString("No CPU run to compare yet"));
        auto* figures = qobject_cast<QBarCategoryAxis*>(bars->attachedAxes().value(0));
        QCOMPARE(figures->categories(), (QStringList{"KXMMarks", "RidavovIdar", "VERArar"}));
        QCOMPARE(VisibleLegend(view.chart()), (QStringList{"reference machines", "reference = 100"}));
        QVERIFY(!Drawn(&view, kx::ScoreChart::kRunColour));
        QVERIFY(!Drawn(&view, kx::ScoreChart::kChosenColour));
        QVERIFY(Drawn(&view, kx::ScoreChart::kOtherColour));
    }

    void afterARunTheChartShowsItsOverallLineAndFollowsTheList() {
        MakeWindow();
        RunOnlyCpuTests({7});  // modular arithmetic: an integer test, so VERArar is 0
        QVERIFY(RunNewTest());
        QVERIFY(chart());  // command 111 at the end of the run built the view
        long kxmmarks = -1, ridavovidar = -1, verarar = -1;
        for (const std::string& line : lines())
            std::sscanf(line.c_str(), "OVERALL SCORE: %ld KXMMarks  RidavovIdar:  %ld  VERArar:  %ld", &kxmmarks,
                        &ridavovidar, &verarar);
        QVERIFY(kxmmarks > 0);
        QCOMPARE(verarar, 0L);
        QBarSeries* bars = Bars(chart()->chart());
        QBarSet* run = SetNamed(bars, "This run");
        QVERIFY(run);
        QCOMPARE(run->at(0), static_cast<double>(kxmmarks));
        QCOMPARE(run->at(1), static_cast<double>(ridavovidar));
        // A 0 is drawn at the floor of the logarithmic axis, with no height; its category
        // states it.
        auto* figures = qobject_cast<QBarCategoryAxis*>(bars->attachedAxes().value(0));
        QCOMPARE(figures->categories().value(2), QString("VERArar<br>0"));
        QCOMPARE(figures->categories().value(0), QString("KXMMarks<br>%1").arg(kxmmarks));
        QCOMPARE(ChosenSets(bars), QStringList{Name(2)});  // the list selects entry 2

        list()->setCurrentRow(5);
        bars = Bars(chart()->chart());
        QCOMPARE(ChosenSets(bars), QStringList{Name(5)});
        QCOMPARE(SetNamed(bars, "This run")->at(0), static_cast<double>(kxmmarks));
        list()->setCurrentRow(1);
        QVERIFY(ChosenSets(Bars(chart()->chart())).isEmpty());

        // A run without the CPU suite (a disk test on no drive) leaves nothing to compare.
        for (auto& flag : kx::DRIVECHOSEN) flag = 0;
        window->Command(kx::cmd::RunDiskTest);
        AnswerBox("No");  // the save question
        QVERIFY(RunNewTest());
        QVERIFY(chart());
        QVERIFY(!SetNamed(Bars(chart()->chart()), "This run"));
        QCOMPARE(chart()->chart()->title(), QString("No CPU run to compare yet"));
    }

    void theChartSitsUnderTheSheetAndLeavesItsPlaceWhenClosed() {
        MakeWindow();
        window->Command(kx::cmd::ResultComparisons);
        QApplication::processEvents();
        auto frame = [](QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
        QWidget* sheet = window->findChild<QWidget*>("ScrollClass");
        for (QSize size : {QSize(1000, 700), QSize(1260, 900), QSize(640, 480)}) {
            window->resize(size);
            QApplication::processEvents();
            const QSize client = window->clientSize();
            const kx::ComparisonSlots slots_now = kx::ComparisonSlotsFor(client, true);
            QCOMPARE(frame(list())->geometry(), slots_now.list);
            QCOMPARE(frame(sheet)->geometry(), slots_now.sheet);
            QCOMPARE(frame(chart())->geometry(), slots_now.chart);
            // The three tile the right half's height without overlapping.
            QCOMPARE(slots_now.sheet.top(), slots_now.list.bottom() + 1);
            QCOMPARE(slots_now.chart.top(), slots_now.sheet.bottom() + 1);
            QVERIFY(slots_now.chart.bottom() < client.height());
            QVERIFY(client.height() - 1 - slots_now.chart.bottom() <= 3);
            // The chart keeps a readable height while the sheet keeps at least as much.
            const int lower = 3 * client.height() / 4;
            QVERIFY(slots_now.chart.height() >= std::min(kx::kChartHeight, lower / 2));
            QVERIFY(slots_now.sheet.height() >= slots_now.chart.height());
        }
        // Moved by the user, the chart goes back to its slot, as the sheet does.
        frame(chart())->move(0, 0);
        QApplication::processEvents();
        QCOMPARE(frame(chart())->geometry(), kx::ComparisonSlotsFor(window->clientSize(), true).chart);

        const QPointer<QMdiSubWindow> chart_frame = frame(chart());
        chart_frame->close();
        QVERIFY(WaitUntil([&] { return !chart_frame; }, 2000));
        const QSize client = window->clientSize();
        QCOMPARE(frame(sheet)->geometry(), QRect(client.width() / 2, client.height() / 4, client.width() / 2,
                                                 3 * client.height() / 4));
        window->resize(1000, 650);
        QApplication::processEvents();
        QCOMPARE(frame(sheet)->geometry(), kx::ComparisonSlotsFor(window->clientSize(), false).sheet);
    }
};

static RegisterShellTest<ScoreChartTest> registered;

}  // namespace kxtest

#include "score_chart_test.moc"
