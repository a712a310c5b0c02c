// The score chart of the comparison view: the reference machines' sheets and the figures
// formed from them, the chart's data, its axis, the bars and the reference line as the
// chart holds them, and the chart in the main window after a real run.
#include "main/shell/score_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "main/engine/report_lines.h"
#include "main/engine/run_mode.h"
#include "main/shell/comparison_layout.h"
#include "main/shell/comparison_sheets.h"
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
        if (auto* line = qobject_cast<QLineSeries*>(s);
            line && s->type() == QAbstractSeries::SeriesTypeLine)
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

// The chart's own text item of that name: "FigureName0".."FigureName2" (a figure's
// name with the figures under it) and "Legend".
QGraphicsTextItem* TextItem(QChartView* view, const QString& name) {
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->objectName() == name)
            return text;
    return nullptr;
}
QStringList FigureNames(QChartView* view) {
    QStringList names;
    for (int f = 0; f < kx::kOverallFigureCount; ++f) {
        QGraphicsTextItem* item = TextItem(view, QString("FigureName%1").arg(f));
        names << (item ? item->toPlainText() : QString());
    }
    return names;
}
QString Legend(QChartView* view) {
    QGraphicsTextItem* item = TextItem(view, "Legend");
    return item ? item->toPlainText() : QString();
}

// Whether the drawn chart holds pixels of that colour (the bars are filled with it).
bool Drawn(QWidget* chart, QColor colour) {
    const QImage image = chart->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
}

// The chart's texts as drawn: every visible text item of its scene (axis labels, bar
// labels, legend entries, title), with its plain text and its rectangle in the view.
struct DrawnText {
    QString text;
    QRect rect;
};
QList<DrawnText> DrawnTexts(QChartView* view) {
    QList<DrawnText> texts;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        if (text->defaultTextColor().alpha() == 0) continue;
        texts << DrawnText{text->toPlainText(),
                           view->mapFromScene(text->sceneBoundingRect()).boundingRect()};
    }
    return texts;
}

// What is wrong with the drawn texts: one cut to "...", past the chart's edge or over
// another, or an expected text not drawn whole; "" when nothing is.
QString TextFaults(QChartView* view, const QStringList& expected) {
    const QList<DrawnText> texts = DrawnTexts(view);
    const QRect area = view->viewport()->rect();
    QStringList faults;
    for (const DrawnText& t : texts) {
        if (t.text.contains("...") || t.text.contains(QChar(0x2026))) faults << "cut: " + t.text;
        if (!area.contains(t.rect))
            faults << QString("outside %1x%2: %3 at %4,%5 %6x%7")
                          .arg(area.width())
                          .arg(area.height())
                          .arg(t.text)
                          .arg(t.rect.x())
                          .arg(t.rect.y())
                          .arg(t.rect.width())
                          .arg(t.rect.height());
        for (const DrawnText& u : texts)
            if (&t < &u && t.rect.intersects(u.rect))
                faults << "over each other: " + t.text + " / " + u.text;
    }
    for (const QString& e : expected)
        if (std::none_of(texts.begin(), texts.end(),
                         [&](const DrawnText& t) { return t.text == e; }))
            faults << "not drawn whole: " + e;
    return faults.join("; ").replace('\n', '|');
}

QString Name(int entry) {
    return QString::fromStdString(kx::scores()[static_cast<std::size_t>(entry)]);
}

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
                QCOMPARE(QString::fromStdString(data.references[i].name),
                         Name(static_cast<int>(i) + 2));
            }
            QCOMPARE(data.references[2].figures, (kx::OverallFigures{89, 91, 86}));
        }
        // Entry 2 follows the multi-thread setting; both of its sheets score 100.
        QCOMPARE(kx::MakeScoreChartData(std::nullopt, 2, 1).references[0].figures,
                 (kx::OverallFigures{100, 100, 100}));
        QVERIFY(!kx::MakeScoreChartData(std::nullopt, 2, 1).run.has_value());
    }

    void theScoreAxisSpansEveryFigureInWholePowersOfTen() {
        const struct {
            std::optional<kx::OverallFigures> run;
            double low, high;
        } cases[] = {
            {std::nullopt, 10, 1000},  // the reference machines alone
            {kx::OverallFigures{623892, 26698, 1340525}, 10, 1e7},
            {kx::OverallFigures{5, 7, 0}, 1, 1000},  // a 0 does not pull the floor down
            {kx::OverallFigures{1000, 1000, 1000}, 10, 1000},
            {kx::OverallFigures{1001, 50, 60}, 10, 1e4},
        };
        for (const auto& c : cases) {
            const kx::ScoreAxisRange range =
                kx::ScoreAxisRangeFor(kx::MakeScoreChartData(c.run, 2, 0));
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
        // This run's figures and the chosen machine's stand under the names, no bar
        // carries one.
        QVERIFY(!bars->isLabelsVisible());
        auto* figures = qobject_cast<QBarCategoryAxis*>(bars->attachedAxes().value(0));
        QVERIFY(figures);
        QCOMPARE(figures->categories(), (QStringList{"KXMMarks", "RidavovIdar", "VERArar"}));
        QCOMPARE(FigureNames(&view), (QStringList{"KXMMarks\n623892\n89", "RidavovIdar\n26698\n91",
                                                  "VERArar\n1340525\n86"}));
        QCOMPARE(Legend(&view), QString("\u25A0 This run   \u25A0 " + Name(4) +
                                        "   \u25A0 other machines   \u2012\u2012 reference = 100"));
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
    // axis's floor, and its figure under the name says 0.
    void aChosenMachineWithAFigureOfZeroHasItsFiguresUnderTheNames() {
        kx::ScoreChart view;
        view.resize(480, 300);
        view.show();
        kx::ReferenceMachine stored{"Run 1 - vm", 8, kx::OverallFigures{16575, 16575, 0}};
        view.Show(kx::WithChosenMachine(
            kx::MakeScoreChartData(kx::OverallFigures{623892, 26698, 1340525}, 0, 0), stored));
        QApplication::processEvents();
        QBarSeries* bars = Bars(view.chart());
        QVERIFY(bars);
        QCOMPARE(ChosenSets(bars), QStringList{"Run 1 - vm"});
        QCOMPARE(Values(SetNamed(bars, "Run 1 - vm")), (QList<double>{16575, 16575, 10}));
        QCOMPARE(FigureNames(&view),
                 (QStringList{"KXMMarks\n623892\n16575", "RidavovIdar\n26698\n16575",
                              "VERArar\n1340525\n0"}));
    }

    // Every text of the chart whole and inside it at the window's usual sizes, with the
    // widest figures a run gives and the longest name a chosen machine has: a stored
    // run's VERArar on the last bar, the overclocked Micron in the legend.
    void everyNameAndFigureIsWholeInsideTheChart_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("stored");
        for (QSize size : {QSize(960, 768), QSize(800, 600)})
            for (bool stored : {true, false})
                QTest::addRow("%dx%d %s", size.width(), size.height(),
                              stored ? "stored run" : "Micron")
                    << size << stored;
    }
    void everyNameAndFigureIsWholeInsideTheChart() {
        QFETCH(QSize, size);
        QFETCH(bool, stored);
        // A chart of the size the comparison view gives it in a window of that size (the
        // view's own chart follows the list, which lists the stored runs in the meantime).
        MakeWindow();
        window->resize(size);
        window->Command(kx::cmd::ResultComparisons);
        QApplication::processEvents();
        QVERIFY(chart());
        kx::ScoreChart view;
        view.resize(chart()->size());
        view.show();
        const kx::OverallFigures run{623892, 26698, 1340525};
        kx::ScoreChartData data = kx::MakeScoreChartData(run, 2, 0);
        if (stored)
            data = kx::WithChosenMachine(
                data, {"Run 1 - vm", 8, kx::OverallFigures{610042, 25873, 1474132}});
        view.Show(data);
        const kx::OverallFigures& chosen =
            data.references[static_cast<std::size_t>(data.chosen)].figures;
        QStringList expected;
        for (int f = 0; f < kx::kOverallFigureCount; ++f) {
            const std::size_t i = static_cast<std::size_t>(f);
            expected
                << QString("%1\n%2\n%3").arg(kx::kOverallFigureNames[i]).arg(run[i]).arg(chosen[i]);
        }
        expected << QString(
                        "\u25A0 This run   \u25A0 %1   \u25A0 other machines   \u2012\u2012 "
                        "reference = 100")
                        .arg(stored ? QString("Run 1 - vm") : Name(2));
        // The chart lays itself out from the event loop: it is right once it settles.
        QString faults;
        const bool whole =
            WaitUntil([&] { return (faults = TextFaults(&view, expected)).isEmpty(); }, 5000);
        QVERIFY2(whole, qPrintable(faults));
        // The plot keeps a height of its own above the texts.
        QVERIFY(view.chart()->plotArea().height() >= 3 * kx::kScoreLabelSpacing);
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
        QCOMPARE(FigureNames(&view), (QStringList{"KXMMarks", "RidavovIdar", "VERArar"}));
        QCOMPARE(Legend(&view),
                 QString("\u25A0 reference machines   \u2012\u2012 reference = 100"));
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
            std::sscanf(line.c_str(),
                        "OVERALL SCORE: %ld KXMMarks  RidavovIdar:  %ld  VERArar:  %ld", &kxmmarks,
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
        QCOMPARE(ChosenSets(bars), QStringList{Name(2)});  // the list selects entry 2
        const QBarSet* chosen = SetNamed(bars, Name(2));
        QCOMPARE(FigureNames(chart()).value(2), QString("VERArar\n0\n%1").arg(chosen->at(2)));
        QCOMPARE(FigureNames(chart()).value(0),
                 QString("KXMMarks\n%1\n%2").arg(kxmmarks).arg(chosen->at(0)));

        list()->setCurrentRow(5);
        bars = Bars(chart()->chart());
        QCOMPARE(ChosenSets(bars), QStringList{Name(5)});
        QCOMPARE(SetNamed(bars, "This run")->at(0), static_cast<double>(kxmmarks));
        list()->setCurrentRow(1);
        QVERIFY(ChosenSets(Bars(chart()->chart())).isEmpty());

        // A run without the CPU suite (a disk test on no drive) leaves nothing to compare.
        for (int c = kx::cmd::FirstDrive; c <= kx::cmd::LastDrive; ++c)
            if (QAction* drive = item(c); drive && drive->isChecked()) drive->trigger();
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
        QCOMPARE(frame(chart())->geometry(),
                 kx::ComparisonSlotsFor(window->clientSize(), true).chart);

        const QPointer<QMdiSubWindow> chart_frame = frame(chart());
        chart_frame->close();
        QVERIFY(WaitUntil([&] { return !chart_frame; }, 2000));
        const QSize client = window->clientSize();
        QCOMPARE(frame(sheet)->geometry(), QRect(client.width() / 2, client.height() / 4,
                                                 client.width() / 2, 3 * client.height() / 4));
        window->resize(1000, 650);
        QApplication::processEvents();
        QCOMPARE(frame(sheet)->geometry(),
                 kx::ComparisonSlotsFor(window->clientSize(), false).sheet);
    }
};

static RegisterShellTest<ScoreChartTest> registered;

}  // namespace kxtest

#include "score_chart_test.moc"
