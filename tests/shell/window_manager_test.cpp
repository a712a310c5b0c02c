// The main window and the progress window under a real window manager (openbox on an
// X display of its own, see tests/e2e/under_openbox.sh): where the frame lands, what
// stays on top after a click, and a close asked for through the window manager. The
// mouse and the keys go through the X server (xdotool), so the window manager sees them.
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>

#include "main/engine/progress.h"
#include "shell_fixture.h"
#include "shell_tests.h"

namespace kxtest {

class WindowManagerTest : public QObject, ShellFixture {
    Q_OBJECT

    // Runs xdotool with these arguments; false when it failed or is missing.
    static bool Xdotool(const QStringList& args) { return QProcess::execute("xdotool", args) == 0; }
    static bool Click(QPoint global) {
        return Xdotool({"mousemove", "--sync", QString::number(global.x()),
                        QString::number(global.y()), "click", "1"});
    }
    // The colour the screen shows at a point, whatever window is there.
    static QColor ScreenColor(QPoint global) {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, global.x(), global.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }
    // Waits until the window manager has framed the window and Qt knows the frame.
    static bool Framed(QWidget* w) {
        return QTest::qWaitForWindowExposed(w) &&
               WaitUntil([w] { return w->frameGeometry() != w->geometry(); }, 5000);
    }
    // Opens the progress window with a full bar (black from side to side) and waits for it.
    QWidget* ShowFullProgressBar() {
        kx::globalpercent = 1.0f;
        kx::OpenProgressWindow("Performing Bitwise Operations - 20% finished");
        QWidget* bar = nullptr;
        if (!WaitUntil([&] { return (bar = progressBar()) != nullptr; }, 5000) || !Framed(bar))
            return nullptr;
        QTest::qWait(200);  // the bar's first paint
        return bar;
    }

  private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs an X display with a window manager");
        if (QProcess::execute("xdotool", {"version"}) != 0) QSKIP("xdotool is missing");
    }
    void init() {
        MakeWindow();
        QVERIFY(Framed(window.get()));
    }
    void cleanup() {
        kx::CloseProgressWindow();
        kx::globalpercent = 0.0f;
        DropWindow();
    }

    void theMainWindowsFrameStartsAtTheAvailableAreasCorner() {
        const QRect available = window->screen()->availableGeometry();
        QCOMPARE(window->frameGeometry().topLeft(), available.topLeft());
        // The caption bar is above the client area, so on the screen.
        QVERIFY(window->geometry().top() > available.top());
    }

    void theProgressWindowStaysAboveTheMainWindowAfterAClickIntoIt() {
        QWidget* bar = ShowFullProgressBar();
        QVERIFY(bar);
        const QPoint middle = bar->mapToGlobal(bar->rect().center());
        QCOMPARE(ScreenColor(middle), QColor(Qt::black));

        const QPoint into_results = window->results()->mapToGlobal(QPoint(40, 40));
        QVERIFY(!bar->frameGeometry().contains(into_results));
        QVERIFY(Click(into_results));
        QVERIFY(WaitUntil([&] { return window->isActiveWindow(); }, 5000));
        QTest::qWait(300);
        QCOMPARE(ScreenColor(middle), QColor(Qt::black));
    }

    void closingTheProgressWindowThroughTheWindowManagerTellsTheEngine() {
        QPointer<QWidget> bar = ShowFullProgressBar();
        QVERIFY(bar);
        QVERIFY(Click(bar->mapToGlobal(bar->rect().center())));
        QVERIFY(WaitUntil([&] { return bar->isActiveWindow(); }, 5000));
        QVERIFY(Xdotool({"key", "alt+F4"}));
        QVERIFY(WaitUntil([&] { return !bar; }, 5000));
        QVERIFY(!kx::ProgressWindowExists());

        // The next caption opens a window again.
        kx::OpenProgressWindow("Performing Flops algorithms - 0% finished");
        QVERIFY(WaitUntil([&] { return progressBar() != nullptr; }, 5000));
        QCOMPARE(progressBar()->windowTitle(),
                 QString("Performing Flops algorithms - 0% finished"));
    }
};

static RegisterShellTest<WindowManagerTest> registered;

}  // namespace kxtest

#include "window_manager_test.moc"
