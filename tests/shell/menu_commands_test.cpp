// The main window's commands: menu states and check marks after each event, the save
// questions and what their answers lead to, the first-start Configuration dialog.
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include "main/resources/menu_table.h"
#include "main/settings/detected_description.h"
#include "main/settings/machine_description.h"
#include "shell_fixture.h"
#include "shell_tests.h"

namespace kxtest {

// Drives the main window through its menu commands and compares menu items, caption, title,
// results text and stored settings with what each command must leave behind. Qt Test calls init
// and cleanup around each test slot, so no slot inherits a window from the one before. Answers to
// message boxes and file dialogs are set up before the command that opens them, because a modal
// box keeps that command from returning. Runs go on while the event loop turns, so tests wait for
// running() to fall before they read the final lines.
class MenuCommandsTest : public QObject, ShellFixture {
    Q_OBJECT

  private slots:
    void init() { MakeWindow(); }
    void cleanup() { DropWindow(); }

    void startUpStatesFollowTheMenuTable() {
        // The menu table is the reference here: entries of other kinds are skipped, and each
        // command in it must have an action whose enabled state equals the table's. A command
        // added to the table without an action fails with its number as the message.
        for (const kx::MenuItem& entry : kx::MainMenuTable()) {
            if (entry.kind != kx::MenuItemKind::Command) continue;
            QAction* a = item(entry.command);
            QVERIFY2(a, qPrintable(QString::number(entry.command)));
            QCOMPARE(a->isEnabled(), entry.enabled);
        }
        QVERIFY(item(kx::cmd::RunAllTests)->isChecked());
        QCOMPARE(window->chosen_run_kind(), kx::RunKind::AllTests);
        QCOMPARE(caption(), QString("Choose Menu Item 'New Test' to Begin"));
        QCOMPARE(item(kx::cmd::HelpIndex)->shortcut(), QKeySequence("F1"));
        QCOMPARE(window->windowTitle(), QString("KESTRIX"));
    }

    void runCommandsCheckExactlyOneAndStartNothing() {
        // Both loops count through command numbers, so the run commands must stay consecutive from
        // RunAllTests to RunVideoTest. The kind is compared as an offset from RunAllTests, which
        // gives 0 for that command itself, so the RunKind values must keep the same order as the
        // commands.
        for (int chosen = kx::cmd::RunAllTests; chosen <= kx::cmd::RunVideoTest; ++chosen) {
            item(chosen)->trigger();
            for (int c = kx::cmd::RunAllTests; c <= kx::cmd::RunVideoTest; ++c)
                QCOMPARE(item(c)->isChecked(), c == chosen);
            QCOMPARE(static_cast<int>(window->chosen_run_kind()), chosen - kx::cmd::RunAllTests);
            QVERIFY(!window->running());
        }
    }

    void aDriveItemPickedTwiceReturnsToItsState() {
        QAction* drive = item(kx::cmd::FirstDrive);
        const bool before = drive->isChecked();
        drive->trigger();
        QCOMPARE(drive->isChecked(), !before);
        // The check mark and the window's own list of drives are compared separately, since a run
        // could use one while the user sees the other. FirstDrive corresponds to index 0.
        QCOMPARE(window->chosen_drives()[0], !before);
        drive->trigger();
        QCOMPARE(drive->isChecked(), before);
        QCOMPARE(window->chosen_drives()[0], before);
    }

    void closingDuringARunSaysWhyAndStopsAndClosesIfTheUserAgrees() {
        // The run has to last through both questions: had it ended after the first one, Stop would
        // be gray and the second close would have nothing to ask about.
        RunOnlyCpuTests({6, 7, 8, 9, 10});
        window->Command(kx::cmd::NewTest);
        QVERIFY(window->running());

        QString title, text;
        AnswerBox("No", &title, &text);
        window->close();
        QCOMPARE(title, QString("KESTRIX"));
        QCOMPARE(text, QString("A test is running.\n"
                               "Stop it at the end of the current pass and close Kestrix?"));
        // After No the close is refused outright: the window stays and Stop remains available for
        // the run.
        QVERIFY(window->isVisible());
        QVERIFY(item(kx::cmd::StopTest)->isEnabled());

        AnswerBox("Yes");
        window->close();
        QVERIFY(ActedSinceLastAsked());
        // Yes does not close at once. The window stays visible with a changed title until the run
        // has stopped, and only then hides, so the wait below covers the rest of the current pass.
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("KESTRIX - closes when the run stops"));
        QVERIFY(WaitUntil([&] { return !window->isVisible(); }, 120000));
        QVERIFY(!window->running());
        QCOMPARE(lines().back(), std::string("Test Aborted!"));
    }

    void unknownCommandOnlyRefreshes() {
        const auto before = lines();
        window->Command(999);
        QCOMPARE(lines(), before);
        QVERIFY(!window->running());
    }

    void newTestRunsEnablesSavingAndShowsTheComparison() {
        item(kx::cmd::RunCpuTest)->trigger();
        window->Command(kx::cmd::NewTest);
        QVERIFY(WaitUntil([&] { return !window->running(); }, 60000));
        for (int c : {kx::cmd::Save, kx::cmd::SaveAs, kx::cmd::Print, kx::cmd::Mail})
            QVERIFY(item(c)->isEnabled());
        // The comparison gets a wait of its own, so it may become active a little after running()
        // turns false.
        QVERIFY(WaitUntil([&] { return window->comparison()->active(); }, 5000));
        QVERIFY(!item(kx::cmd::StopTest)->isEnabled());
        for (QAction* popup : window->menuBar()->actions()) QVERIFY(popup->isEnabled());
        QCOMPARE(window->isnew, 1);
        QCOMPARE(caption(), QString("Kestrix"));
        const auto text = lines();
        QVERIFY(!text.empty());
        QCOMPARE(QString::fromStdString(text.front()),
                 QString("Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)"));
        // The count comes first in this constructor, so the search is for a line of exactly 61
        // asterisks.
        QVERIFY(std::find(text.begin(), text.end(), std::string(61, '*')) != text.end());
    }

    void newTestWithUnsavedResultsAsksAndGoesOnWhateverTheAnswer() {
        // The first run leaves isnew at 1, and that makes the second one ask about saving.
        QVERIFY(RunNewTest());
        QString title, text;
        AnswerBox("No", &title, &text);
        QVERIFY(RunNewTest());
        QCOMPARE(title, QString("File Exception"));
        QCOMPARE(text, QString("Do you want to save this test?"));

        // Yes shows the save dialog; cancelling it still starts the run.
        AnswerBoxThenChooseFile("Yes", "");
        QVERIFY(RunNewTest());
        QCOMPARE(window->isnew, 1);
    }

    void allTestsRunEndsWithTheMailHint() {
        item(kx::cmd::RunAllTests)->trigger();
        QVERIFY(RunNewTest());
        // The hint is polled for rather than compared at once, because the caption may change
        // after the run has ended.
        QVERIFY(WaitUntil(
            [&] { return caption() == "Choose the menu option 'mail' to mail in your scores!"; },
            5000));
    }

    void runVideoTestWritesTheVideoLinesTheTotalAndTheComparison() {
        item(kx::cmd::RunVideoTest)->trigger();
        QVERIFY(RunNewTest());
        const auto text = lines();
        auto at =
            std::find(text.begin(), text.end(), std::string("Performing Short Video Test..."));
        QVERIFY(at != text.end());
        const auto i = static_cast<std::size_t>(at - text.begin());
        // With the heading at index i, the sum allows i lines before it, the heading, one line not
        // checked here, six test lines, then two and four closing lines, i + 14 in all. The tests
        // therefore sit at i + 2 to i + 7, and the last four lines start at i + 10, which puts the
        // total at i + 11 and the verdict at i + 12. Adding a line to the report shifts these
        // offsets.
        QCOMPARE(text.size(), i + 1 + 1 + 6 + 2 + 4);
        QVERIFY(text[i + 2].rfind("1.) Figure Drawing Test:  ", 0) == 0);
        QVERIFY(text[i + 4].rfind("3.) Line/Arc Drawing Test:  ", 0) == 0);
        // Tests 2, 4, 5 and 6 ran and were timed: their lines carry a score.
        const std::pair<std::size_t, const char*> timed[] = {{3, "2.) Font Scrolling Test:  "},
                                                             {5, "4.) BMP Drawing Test:  "},
                                                             {6, "5.) Window Invocation Test:  "},
                                                             {7, "6.) 3-D Rendering Test:  "}};
        // rfind with position 0 can match only at the start, so this is a prefix test. Tests 1 and
        // 3 are checked above by prefix alone, with no demand on their score.
        for (const auto& [offset, start] : timed) {
            QVERIFY2(text[i + offset].rfind(start, 0) == 0, text[i + offset].c_str());
            QVERIFY2(!QString::fromStdString(text[i + offset]).endsWith("Score:  0"),
                     text[i + offset].c_str());
        }
        QVERIFY(text[i + 11].rfind("Total Video Score:  ", 0) == 0);
        QVERIFY(text[i + 12].rfind("This Video Card is ", 0) == 0);
        // A video-only run has no mail hint.
        QCOMPARE(caption(), QString("Kestrix"));
    }

    void exitWithUnsavedResultsStaysWhenTheSaveIsCancelled() {
        QVERIFY(RunNewTest());
        // Yes opens the save dialog, and the empty name cancels it. The results are still unsaved
        // then, so Exit must not go through; New Test, by contrast, starts its run after the same
        // answers.
        AnswerBoxThenChooseFile("Yes", "");
        window->Command(kx::cmd::Exit);
        QVERIFY(window->isVisible());

        QString title;
        AnswerBox("No", &title, nullptr);
        window->Command(kx::cmd::Exit);
        QCOMPARE(title, QString("File Exeption"));
        QVERIFY(!window->isVisible());
    }

    void aboutNamesTheProduct() {
        QString title, text;
        AnswerBox("OK", &title, &text);
        window->Command(kx::cmd::About);
        QCOMPARE(title, QString("About Kestrix"));
        QCOMPARE(text, QString("Kestrix 1.0 beta 3"));
    }

    void firstStartOpensTheConfigurationDialogUntilOneIsStored() {
        kx::SetMachineDescription({});  // a fresh program
        MakeWindow(false);
        QDialog* config = nullptr;
        // The dialog may not exist yet when MakeWindow returns, so each poll looks it up again.
        // config is captured by reference and keeps the pointer for the checks that follow.
        QVERIFY(WaitUntil(
            [&] {
                config = window->findChild<QDialog*>("CONFIG");
                return config && config->isVisible();
            },
            3000));
        QCOMPARE(config->windowTitle(), QString("Configuration"));
        // The fields start with what the system tells of the machine.
        const kx::MachineDescription system = kx::DetectedMachineDescription();
        QVERIFY(!system.memory.empty());
        // The fields are found by object names that are numbers: 19 holds the memory, 20 the
        // system, 10 the manufacturer and 18 the processor speed. Button 1 stores them, as the
        // settings read back below show. Renumbering the dialog's controls breaks these lookups.
        QCOMPARE(config->findChild<QLineEdit*>("19")->text().toStdString(), system.memory);
        QCOMPARE(config->findChild<QLineEdit*>("20")->text().toStdString(), system.os);
        config->findChild<QLineEdit*>("10")->setText("Micron");
        config->findChild<QLineEdit*>("18")->setText("90");
        config->findChild<QPushButton*>("1")->click();
        QCOMPARE(kx::GetRegEntry2(), 0);
        QCOMPARE(platform::settings::ReadString("Configuration", "Manufacturer"),
                 std::optional<std::string>("Micron"));
        QCOMPARE(platform::settings::ReadString("Configuration", "Processor Speed"),
                 std::optional<std::string>("90"));
        QCOMPARE(platform::settings::ReadString("Configuration", "Memory Size"),
                 std::optional<std::string>(system.memory));

        // A second start finds the description and opens nothing.
        const std::string dir = store->path().toStdString();
        // The directory has to outlive the first window, because the second start must read the
        // same settings. Its path is copied beforehand since store gives up its object here; keep
        // holds it until it is handed back at the end, and store must not be used in between.
        auto keep = std::move(store);
        window.reset();
        platform::settings::UseDirectory(dir);
        window = std::make_unique<kx::MainWindow>();
        // Absence cannot be polled for, so the event loop runs for a fixed 200 ms, time for a
        // dialog opened with a delay to appear.
        QTest::qWait(200);
        QVERIFY(!window->findChild<QDialog*>("CONFIG"));
        store = std::move(keep);
    }
};

// The class is defined in a source file, so its moc output is included at the bottom, after the
// definition it needs.
static RegisterShellTest<MenuCommandsTest> registered;

}  // namespace kxtest

#include "menu_commands_test.moc"
