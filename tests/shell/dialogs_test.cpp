// The Preferences dialog, boxes raised from a kernel thread, and the single-instance
// check.
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <thread>

#include "main/engine/pass_frame.h"
#include "main/settings/configuration_dialog.h"
#include "main/settings/machine_description.h"
#include "main/settings/preferences.h"
#include "platform/message_sink.h"
#include "platform/single_instance.h"
#include "shell_fixture.h"
#include "shell_tests.h"
#include "support/preference_switches.h"

namespace kxtest {

// Qt Test runs each private slot as a test of its own, with init before and cleanup after it. A
// new test therefore needs only a new slot, and each starts with a new window and the stored
// preferences written in init.
class DialogsTest : public QObject, ShellFixture {
    Q_OBJECT

    QDialog* Preferences() {
        // The command returns while the dialog is still open, which lets the tests work its
        // controls directly. Null means that the dialog was not created or is not visible, so
        // callers check it with QVERIFY first.
        window->Command(kx::cmd::Preferences);
        auto* d = window->findChild<QDialog*>("PREFERENCES");
        return d && d->isVisible() ? d : nullptr;
    }
    // Controls are found by object name, which here is a number as text. The result is null if the
    // name is unknown or belongs to another widget type, and the callers use it unchecked, so an
    // id changed in a dialog must be changed here too.
    template <typename T>
    T* Control(QWidget* d, const char* id) {
        return d->findChild<T*>(id);
    }

  private slots:
    // The window is made before the values are written, so the dialog can show them only by
    // reading the store later than that.
    void init() {
        MakeWindow();
        platform::settings::WriteString("", "SMTP server", "mail.example.org");
        platform::settings::WriteString("", "Sender", "me@example.org");
        platform::settings::WriteNumber("", "YesNoValue", 0);
        platform::settings::WriteNumber("", "LongTestValue", 0);
        platform::settings::WriteString("", "Signiature File", "");
    }
    void cleanup() {
        // Qt Test calls cleanup after a failed test as well, so switches that a test left on do
        // not reach the next one.
        kxtest::SetSwitches(0, 0);
        DropWindow();
    }

    void preferencesOpenWithTheStoredValuesAndOkWritesThem() {
        QDialog* d = Preferences();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QString("Preferences"));
        QCOMPARE(Control<QLineEdit>(d, "10")->text(), QString("mail.example.org"));
        QCOMPARE(Control<QLineEdit>(d, "12")->text(), QString("me@example.org"));
        QCOMPARE(Control<QLineEdit>(d, "10")->maxLength(), 99);
        QCOMPARE(Control<QLineEdit>(d, "16")->maxLength(), 511);
        QVERIFY(Control<QRadioButton>(d, "13")->isChecked());
        QVERIFY(!Control<QRadioButton>(d, "11")->isChecked());

        Control<QRadioButton>(d, "11")->click();  // multi-thread Yes acts at once
        QCOMPARE(kxtest::MultiThreadSwitch(), 1);
        QVERIFY(!Control<QRadioButton>(d, "13")->isChecked());
        Control<QRadioButton>(d, "15")->click();
        QCOMPARE(kxtest::LongTestSwitch(), 1);
        Control<QLineEdit>(d, "10")->setText("smtp.other.org");
        // Button "1" is OK and button "2" is Cancel. Only now do the new server and the two
        // switches reach the store.
        Control<QPushButton>(d, "1")->click();
        QCOMPARE(platform::settings::ReadString("", "SMTP server"),
                 std::optional<std::string>("smtp.other.org"));
        QCOMPARE(platform::settings::ReadNumber("", "YesNoValue"), std::optional<std::int32_t>(1));
        QCOMPARE(platform::settings::ReadNumber("", "LongTestValue"),
                 std::optional<std::int32_t>(1));
    }

    void theYesAndNoButtonsOfBothSettingsStandInColumns() {
        QDialog* d = Preferences();
        QVERIFY(d);
        // mapTo gives positions relative to the dialog, so buttons that sit in different parent
        // widgets can still be compared.
        auto x = [&](const char* id) {
            return Control<QRadioButton>(d, id)->mapTo(d, QPoint(0, 0)).x();
        };
        QCOMPARE(x("11"), x("15"));  // Yes
        QCOMPARE(x("13"), x("14"));  // No
        QCOMPARE(x("11"), Control<QLineEdit>(d, "10")->mapTo(d, QPoint(0, 0)).x());
        d->close();
    }

    // Clicking Yes sets the switch in memory at once, and Cancel does not undo it: memory holds 1
    // while the store still holds 0. Starting a new test loads the store again, which brings the
    // switch back to 0.
    void cancelKeepsTheFlagsButNotTheStoreAndNewTestReadsTheStore() {
        QDialog* d = Preferences();
        QVERIFY(d);
        Control<QRadioButton>(d, "11")->click();
        Control<QPushButton>(d, "2")->click();
        QCOMPARE(kxtest::MultiThreadSwitch(), 1);
        QCOMPARE(platform::settings::ReadNumber("", "YesNoValue"), std::optional<std::int32_t>(0));
        QVERIFY(RunNewTest());
        QCOMPARE(kxtest::MultiThreadSwitch(), 0);
    }

    // A page set-up of the printer, Qt's own where the printer is a native one, else the
    // program's (Qt's refuses a printer that prints to a file): no Print button, the
    // orientation offered, and no warning of Qt's on the terminal.
    void printerSetupIsAPageSetUpThatTheNextPrintStartsFrom() {
        // Each flag starts at the value that fails its check, so the test cannot pass if the
        // handler below never runs.
        bool page_setup = false, has_print_button = true, landscape_offered = false;
        QString title;
        // Set before the command is sent, because a modal dialog holds up the caller until
        // something closes it.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            page_setup =
                qobject_cast<QPageSetupDialog*>(modal) || modal->objectName() == "PageLayout";
            // An unexpected dialog is closed as well, or the command would not return. page_setup
            // stays false and fails the test further down.
            if (!page_setup) {
                dialog->reject();
                return true;
            }
            title = dialog->windowTitle();
            has_print_button = false;
            // Qt marks a button's shortcut letter with an ampersand, so "&Print" has to lose it
            // before the comparison. Hidden buttons do not count.
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text().remove('&') == "Print") has_print_button = true;
            if (auto* landscape = dialog->findChild<QRadioButton*>("landscape")) {
                landscape_offered = true;
                landscape->click();
            }
            dialog->accept();
            return true;
        });
        // Static because the message handler is a plain function pointer, so its lambda can
        // capture nothing local. The list outlives the call and is therefore emptied first.
        static QStringList qt_messages;
        qt_messages.clear();
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // The offscreen platform of these tests says this of every dialog it shows.
                const bool offscreen_only =
                    QGuiApplication::platformName() == "offscreen" &&
                    text == "This plugin does not support propagateSizeHints()";
                // Debug and information messages are let through. Warnings and anything graver are
                // collected, apart from the one known line.
                if (type != QtDebugMsg && type != QtInfoMsg && !offscreen_only) qt_messages << text;
            });
        window->Command(kx::cmd::PrinterSetup);
        // The old handler is put back before the first check, since a failed QVERIFY leaves the
        // function at once.
        qInstallMessageHandler(before);
        QVERIFY(ActedSinceLastAsked());
        QVERIFY(page_setup);
        QCOMPARE(title, QString("Printer setup"));
        QVERIFY(!has_print_button);
        QVERIFY(landscape_offered);
        QVERIFY2(qt_messages.isEmpty(), qPrintable(qt_messages.join("\n")));
        // The click on the landscape button has to reach the window's own printer, not just a copy
        // inside the dialog.
        QCOMPARE(window->printer()->pageLayout().orientation(), QPageLayout::Landscape);

        // File > Print opens on the same printer and page.
        QPageLayout::Orientation printed = QPageLayout::Portrait;
        // Returning false tells WhenModal that this was not the dialog sought. The print dialog is
        // rejected once its orientation is noted, so nothing is printed.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            if (!dialog) return false;
            printed = dialog->printer()->pageLayout().orientation();
            dialog->reject();
            return true;
        });
        window->Command(kx::cmd::Print);
        QVERIFY(ActedSinceLastAsked());
        QCOMPARE(printed, QPageLayout::Landscape);
    }

    // One browser serves all the help pages: the pointer found after the first command is used
    // throughout, and each later call replaces the text it shows.
    void helpOpensItsContentsAndTheDialogsContexts() {
        window->Command(kx::cmd::HelpIndex);
        auto* browser = window->findChild<QTextBrowser*>();
        QVERIFY(browser);
        QVERIFY2(browser->toPlainText().contains("Kestrix Help"),
                 qPrintable(browser->toPlainText()));
        window->help()->ShowContext(260);
        QVERIFY(browser->toPlainText().contains("Multi - Thread Test On"));
        window->help()->ShowContext(262);
        QVERIFY(browser->toPlainText().contains("Configuration: describing your machine"));
        window->Command(kx::cmd::UsingHelp);
        QVERIFY(browser->toPlainText().contains("Using help"));
    }

    // Qt widgets belong to the main thread, so ShowMessage has to hand the box over to it and hold
    // the calling thread until the answer is there. answer starts as Cancel, so the Ok compared
    // below can only have come from the box.
    void aBoxFromAnotherThreadWaitsForItsAnswer() {
        QString title, text;
        AnswerBox("OK", &title, &text);
        platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
        bool done = false;
        std::thread kernel([&] {
            answer = platform::ShowMessage("Operation Failed!", "Thread Exception",
                                           platform::MessageIcon::Error);
            done = true;
        });
        // The main thread must keep handling events here, for it is the one that shows the box.
        // Calling join first would leave both threads waiting for each other.
        QVERIFY(WaitUntil([&] { return done; }, 5000));
        kernel.join();
        QCOMPARE(answer, platform::MessageAnswer::Ok);
        QCOMPARE(title, QString("Thread Exception"));
        QCOMPARE(text, QString("Operation Failed!"));
    }

    // The box keeps its text; the reason the engine gives goes into its detail text.
    void aBoxFromAKernelThreadCarriesItsDetailText() {
        QString title, text, detail;
        // The texts are copied before OK is clicked, as the box may be gone once it is answered.
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return false;
            title = box->windowTitle();
            text = box->text();
            detail = box->detailedText();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        // The multi-threaded setting is shared by the whole program, so it is switched off again
        // before the comparisons, any of which may end the test early.
        kx::SetMultiThreadedPasses(true);
        bool done = false;
        std::thread kernel([&] {
            kx::AbortTestForMemory(kx::TooFastDetail(1001, "numeric sort"));
            done = true;
        });
        QVERIFY(WaitUntil([&] { return done; }, 5000));
        kernel.join();
        kx::SetMultiThreadedPasses(false);
        QCOMPARE(title, QString("Memory Exception"));
        QCOMPARE(text, QString("Allocation Error!"));
        QCOMPARE(detail,
                 QString("1001 arrays were sorted within 60 ms; this machine is too fast for the "
                         "multi-threaded numeric sort; a single-threaded run times it"));
    }

    // With nothing stored the dialog offers the system's description; what OK stores is
    // what the user left there or typed. Once stored, nothing is offered any more.
    void configurationOffersTheSystemsDescriptionUntilOneIsStored() {
        // init stored preferences in the fixture's own directory, so an empty one is used to start
        // with no store at all. The description in memory is cleared too, or its old texts would
        // stand in the way of the offer.
        QTemporaryDir empty;
        platform::settings::UseDirectory(empty.path().toStdString());
        kx::SetMachineDescription({});
        kx::MachineDescription system;
        system.manufacturer = "Dell Inc.";
        system.make = "OptiPlex 7060";
        system.speed = "4600";
        system.memory = "15936";
        system.cachesize = "12288";
        system.os = "Debian GNU/Linux 12, Linux 6.1.0-18-amd64";
        system.videoadapter = "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]";
        system.harddisk1 = "Samsung SSD 970 EVO Plus 1TB";
        // The dialog is handed this function in place of the real detection, so the result does
        // not depend on the machine running the tests.
        const auto detect = [&] { return system; };
        {
            // The block destroys the first dialog before the second is built.
            kx::ConfigurationDialog d(
                window.get(), [](int) {}, detect);
            // Keys are the object names of the edit fields. The last two stay empty because the
            // system description above leaves those texts unset.
            const std::pair<const char*, std::string> offered[] = {{"10", system.manufacturer},
                                                                   {"11", system.make},
                                                                   {"12", system.videoadapter},
                                                                   {"18", system.speed},
                                                                   {"19", system.memory},
                                                                   {"35", system.cachesize},
                                                                   {"20", system.os},
                                                                   {"21", system.harddisk1},
                                                                   {"22", ""},
                                                                   {"24", ""}};
            for (const auto& [id, text] : offered)
                QCOMPARE(Control<QLineEdit>(&d, id)->text().toStdString(), text);
            Control<QLineEdit>(&d, "11")->setText("OptiPlex 7060 Micro");
            Control<QRadioButton>(&d, "28")->click();  // disk 1: IDE
            Control<QPushButton>(&d, "1")->click();
        }
        // Manufacturer and memory were offered and left alone, yet they are stored like the make
        // that was typed over.
        QCOMPARE(platform::settings::ReadString("Configuration", "Manufacturer"),
                 std::optional<std::string>("Dell Inc."));
        QCOMPARE(platform::settings::ReadString("Configuration", "Make"),
                 std::optional<std::string>("OptiPlex 7060 Micro"));
        QCOMPARE(platform::settings::ReadString("Configuration", "Memory Size"),
                 std::optional<std::string>("15936"));
        QCOMPARE(platform::settings::ReadNumber("Configuration", "Disk1 Type"),
                 std::optional<std::int32_t>(4));

        // Stored: a field the user emptied stays empty, whatever the system tells.
        platform::settings::WriteString("Configuration", "Video Adapter", "");
        // With the memory cleared, the second dialog can get the typed make only from the store.
        kx::SetMachineDescription({});
        kx::ConfigurationDialog again(
            window.get(), [](int) {}, detect);
        QCOMPARE(Control<QLineEdit>(&again, "12")->text(), QString());
        QCOMPARE(Control<QLineEdit>(&again, "11")->text(), QString("OptiPlex 7060 Micro"));
        // The temporary directory is deleted when the test ends, so the settings go back to the
        // fixture's directory first.
        platform::settings::UseDirectory(store->path().toStdString());
    }

    // Where /sys names no adapter, the renderer OpenGL names is offered.
    void configurationOffersTheOpenGlRendererWhereNoAdapterIsTold() {
        // An offscreen surface gives OpenGL something to be current on without opening a window.
        // glGetString needs a current context to answer.
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        // A machine without OpenGL skips the test rather than failing it, as there is no renderer
        // name to compare with.
        if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
            QSKIP("no OpenGL context can be had here");
        const QString renderer = QString::fromLatin1(
            reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
        // The renderer's name has already been copied into a QString, so it stays valid after the
        // context is released.
        context.doneCurrent();
        QVERIFY(!renderer.isEmpty());

        QTemporaryDir empty;
        platform::settings::UseDirectory(empty.path().toStdString());
        kx::SetMachineDescription({});
        // videoadapter is left empty on purpose, as that is what makes the dialog turn to OpenGL.
        kx::MachineDescription system;
        system.memory = "15936";
        kx::ConfigurationDialog d(
            window.get(), [](int) {}, [&] { return system; });
        // The name is compared only up to 99 characters, the width of the field, so a longer one
        // still matches.
        QCOMPARE(Control<QLineEdit>(&d, "12")->text(), renderer.left(99));
        QCOMPARE(Control<QLineEdit>(&d, "19")->text(), QString("15936"));
        platform::settings::UseDirectory(store->path().toStdString());
    }

    void aSecondCopyAsksTheFirstToComeToTheFront() {
        QTemporaryDir runtime;
        // Points the lookup at a directory of the test's own, so that a copy already running for
        // this user is not met. It has to be set before the first claim.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        platform::SingleInstance first("kestrix-test");
        QCOMPARE(first.Claim(), platform::SingleInstance::Outcome::Primary);
        int activations = 0;
        // The callback is in place before the second copy makes its claim, so the request finds
        // someone listening.
        first.OnActivationRequest([&] { ++activations; });
        platform::SingleInstance second("kestrix-test");
        QCOMPARE(second.Claim(), platform::SingleInstance::Outcome::AnotherRuns);
        // The request reaches the first copy through its event loop, so the test waits up to three
        // seconds rather than checking at once.
        QVERIFY(WaitUntil([&] { return activations == 1; }, 3000));
        qunsetenv("XDG_RUNTIME_DIR");
    }
};

// The constructor of this static object runs before main and adds the class to the shell tests, so
// no list elsewhere has to name it.
static RegisterShellTest<DialogsTest> registered;

}  // namespace kxtest

#include "dialogs_test.moc"
