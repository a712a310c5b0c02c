// File > Mail: the mail dialog's body and OK rules, the missing settings, the address
// book and its file, and a mail sent from the window to a real SMTP server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <fstream>
#include <memory>
#include <sstream>

#include "main/mail/address_book_dialog.h"
#include "main/mail/mail_dialog.h"
#include "main/mail/smtp_client.h"
#include "platform/message_sink.h"
#include "shell_fixture.h"
#include "shell_tests.h"
#include "support/postfix_server.h"
#include "support/smtp_server.h"

namespace kxtest {

// Each test starts with a window set up for a quick CPU run, a message recorder, blank mail fields
// and an empty current directory. It then stores settings, makes a report with RunNewTest, opens
// the mail dialog and drives its controls by their numeric ids. Outcomes are read from the
// recorder, the shared Fields() record, the files on disk, the window's mail sender or the
// receiving server.
class MailDialogsTest : public QObject, ShellFixture {
    Q_OBJECT

    QDialog* OpenMail() {
        // The command returns while the dialog is still open, so the dialog can be looked up by
        // its object name afterwards. Null means that no visible dialog came up, which the test
        // without a server expects.
        window->Command(kx::cmd::Mail);
        auto* d = window->findChild<QDialog*>("MAILDLG");
        return d && d->isVisible() ? d : nullptr;
    }
    template <typename T>
    static T* Control(QWidget* d, const char* id) {
        // Ids such as 1, 10 and 11 are used again in the address book, which is itself a
        // descendant of the mail dialog. Looking at direct children only keeps a lookup from
        // landing in a nested dialog.
        return d->findChild<T*>(id, Qt::FindDirectChildrenOnly);
    }
    // Reads in binary mode so that "\r\n" and "\n" stay distinguishable to the tests. A file that
    // cannot be opened gives an empty string.
    static std::string FileBytes(const QString& path) {
        std::ifstream in(path.toStdString(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Must run before OpenMail, because the dialog fills its From field from the stored Sender. A
    // test that wants another value for one of these keys writes it after this call.
    void StoreMailSettings(const std::string& server) {
        platform::settings::WriteString("", "SMTP server", server);
        platform::settings::WriteString("", "Sender", "me@example.org");
        platform::settings::WriteNumber("", "YesNoValue", 0);
        platform::settings::WriteNumber("", "LongTestValue", 0);
        platform::settings::WriteString("", "Signiature File", "");
    }

    // While this object exists, messages are recorded here instead of being shown in boxes.
    // Resetting it brings the real boxes back.
    std::unique_ptr<platform::MessageRecorder> messages_;
    QString previous_dir_;
    std::unique_ptr<QTemporaryDir> work_;

  private slots:
    void init() {
        MakeWindow();
        // A CPU run with no test selected: a report at once.
        item(kx::cmd::RunCpuTest)->trigger();
        messages_ = std::make_unique<platform::MessageRecorder>();
        // The fields are shared by all mail dialogs and outlive each of them, so a To address left
        // by an earlier test would otherwise still be there.
        kx::MailDialog::Fields() = {};
        // The address book lives in the current directory.
        work_ = std::make_unique<QTemporaryDir>();
        previous_dir_ = QDir::currentPath();
        QDir::setCurrent(work_->path());
    }
    void cleanup() {
        // The directory is left here, before the next init replaces work_ and so deletes the old
        // one. The process thus never stands in a removed directory.
        QDir::setCurrent(previous_dir_);
        messages_.reset();
        DropWindow();
    }

    void theBodyIsTheResultsTextAndOkNeedsToAndFrom() {
        StoreMailSettings("mail.example.org");
        QVERIFY(RunNewTest());
        QDialog* d = OpenMail();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QString("Mail File"));
        std::string expected;
        // Each result line ends in "\r\n" in the mail text, the last one included.
        for (const auto& line : lines()) expected += line + "\r\n";
        QCOMPARE(kx::MailDialog::Fields().sendtext, expected);
        QCOMPARE(Control<QLineEdit>(d, "11")->text(), QString("me@example.org"));
        QCOMPARE(kx::MailDialog::Fields().from, std::string("me@example.org"));

        // From is already filled from the settings and To is empty, so the refusal can only be
        // about To. The next click has it the other way round.
        Control<QPushButton>(d, "1")->click();
        QCOMPARE(messages_->messages().back().text,
                 std::string("Set To field before sending mail."));
        QVERIFY(d->isVisible());
        Control<QLineEdit>(d, "10")->setText("you@example.org");
        Control<QLineEdit>(d, "11")->clear();
        Control<QPushButton>(d, "1")->click();
        QCOMPARE(messages_->messages().back().text,
                 std::string("Set From field before sending mail."));
        QCOMPARE(messages_->messages().back().caption, std::string("Mail Exception"));
        QVERIFY(d->isVisible());
        // What was typed has reached the shared fields although OK was refused.
        QCOMPARE(kx::MailDialog::Fields().to, std::string("you@example.org"));
        Control<QPushButton>(d, "2")->click();
    }

    void withoutAServerTheUserIsSentToPreferences() {
        QVERIFY(RunNewTest());
        // Only the Sender is stored, which shows that it is not enough by itself. The test relies
        // on no SMTP server being set at the start.
        platform::settings::WriteString("", "Sender", "me@example.org");
        QVERIFY(!OpenMail());
        QCOMPARE(messages_->messages().size(), std::size_t{1});
        QCOMPARE(
            messages_->messages()[0].text,
            std::string("Must set SMTP server value and your Sender address before using mail!"));
        auto* preferences = window->findChild<QDialog*>("PREFERENCES");
        QVERIFY(preferences && preferences->isVisible());
        preferences->close();
    }

    void theAddressBookGivesTheAddressBeforeTheFirstBlank() {
        StoreMailSettings("mail.example.org");
        QVERIFY(RunNewTest());
        QDialog* d = OpenMail();
        QVERIFY(d);
        // The current directory is new and empty, so opening the book finds no file, says so and
        // creates one there.
        Control<QPushButton>(d, "15")->click();
        auto* book = d->findChild<QDialog*>("MAILLIST");
        QVERIFY(book && book->isVisible());
        QCOMPARE(messages_->messages().back().text,
                 std::string("No Database file.  Creating New File."));
        QVERIFY(QFile::exists("userfile.dbf"));
        // The ids change meaning between the dialogs: 10 in the book opens ADDUSER, while 10 and
        // 11 inside ADDUSER are the address and the nickname.
        auto add = [&](const char* address, const char* nick) {
            Control<QPushButton>(book, "10")->click();
            auto* adduser = book->findChild<QDialog*>("ADDUSER");
            QVERIFY(adduser);
            Control<QLineEdit>(adduser, "10")->setText(address);
            Control<QLineEdit>(adduser, "11")->setText(nick);
            Control<QPushButton>(adduser, "1")->click();
            QApplication::processEvents();
        };
        add("b@y.org", "Bee");
        add("a@x.org", "Al");
        // Appended in the order added; the list is sorted.
        QCOMPARE(FileBytes("userfile.dbf"), std::string("b@y.org (Bee)\r\na@x.org (Al)\r\n"));
        auto* list = Control<QListWidget>(book, "12");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QString("a@x.org (Al)"));
        list->setCurrentRow(1);
        // Remove rewrites the file sorted, without the removed entry.
        Control<QPushButton>(book, "11")->click();
        QCOMPARE(FileBytes("userfile.dbf"), std::string("a@x.org (Al)\r\n"));
        list->setCurrentRow(0);
        Control<QPushButton>(book, "1")->click();
        QCOMPARE(Control<QLineEdit>(d, "10")->text(), QString("a@x.org"));
        QCOMPARE(kx::MailDialog::Fields().to, std::string("a@x.org"));
        Control<QPushButton>(d, "2")->click();
    }

    // A line break in a typed field or in the stored Sender is refused before the sender
    // starts: the box comes up while the dialog is open, and after it the dialog is still
    // there with the fields as typed.
    void aLineBreakIsRefusedOverTheOpenDialog() {
        struct Case {
            const char* stored_sender;
            const char* to;
            const char* refusal;
        };
        // Each case puts the break in one place only. In the second, the typed From is overwritten
        // with a plain address below, so the refusal must come from the stored value.
        const Case cases[] = {
            {"me@example.org", "you@example.org\r\nBcc: evil@example.org",
             "The To field may not hold line breaks.  Mail not sent!"},
            {"me@example.org\nBcc: evil@example.org", "you@example.org",
             "The stored Sender address may not hold line breaks.  Mail not sent!"},
        };
        messages_.reset();  // the window's own boxes
        // Nothing has to listen on this port. The setting is there so that the dialog opens, and
        // the refusal comes before any connection is tried.
        StoreMailSettings("127.0.0.1:1");
        QVERIFY(RunNewTest());
        for (const Case& c : cases) {
            platform::settings::WriteString("", "Sender", c.stored_sender);
            // A QPointer turns null when the dialog is deleted, which the box handler and the wait
            // at the end of the loop both depend on.
            QPointer<QDialog> d = OpenMail();
            QVERIFY(d);
            Control<QLineEdit>(d, "11")->setText("me@example.org");
            Control<QLineEdit>(d, "10")->setText(c.to);
            Control<QLineEdit>(d, "14")->setText("Scores");
            // Confirms that the line edit kept the break. Had it been dropped on the way in, the
            // refusal would not be tested at all.
            QCOMPARE(Control<QLineEdit>(d, "10")->text(), QString(c.to));
            const QString body = Control<QPlainTextEdit>(d, "13")->toPlainText();
            struct Seen {
                QString title, text;
                bool dialog_open = false;
            };
            // Shared with the timer's action, which may outlive this pass of the loop if a check
            // fails and the test returns early.
            auto seen = std::make_shared<Seen>();
            WhenModal([seen, d](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box) return false;
                seen->title = box->windowTitle();
                seen->text = box->text();
                // This has to be noted while the box is still up; once it is accepted, nothing
                // shows whether the dialog was open behind it.
                seen->dialog_open = d && d->isVisible();
                box->accept();
                return true;
            });
            Control<QPushButton>(d, "1")->click();
            QVERIFY(WaitUntil([&] { return !seen->text.isEmpty(); }, 10000));
            QCOMPARE(seen->text, QString(c.refusal));
            QCOMPARE(seen->title, QString("Mail Exception"));
            QVERIFY(seen->dialog_open);
            QApplication::processEvents();
            QVERIFY(d && d->isVisible());
            QCOMPARE(Control<QLineEdit>(d, "11")->text(), QString("me@example.org"));
            QCOMPARE(Control<QLineEdit>(d, "10")->text(), QString(c.to));
            QCOMPARE(Control<QLineEdit>(d, "14")->text(), QString("Scores"));
            QCOMPARE(Control<QPlainTextEdit>(d, "13")->toPlainText(), body);
            QCOMPARE(kx::MailDialog::Fields().to, std::string(c.to));
            QVERIFY(!window->mail()->busy());
            Control<QPushButton>(d, "2")->click();
            // Waits for real deletion, not just hiding: the next pass looks the dialog up by name
            // and must not get this old one.
            QVERIFY(WaitUntil([&] { return !d; }, 10000));
        }
    }

    void okMailsTheReportToARealServer() {
        const QString maildir = work_->path() + "/maildir";
        SmtpServerProcess server(maildir.toStdString());
        QVERIFY2(server.ready(), "aiosmtpd did not start");
        // The port is taken from the running server, so its readiness is checked first.
        StoreMailSettings("127.0.0.1:" + std::to_string(server.port()));
        QVERIFY(RunNewTest());
        QDialog* d = OpenMail();
        QVERIFY(d);
        Control<QLineEdit>(d, "10")->setText("you@example.org");
        Control<QLineEdit>(d, "14")->setText("Kestrix results");
        Control<QPushButton>(d, "1")->click();
        // After OK the dialog may be already deleted or only hidden with its deletion pending;
        // both count as closed.
        QVERIFY(!window->findChild<QDialog*>("MAILDLG") ||
                !window->findChild<QDialog*>("MAILDLG")->isVisible());
        QVERIFY(WaitUntil([&] { return !ReadMaildir(maildir.toStdString()).empty(); }, 30000));
        // The mail can be in the maildir before the sender has finished its side of the exchange,
        // so its end is awaited separately.
        QVERIFY(WaitUntil([&] { return !window->mail()->busy(); }, 10000));
        const std::string mail = ReadMaildir(maildir.toStdString())[0];
        // The "\n" in the search text pins the end of the header, so a longer value with the same
        // beginning would not match.
        QVERIFY(mail.find("Subject: Kestrix results\n") != std::string::npos);
        QVERIFY(mail.find("To: you@example.org\n") != std::string::npos);
        QVERIFY(mail.find("From: me@example.org\n") != std::string::npos);
        QVERIFY(mail.find("Kestrix System-Level Benchmark") != std::string::npos);
        // The message argument may be evaluated even when the check passes, so it must not touch
        // the first element of an empty list.
        QVERIFY2(messages_->messages().empty(),
                 messages_->messages().empty() ? "" : messages_->messages()[0].text.c_str());
    }

    // Closing the main window during a send to a server that takes the connection and
    // never answers: the send stops at its next wait, without a box, the window closes
    // and the sender's thread has ended before the window is gone.
    void closingTheWindowDuringASendStopsTheSendAndCloses() {
        // A listening socket nobody accepts on: the system completes the connection,
        // and no greeting ever comes.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        // The zeroed port makes the system choose a free one at bind; getsockname then fills in
        // the real number, which goes into the settings after conversion from network byte order.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0);
        QVERIFY(::listen(listener, 1) == 0);
        socklen_t n = sizeof(a);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
        StoreMailSettings("127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
        QVERIFY(RunNewTest());
        QDialog* d = OpenMail();
        QVERIFY(d);
        Control<QLineEdit>(d, "10")->setText("you@example.org");
        Control<QPushButton>(d, "1")->click();
        kx::MailSender* sender = window->mail();
        // The sender counts as busy as soon as the click returns, with no wait needed.
        QVERIFY(sender->busy());
        // The sender has connected and waits for the greeting.
        QVERIFY(WaitUntil(
            [&] {
                // A listening socket becomes readable when a connection is waiting to be accepted.
                // The zero timeout returns at once, so WaitUntil goes on processing the window's
                // events between polls.
                pollfd p{listener, POLLIN, 0};
                return ::poll(&p, 1, 0) == 1;
            },
            10000));
        window->close();
        QVERIFY(WaitUntil([&] { return !window->isVisible(); }, 10000));
        // Checked without a wait: by the time the window is hidden, the send must already be over.
        QVERIFY(!sender->busy());
        QVERIFY(sender->last_result() == kx::MailResult::Stopped);
        QVERIFY2(messages_->messages().empty(),
                 messages_->messages().empty() ? "" : messages_->messages()[0].text.c_str());
        // The window is destroyed while the listener is still open, so the send cannot have ended
        // because the server side went away.
        window.reset();
        ::close(listener);
    }

    // A signature file with Linux line ends, shown in the dialog as it is, reaches a
    // server that refuses bare line feeds; the file stays as it was.
    void aSignatureWithLinuxLineEndsReachesAStrictServer() {
        PostfixServer postfix;
        // A skip reason means that the server cannot be run here, which is no failure. A server
        // that should run but is not ready fails the test on the next line.
        if (!postfix.skip_reason().empty()) QSKIP(postfix.skip_reason().c_str());
        QVERIFY2(postfix.ready(), postfix.reason().c_str());
        StoreMailSettings("127.0.0.1:" + std::to_string(postfix.port()));
        const QString signature = work_->path() + "/signature.txt";
        // The last line starts with a dot, which SMTP requires the sender to double and the
        // receiver to undo. The check on the queued mail therefore expects a single dot again.
        const std::string signature_bytes = "-- \nA. User\n.dotted\n";
        std::ofstream(signature.toStdString(), std::ios::binary) << signature_bytes;
        // Comes after StoreMailSettings, which writes this same key and would overwrite the path.
        platform::settings::WriteString("", "Signiature File", signature.toStdString());
        QVERIFY(RunNewTest());
        QDialog* d = OpenMail();
        QVERIFY(d);
        // The signature stands at the very end of the body, after the results, and its line ends
        // are still plain "\n" in the dialog.
        QVERIFY(
            Control<QPlainTextEdit>(d, "13")->toPlainText().endsWith("-- \nA. User\n.dotted\n"));
        Control<QLineEdit>(d, "10")->setText("you@example.org");
        Control<QPushButton>(d, "1")->click();
        // The sender runs on a thread of its own: done when the mail is queued or a box
        // says why not.
        QVERIFY(WaitUntil(
            [&] { return !postfix.QueuedMails().empty() || !messages_->messages().empty(); },
            60000));
        QVERIFY(WaitUntil([&] { return !window->mail()->busy(); }, 10000));
        QVERIFY2(messages_->messages().empty(),
                 messages_->messages().empty()
                     ? ""
                     : (messages_->messages()[0].text + " / " + messages_->messages()[0].detail)
                           .c_str());
        QVERIFY(window->mail()->last_result() == kx::MailResult::Sent);
        const auto mails = postfix.QueuedMails();
        QCOMPARE(mails.size(), std::size_t{1});
        // The leading "\n" shows that the signature begins on a line of its own and does not run
        // on from the last result line.
        QVERIFY2(mails[0].find("\n-- \nA. User\n.dotted\n") != std::string::npos, mails[0].c_str());
        // Line ends are converted for sending only; the bytes on disk must be the ones written
        // above.
        QCOMPARE(FileBytes(signature), signature_bytes);
    }
};

static RegisterShellTest<MailDialogsTest> registered;

}  // namespace kxtest

#include "mail_dialogs_test.moc"
