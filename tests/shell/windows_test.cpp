// The results window's scrolling, the comparison view and the progress window.
#include <QImage>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>

#include "main/engine/progress.h"
#include "main/shell/comparison_sheets.h"
#include "main/shell/progress_bar.h"
#include "main/shell/scroll_rules.h"
#include "shell_fixture.h"
#include "shell_tests.h"

namespace kxtest {

// Checks scrolling, the comparison view and the progress window, partly through pure functions fed
// literal numbers and partly through a real main window. Each test gets a fresh window from the
// fixture, drives it with commands, scroll requests or resizes, then reads back positions, list
// rows, widget properties or painted pixels. Effects that may arrive later are polled with a time
// limit instead of being compared at once. The progress window and its fraction live in the
// engine's global state, not in the main window, so cleanup closes that window separately.
class WindowsTest : public QObject, ShellFixture {
    Q_OBJECT

    QListWidget* list() const { return window->findChild<QListWidget*>("Other Results"); }
    // Both lookups search by object name afresh and give null once the widget is destroyed, so a
    // test can use them to see that a child is gone. A hidden child would still be found.
    QWidget* sheet() const { return window->findChild<QWidget*>("ScrollClass"); }

  private slots:
    void init() { MakeWindow(); }
    // Qt Test calls this after a test function even when a failed check made it return early, so a
    // progress window left open there cannot reach the next test.
    void cleanup() {
        kx::CloseProgressWindow();
        DropWindow();
    }

    // The vertical limit is the client height in pixels plus 2, less the whole lines that fit: 600
    // / 16 = 37, giving 565. The horizontal one uses half the client width in integer division:
    // (696 - 400) / 400 is 0, so 64 remains, while (2000 - 50) / 50 is 39, giving 83.
    void scrollLimitsComeFromTheClientSizeInPixels() {
        QCOMPARE(kx::VerticalScrollMax(600, 16), 600 + 2 - 37);
        QCOMPARE(kx::VerticalScrollMax(0, 16), 2);
        QCOMPARE(kx::HorizontalScrollMax(800, 60 * 8 + 18 * 12, 64), (696 - 400) / 400 + 64);
        QCOMPARE(kx::HorizontalScrollMax(100, 2000, 44), (2000 - 50) / 50 + 44);
        // With the flag set, capitals count as one and a half times the character width, cut to an
        // integer: 7 * 3 / 2 = 10. Without it they are as wide as the other characters.
        const kx::TextMetrics variable = kx::MakeTextMetrics(7, 15, true);
        QCOMPARE(variable.nCaps, 10);
        QCOMPARE(variable.nMaxWidth, 60 * 7 + 18 * 10);
        QCOMPARE(kx::MakeTextMetrics(7, 15, false).nCaps, 7);
    }

    // A step is taken whole or not at all, never shortened to fit: from 8 with limit 10, a step of
    // 5 is refused though 2 would be allowed. Both ends of the range count as inside.
    void aStepThatWouldLeaveTheRangeIsIgnored() {
        struct Case {
            int pos, max, step;
            bool allowed;
        } cases[] = {{0, 10, 1, true},  {0, 10, -1, false}, {8, 10, 5, false}, {8, 10, 2, true},
                     {5, 10, -5, true}, {5, 10, -6, false}, {0, 0, 0, true}};
        for (const Case& c : cases) QCOMPARE(kx::StepAllowed(c.pos, c.max, c.step), c.allowed);
    }

    void nearTheEndPageStepsDoNothingAndLineStepsReachIt() {
        kx::ResultsWindow* r = window->results();
        r->SetLimits(100, 70);
        const int page = r->PageLines();
        // With a page of one line the start position below would already be the limit, leaving the
        // line steps nothing to cover.
        QVERIFY(page > 1);
        // One page on from here would be 101, just past the limit of 100, so the page step must
        // leave the position alone.
        r->Scroll(Qt::Vertical, kx::ScrollRequest::ThumbReleased, 100 - page + 1);
        QCOMPARE(r->vpos(), 100 - page + 1);
        r->Scroll(Qt::Vertical, kx::ScrollRequest::PageForward);
        QCOMPARE(r->vpos(), 100 - page + 1);
        // It takes page - 1 line steps to reach 100; the last four must be ignored.
        for (int i = 0; i < page + 3; ++i) r->Scroll(Qt::Vertical, kx::ScrollRequest::LineForward);
        QCOMPARE(r->vpos(), 100);
        r->Scroll(Qt::Vertical, kx::ScrollRequest::Top);
        QCOMPARE(r->vpos(), 0);
        r->Scroll(Qt::Vertical, kx::ScrollRequest::Bottom);
        QCOMPARE(r->vpos(), 100);
        // Dragging alone does not move the view; only the released thumb does, as used above.
        r->Scroll(Qt::Vertical, kx::ScrollRequest::ThumbTracking, 3);
        QCOMPARE(r->vpos(), 100);

        // Horizontally 8 characters a page, never beyond the limit.
        for (int i = 0; i < 20; ++i) r->Scroll(Qt::Horizontal, kx::ScrollRequest::PageForward);
        // Eight page steps reach 64; the ninth would give 72, past the limit of 70, so the other
        // twelve do nothing. A line step still fits.
        QCOMPARE(r->hpos(), 64);
        r->Scroll(Qt::Horizontal, kx::ScrollRequest::LineForward);
        QCOMPARE(r->hpos(), 65);
    }

    void theFollowingPositionKeepsTheLastLineWholeAndOnlyMovesForward() {
        struct Case {
            int pos, max, last, visible, expected;
        } cases[] = {
            {0, 100, 3, 10, 0},     // the text fits: no move
            {0, 100, 8, 10, 0},     // line 8 sits in row 9 of 10
            {0, 100, 9, 10, 1},     // line 9 would be cut: one line on
            {0, 100, 30, 10, 22},   //
            {25, 100, 30, 10, 25},  // already further on: never back
            {0, 5, 30, 10, 5},      // never past the limit
        };
        for (const Case& c : cases)
            QCOMPARE(kx::FollowingPosition(c.pos, c.max, c.last, c.visible), c.expected);
    }

    void theResultsWindowFollowsARunUnlessTheUserScrollsBack() {
        kx::ResultsWindow* r = window->results();
        // A low window makes even a short run overflow the view; the check on the row count
        // confirms that the resize gave such a height.
        window->resize(1000, 170);
        QApplication::processEvents();
        const int visible = r->viewport()->height() / r->metrics().nYChar;
        QVERIFY2(visible >= 2 && visible <= 8, qPrintable(QString::number(visible)));

        // Left alone, the newest line stays in sight as the run writes.
        RunOnlyCpuTests({7});  // not a sort: a fast machine ends those with a box
        QVERIFY(RunNewTest());
        const int last = static_cast<int>(lines().size()) - 1;
        // Without this the text would fit, the position would stay 0 and following would not be
        // tested.
        QVERIFY(last + 2 > visible);
        QCOMPARE(r->vpos(), last + 2 - visible);
        QVERIFY(r->LineVisible(last));

        // Scrolled back once during the next run, the view stays where the user put it.
        bool finished = false;
        connect(window.get(), &kx::MainWindow::runFinished, this, [&] { finished = true; });
        AnswerBox("No");  // the save question
        window->Command(kx::cmd::NewTest);
        // Waiting for a position above 1 leaves room to scroll back one line without landing at
        // the top. The run must still be going, or no later output could pull the view along.
        QVERIFY(WaitUntil([&] { return r->vpos() > 1 || finished; }, 60000));
        QVERIFY(!finished);
        const std::size_t count = lines().size();
        r->Scroll(Qt::Vertical, kx::ScrollRequest::LineBack);
        const int held = r->vpos();
        QVERIFY(WaitUntil([&] { return finished; }, 120000));
        QApplication::processEvents();
        // Proves that lines were written after the count was taken, so the unchanged position
        // means that following had stopped.
        QVERIFY(lines().size() > count);
        QCOMPARE(r->vpos(), held);
        QVERIFY(!r->LineVisible(static_cast<int>(lines().size()) - 1));
    }

    // Entry 2 shows sheet 0 or 1 depending on the setting, so later entries sit one sheet lower:
    // entry 6 shows sheet 5. Entries 0 and 1 have no sheet, nor has -1, which is Qt's row number
    // for no selection.
    void theSheetFollowsTheListEntryAndTheMultiThreadSetting() {
        QCOMPARE(kx::SheetForEntry(2, 1), &kx::specifics(0));
        QCOMPARE(kx::SheetForEntry(2, 0), &kx::specifics(1));
        for (int entry = 3; entry <= 6; ++entry)
            QCOMPARE(kx::SheetForEntry(entry, 0), &kx::specifics(entry - 1));
        QVERIFY(!kx::SheetForEntry(0, 1));
        QVERIFY(!kx::SheetForEntry(1, 1));
        QVERIFY(!kx::SheetForEntry(-1, 1));
        QCOMPARE(QString::fromStdString(kx::specifics(0)[6]),
                 QString("Multi-Threaded Test Specific Results"));
        QCOMPARE(QString::fromStdString(kx::specifics(1)[6]),
                 QString("Single-Threaded Test Specific Results"));
        QCOMPARE(kx::specifics(5)[31], std::string(47, '-'));

        window->Command(kx::cmd::ResultComparisons);
        QVERIFY(list());
        QCOMPARE(list()->count(), 7);
        QCOMPARE(list()->item(1)->text(), QString(68, '-'));
        QCOMPARE(list()->currentRow(), 2);
        // The sheet's "lastm" property holds the list row it last took up, which shows that the
        // selection reached it.
        QVERIFY(WaitUntil([&] { return sheet()->property("lastm").toInt() == 2; }, 2000));
        list()->setCurrentRow(5);
        QVERIFY(WaitUntil([&] { return sheet()->property("lastm").toInt() == 5; }, 2000));

        // A resize puts the selection back on entry 2.
        window->resize(900, 650);
        QApplication::processEvents();
        QCOMPARE(list()->currentRow(), 2);
    }

    void aClosedListIsNoticedAndNotRefilled() {
        window->Command(kx::cmd::ResultComparisons);
        QVERIFY(window->comparison()->active());
        // The list sits directly inside its MDI subwindow, so its parent is what has to be closed.
        qobject_cast<QMdiSubWindow*>(list()->parentWidget())->close();
        QVERIFY(WaitUntil([&] { return !window->comparison()->active(); }, 2000));
        // A resize normally resets the list's selection, so it is the moment when a closed list
        // might be touched or made again. The sheet must outlive the list.
        window->resize(950, 600);
        QApplication::processEvents();
        QVERIFY(!list());
        QVERIFY(sheet());
    }

    void theProgressBarFillsItsFraction() {
        // At half and full the end is the fraction of the width less 20: 200 - 20 = 180 and 400 -
        // 20 = 380. At zero it is 19 and no black shows.
        QCOMPARE(kx::ProgressFillEnd(0, 400, 0.5f), 180);
        QCOMPARE(kx::ProgressFillEnd(0, 400, 0.0f), 19);
        QCOMPARE(kx::ProgressFillEnd(0, 400, 1.0f), 380);

        kx::OpenProgressWindow("Performing Bitwise Operations - 20% finished");
        QWidget* bar = nullptr;
        QVERIFY(WaitUntil(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == "Scroller" && w->isVisible()) bar = w;
                return bar != nullptr;
            },
            2000));
        QCOMPARE(bar->windowTitle(), QString("Performing Bitwise Operations - 20% finished"));
        bar->resize(400, 60);
        // Samples lie on either side of the fill's end, not on it: for 0.5, 179 is black and 181
        // white. At 385 the grey margin shows even with a full bar.
        const std::pair<float, std::vector<std::pair<int, QColor>>> cases[] = {
            {0.0f, {{25, Qt::white}, {375, Qt::white}}},
            {0.5f, {{25, Qt::black}, {179, Qt::black}, {181, Qt::white}}},
            {1.0f, {{25, Qt::black}, {379, Qt::black}, {385, QColor(192, 192, 192)}}},
        };
        for (const auto& [fraction, pixels] : cases) {
            kx::globalpercent = fraction;
            // grab() paints the widget anew, so the fraction just set is drawn without waiting for
            // a screen update.
            const QImage image = bar->grab().toImage();
            for (const auto& [x, color] : pixels)
                QCOMPARE(image.pixelColor(x, 30).rgb(), color.rgb());
        }
        kx::CloseProgressWindow();
        QVERIFY(WaitUntil(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == "Scroller" && w->isVisible()) return false;
                return true;
            },
            2000));
    }

    void aProgressWindowClosedDuringARunComesBackWithTheNextTest() {
        // Two tests are needed: the first window is closed during one, and the other has to open
        // the next.
        RunOnlyCpuTests({2, 7});
        bool finished = false;
        connect(window.get(), &kx::MainWindow::runFinished, this, [&] { finished = true; });
        window->Command(kx::cmd::NewTest);
        QVERIFY(WaitUntil([&] { return progressBar() != nullptr; }, 30000));
        // Closing destroys the window, so a guarded pointer is used: it turns null where a plain
        // one would dangle.
        const QPointer<QWidget> first = progressBar();
        QVERIFY(first->windowTitle().startsWith("Performing Bitwise Operations"));
        first->close();  // the user closes it while the first test runs
        QVERIFY(WaitUntil([&] { return !first; }, 5000));
        QVERIFY(!kx::ProgressWindowExists());

        QString caption;
        QVERIFY(WaitUntil(
            [&] {
                // The title is copied while the window is there, since the run may change or close
                // it later. Stopping on finished makes a missing window fail at the comparison
                // instead of using up the whole time limit.
                if (QWidget* bar = progressBar()) caption = bar->windowTitle();
                return !caption.isEmpty() || finished;
            },
            120000));
        QCOMPARE(caption, QString("Performing Modular algorithms - 0% finished"));
        QVERIFY(WaitUntil([&] { return finished; }, 120000));
        QVERIFY(WaitUntil([&] { return progressBar() == nullptr; }, 2000));
    }
};

// Its constructor adds the class to the shared list before main walks it. Being static, the name
// can be used again in other test sources of this namespace.
static RegisterShellTest<WindowsTest> registered;

}  // namespace kxtest

#include "windows_test.moc"
