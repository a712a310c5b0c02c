// The Preferences dialog, boxes raised from a kernel thread, and the single-instance
// check.
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <thread>

#include "main/settings/preferences.h"
#include "platform/message_sink.h"
#include "platform/single_instance.h"
#include "shell_fixture.h"
#include "shell_tests.h"

namespace kxtest {

class DialogsTest : public QObject, ShellFixture {
    Q_OBJECT

    QDialog* Preferences() {
        window->Command(kx::cmd::Preferences);
        auto* d = window->findChild<QDialog*>("PREFERENCES");
        return d && d->isVisible() ? d : nullptr;
    }
    template <typename T>
    T* Control(QDialog* d, const char* id) {
        return d->findChild<T*>(id);
    }

private slots:
    void init() {
        MakeWindow();
        platform::settings::WriteString("", "SMTP server", "mail.example.org");
        platform::settings::WriteString("", "Sender", "me@example.org");
        platform::settings::WriteNumber("", "YesNoValue", 0);
        platform::settings::WriteNumber("", "LongTestValue", 0);
        platform::settings::WriteString("", "Signiature File", "");
    }
    void cleanup() {
        kx::valueyesno = 0;
        kx::valuelongtest = 0;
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
        QCOMPARE(kx::valueyesno.load(), 1);
        QVERIFY(!Control<QRadioButton>(d, "13")->isChecked());
        Control<QRadioButton>(d, "15")->click();
        QCOMPARE(kx::valuelongtest.load(), 1);
        Control<QLineEdit>(d, "10")->setText("smtp.other.org");
        Control<QPushButton>(d, "1")->click();
        QCOMPARE(platform::settings::ReadString("", "SMTP server"), std::optional<std::string>("smtp.other.org"));
        QCOMPARE(platform::settings::ReadNumber("", "YesNoValue"), std::optional<std::int32_t>(1));
        QCOMPARE(platform::settings::ReadNumber("", "LongTestValue"), std::optional<std::int32_t>(1));
    }

    void theYesAndNoButtonsOfBothSettingsStandInColumns() {
        QDialog* d = Preferences();
        QVERIFY(d);
        auto x = [&](const char* id) { return Control<QRadioButton>(d, id)->mapTo(d, QPoint(0, 0)).x(); };
        QCOMPARE(x("11"), x("15"));  // Yes
        QCOMPARE(x("13"), x("14"));  // No
        QCOMPARE(x("11"), Control<QLineEdit>(d, "10")->mapTo(d, QPoint(0, 0)).x());
        d->close();
    }

    void cancelKeepsTheFlagsButNotTheStoreAndNewTestReadsTheStore() {
        QDialog* d = Preferences();
        QVERIFY(d);
        Control<QRadioButton>(d, "11")->click();
        Control<QPushButton>(d, "2")->click();
        QCOMPARE(kx::valueyesno.load(), 1);
        QCOMPARE(platform::settings::ReadNumber("", "YesNoValue"), std::optional<std::int32_t>(0));
        QVERIFY(RunNewTest());
        QCOMPARE(kx::valueyesno.load(), 0);
    }

    void printerSetupIsAPageSetUpThatTheNextPrintStartsFrom() {
        bool page_setup = false, has_print_button = true, landscape_offered = false;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QPageSetupDialog*>(modal);
            page_setup = dialog != nullptr;
            if (!dialog) {
                static_cast<QDialog*>(modal)->reject();
                return true;
            }
            has_print_button = false;
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text().remove('&') == "Print") has_print_button = true;
            if (auto* landscape = dialog->findChild<QRadioButton*>("landscape")) {
                landscape_offered = true;
                landscape->click();
            }
            dialog->accept();
            return true;
        });
        window->Command(kx::cmd::PrinterSetup);
        QVERIFY(ActedSinceLastAsked());
        QVERIFY(page_setup);
        QVERIFY(!has_print_button);
        QVERIFY(landscape_offered);
        QCOMPARE(window->printer()->pageLayout().orientation(), QPageLayout::Landscape);

        // File > Print opens on the same printer and page.
        QPageLayout::Orientation printed = QPageLayout::Portrait;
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

    void helpOpensItsContentsAndTheDialogsContexts() {
        window->Command(kx::cmd::HelpIndex);
        auto* browser = window->findChild<QTextBrowser*>();
        QVERIFY(browser);
        QVERIFY2(browser->toPlainText().contains("Kestrix Help"), qPrintable(browser->toPlainText()));
        window->help()->ShowContext(260);
        QVERIFY(browser->toPlainText().contains("Multi - Thread Test On"));
        window->help()->ShowContext(262);
        QVERIFY(browser->toPlainText().contains("Configuration: describing your machine"));
        window->Command(kx::cmd::UsingHelp);
        QVERIFY(browser->toPlainText().contains("Using help"));
    }

    void aBoxFromAnotherThreadWaitsForItsAnswer() {
        QString title, text;
        AnswerBox("OK", &title, &text);
        platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
        bool done = false;
        std::thread kernel([&] {
            answer = platform::ShowMessage("Operation Failed!", "Thread Exception", platform::MessageIcon::Error);
            done = true;
        });
        QVERIFY(WaitUntil([&] { return done; }, 5000));
        kernel.join();
        QCOMPARE(answer, platform::MessageAnswer::Ok);
        QCOMPARE(title, QString("Thread Exception"));
        QCOMPARE(text, QString("Operation Failed!"));
    }

    void aSecondCopyAsksTheFirstToComeToTheFront() {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        platform::SingleInstance first("kestrix-test");
        QCOMPARE(first.Claim(), platform::SingleInstance::Outcome::Primary);
        int activations = 0;
        first.OnActivationRequest([&] { ++activations; });
        platform::SingleInstance second("kestrix-test");
        QCOMPARE(second.Claim(), platform::SingleInstance::Outcome::AnotherRuns);
        QVERIFY(WaitUntil([&] { return activations == 1; }, 3000));
        qunsetenv("XDG_RUNTIME_DIR");
    }
};

static RegisterShellTest<DialogsTest> registered;

}  // namespace kxtest

#include "dialogs_test.moc"
