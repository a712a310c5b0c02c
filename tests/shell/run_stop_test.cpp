// Stopping a run from the window: File > Stop Test, the only item that takes input during
// a run, and Esc in the progress window end the run at the end of the current pass. The
// report keeps every finished test's line and ends with "Test Aborted!", it saves as any
// report does, nothing is kept in the results database, and the video program of a video
// test in progress is stopped and reaped.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTest>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "main/engine/result_file.h"
#include "main/shell/run_archive.h"
#include "shell_fixture.h"
#include "shell_tests.h"

namespace kxtest {
namespace {

// A child of this process by its pid and its start time, which tells it from a later
// process of the same pid.
struct Child {
    int pid = 0;
    std::string started;
};

// Field `n` (1-based) of /proc/PID/stat, counted after the command's name.
std::optional<std::string> StatField(int pid, int n) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    for (int i = 3; i <= n && fields >> field; ++i)
        if (i == n) return field;
    return std::nullopt;
}

// The running video program this process started, if any.
std::optional<Child> VideoProgramChild() {
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number || StatField(pid, 4) != self.toStdString()) continue;
        if (QFileInfo(QFile::symLinkTarget("/proc/" + entry + "/exe")).fileName() != "kxscope")
            continue;
        if (auto started = StatField(pid, 22)) return Child{pid, *started};
    }
    return std::nullopt;
}

bool StillThere(const Child& child) {
    return StatField(child.pid, 22) == child.started;
}

}  // namespace

class RunStopTest : public QObject, ShellFixture {
    Q_OBJECT

    QString DatabasePath() const { return store->path() + "/data/kestrix/results.sqlite"; }
    bool Finished(const bool& finished) {
        return WaitUntil([&] { return finished; }, 120000);
    }
    static bool HasLineStarting(const std::vector<std::string>& text, const std::string& start) {
        return std::any_of(text.begin(), text.end(),
                           [&](const std::string& l) { return l.starts_with(start); });
    }

  private slots:
    void init() { MakeWindow(); }
    void cleanup() { DropWindow(); }

    void stopTestIsOfferedOnlyDuringARunAndIsThenTheOnlyItem() {
        QVERIFY(!item(kx::cmd::StopTest)->isEnabled());
        window->Command(kx::cmd::StopTest);  // idle: nothing happens
        QVERIFY(!window->running());
        QCOMPARE(window->windowTitle(), QString("KESTRIX"));

        RunOnlyCpuTests({6, 7, 8, 9, 10});
        bool finished = false;
        connect(window.get(), &kx::MainWindow::runFinished, this, [&] { finished = true; });
        window->Command(kx::cmd::NewTest);
        QVERIFY(window->running());
        QVERIFY(item(kx::cmd::StopTest)->isEnabled());
        for (QAction* popup : window->menuBar()->actions())
            QCOMPARE(popup->isEnabled(), popup->text() == "&File");
        for (QAction* a : window->menuBar()->actions().front()->menu()->actions())
            if (!a->isSeparator())
                QVERIFY2(a->isEnabled() == (a->data().toInt() == kx::cmd::StopTest),
                         qPrintable(a->text()));
        item(kx::cmd::StopTest)->trigger();
        QVERIFY(!item(kx::cmd::StopTest)->isEnabled());  // asked once
        QCOMPARE(window->windowTitle(), QString("KESTRIX - stops at the end of the current pass"));
        QVERIFY(Finished(finished));
        QCOMPARE(window->windowTitle(), QString("KESTRIX"));
        QVERIFY(!item(kx::cmd::StopTest)->isEnabled());
        for (QAction* popup : window->menuBar()->actions()) QVERIFY(popup->isEnabled());
        for (int c : {kx::cmd::NewTest, kx::cmd::Open, kx::cmd::Save, kx::cmd::SaveAs,
                      kx::cmd::Print, kx::cmd::Mail, kx::cmd::Exit, kx::cmd::Preferences})
            QVERIFY2(item(c)->isEnabled(), qPrintable(item(c)->text()));
        QVERIFY(!item(kx::cmd::Close)->isEnabled());  // as before the run: no file open
    }

    // By the menu and by Esc in the progress window, once the first selected test's line is there.
    void aStoppedRunKeepsTheFinishedLinesEndsWithTestAbortedAndIsNotStored_data() {
        QTest::addColumn<bool>("by_escape");
        QTest::newRow("File > Stop Test") << false;
        QTest::newRow("Esc in the progress window") << true;
    }
    void aStoppedRunKeepsTheFinishedLinesEndsWithTestAbortedAndIsNotStored() {
        QFETCH(bool, by_escape);
        RunOnlyCpuTests({6, 7, 8, 9, 10});
        bool finished = false;
        connect(window.get(), &kx::MainWindow::runFinished, this, [&] { finished = true; });
        window->Command(kx::cmd::NewTest);
        QVERIFY(WaitUntil([&] { return HasLineStarting(lines(), "test 7.)") && progressBar(); },
                          120000));
        QVERIFY(!finished);
        if (by_escape)
            QTest::keyClick(progressBar(), Qt::Key_Escape);
        else
            item(kx::cmd::StopTest)->trigger();
        QVERIFY(Finished(finished));

        const std::vector<std::string> text = lines();
        QCOMPARE(text.back(), std::string("Test Aborted!"));
        QVERIFY(HasLineStarting(text, "test 7.)"));
        QVERIFY(!HasLineStarting(text, "test 11.)"));
        QVERIFY(!HasLineStarting(text, "OVERALL SCORE:"));
        QVERIFY(window->shown_run() && window->shown_run()->stopped);
        QVERIFY(!progressBar());
        QVERIFY(WaitUntil([&] { return window->archive()->pending() == 0; }, 60000));
        QVERIFY(!QFile::exists(DatabasePath()));

        // The usual save: offered at the next New Test, and File > Save writes the report.
        QCOMPARE(window->isnew, 1);
        QVERIFY(item(kx::cmd::Save)->isEnabled());
        const QString saved = store->filePath("stopped.bmf");
        ChooseFile(saved);
        window->Command(kx::cmd::Save);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::string contents = file.readAll().toStdString();
        QCOMPARE(contents, kx::ResultFileContents(text));
        QVERIFY(contents.ends_with("Test Aborted!\r\n"));

        // The next run is not stopped by the last one's request: it ends and is kept.
        RunOnlyCpuTests({7});
        QVERIFY(RunNewTest());
        QVERIFY(HasLineStarting(lines(), "OVERALL SCORE:"));
        QVERIFY(window->shown_run() && !window->shown_run()->stopped);
        QVERIFY(WaitUntil([&] { return window->archive()->pending() == 0; }, 60000));
        QVERIFY(QFile::exists(DatabasePath()));
    }

    // The video program is stopped and reaped with the run; none is left behind.
    void stoppingTheVideoTestEndsTheVideoProgram() {
        window->Command(kx::cmd::RunVideoTest);
        bool finished = false;
        connect(window.get(), &kx::MainWindow::runFinished, this, [&] { finished = true; });
        window->Command(kx::cmd::NewTest);
        std::optional<Child> scope;
        QVERIFY(WaitUntil([&] { return (scope = VideoProgramChild()) || finished; }, 120000));
        QVERIFY2(scope, "the video test started no video program");
        item(kx::cmd::StopTest)->trigger();
        QVERIFY(Finished(finished));
        QVERIFY2(!StillThere(*scope),
                 qPrintable(QString("kxscope (pid %1) outlived the stopped run").arg(scope->pid)));
        QCOMPARE(lines().back(), std::string("Test Aborted!"));
        QVERIFY(!HasLineStarting(lines(), "Total Video Score:"));
        QVERIFY(WaitUntil([&] { return window->archive()->pending() == 0; }, 60000));
        QVERIFY(!QFile::exists(DatabasePath()));
    }
};

static RegisterShellTest<RunStopTest> registered;

}  // namespace kxtest

#include "run_stop_test.moc"
