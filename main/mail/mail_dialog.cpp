/*
 * Lets the user compose a results mail and hands it to the sender. The request lives in one static
 * object that Fields returns; the edits copy their changes into it, and Ok reads it from there
 * instead of from the widgets. Prepare belongs between construction and showing the dialog: it
 * checks the settings, builds the body and fills in the sender, and a false result means the
 * dialog is to stay hidden. Ok validates the request, starts the sender and closes the dialog,
 * which then deletes itself.
 */
#include "main/mail/mail_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "main/mail/address_book_dialog.h"
#include "main/mail/mail_body.h"
#include "main/settings/dialog_buttons.h"
#include "main/settings/preferences.h"
#include "platform/message_sink.h"

namespace kx {
namespace {

constexpr int kPreferencesCommand = 109;

// setMaxLength also cuts text set from code, such as a long stored Sender or an address from the
// book, so the 99 holds for typed and filled values alike.
QLineEdit* Field(QWidget* dialog, const char* id) {
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(id);
    edit->setMaxLength(99);
    return edit;
}

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

}  // namespace

// A function-local static lives until the program ends, so the references to it captured by the
// handlers stay valid and the request outlasts each dialog.
MailRequest& MailDialog::Fields() {
    static MailRequest fields;
    return fields;
}

MailDialog::MailDialog(QWidget* owner, std::function<void(int)> help,
                       std::function<void(int)> command, MailSender* sender)
    : QDialog(owner), help_(std::move(help)), command_(std::move(command)), sender_(sender) {
    setObjectName("MAILDLG");
    setWindowTitle("Mail File");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    from_ = Field(this, "11");
    to_ = Field(this, "10");
    cc_ = Field(this, "12");
    subject_ = Field(this, "14");
    body_ = new QPlainTextEdit(this);
    body_->setObjectName("13");
    body_->setLineWrapMode(QPlainTextEdit::NoWrap);
    grid->addWidget(new QLabel("From:", this), 0, 0);
    grid->addWidget(from_, 0, 1);
    grid->addWidget(new QLabel("To:", this), 1, 0);
    grid->addWidget(to_, 1, 1);
    grid->addWidget(new QLabel("Cc:", this), 2, 0);
    grid->addWidget(cc_, 2, 1);
    grid->addWidget(new QLabel("Subject:", this), 3, 0);
    grid->addWidget(subject_, 3, 1);
    grid->addWidget(body_, 4, 0, 1, 2);
    auto* row = new QHBoxLayout;
    auto* address_book = new QPushButton("Address Book", this);
    address_book->setObjectName("15");
    row->addWidget(address_book);
    const DialogButtons b = AddDialogButtons(this, row);
    grid->addLayout(row, 5, 0, 1, 2);
    resize(640, 520);

    MailRequest& f = Fields();
    connect(from_, &QLineEdit::textChanged, this,
            [&f](const QString& t) { f.from = t.left(99).toStdString(); });
    connect(to_, &QLineEdit::textChanged, this,
            [&f](const QString& t) { f.to = t.left(99).toStdString(); });
    connect(cc_, &QLineEdit::textChanged, this,
            [&f](const QString& t) { f.cc = t.left(99).toStdString(); });
    connect(subject_, &QLineEdit::textChanged, this,
            [&f](const QString& t) { f.sub = t.left(99).toStdString(); });
    connect(body_, &QPlainTextEdit::textChanged, this, [this, &f] {
        // The edit shows line ends as line feeds; the body keeps them as CR LF.
        std::string text = body_->toPlainText().toLatin1().toStdString();
        std::string crlf;
        crlf.reserve(text.size() + text.size() / 32);
        for (char c : text) {
            if (c == '\n') crlf.push_back('\r');
            crlf.push_back(c);
        }
        // The cut comes after the conversion because the limit counts the carriage returns too:
        // "a\nb" takes four characters here. The edit itself keeps its full text.
        CutAtLineBoundary(crlf, kMailBodyLimit);
        f.sendtext = crlf;
    });
    connect(address_book, &QPushButton::clicked, this, [this] {
        // Parented to this dialog, so the book cannot outlive the dialog whose To field it writes
        // into.
        auto* book = new AddressBookDialog(this, to_, help_);
        book->show();
    });
    connect(b.ok, &QPushButton::clicked, this, &MailDialog::Ok);
    connect(b.cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(b.help, &QPushButton::clicked, this, [this] { help_(261); });
}

bool MailDialog::Prepare(const std::vector<std::string>& lines) {
    MailRequest& f = Fields();
    f.sendtext.clear();
    const int read = GetRegEntry();
    // A first result of 2 refuses at once, and 1 skips the second call and goes on below with a
    // message; for any other value a second call decides, so 0 and then 3 refuses.
    if (read == 2 || (read != 1 && GetRegEntry() == 3)) {
        // One Preferences dialog is open at a time, so the user sets the values there and
        // opens the mail dialog again.
        platform::ShowMessage(
            "Must set SMTP server value and your Sender address before using mail!",
            "Mail Exception", platform::MessageIcon::Error);
        if (command_) command_(kPreferencesCommand);
        return false;
    }
    if (read == 1) {
        platform::ShowMessage("Set Preferences!", "Mail Exception", platform::MessageIcon::Error);
        if (command_) command_(kPreferencesCommand);
    }
    const std::string signature = CurrentPreferences().endmailfile;
    const MailBody body = BuildMailBody(lines, signature);
    f.sendtext = body.sendtext;
    if (!body.signature_read) {
        platform::ShowMessage("Could not open file " + signature + " for read", "Mail Exception",
                              platform::MessageIcon::Warning);
        return true;
    }
    if (body.cut)
        platform::ShowMessage(
            "The report and signature do not fit in one mail; the body ends after the last "
            "whole line that fits.",
            "Mail Exception", platform::MessageIcon::Warning);
    {
        // The edit shows the body with line feeds; the mirror keeps it as prepared.
        const QSignalBlocker block(body_);
        std::string shown;
        for (char c : f.sendtext)
            if (c != '\r') shown.push_back(c);
        // Without the blocker, textChanged would rebuild the mirror from the shown text, and a
        // bare line feed in the signature would turn into CR LF there.
        body_->setPlainText(Latin1(shown));
    }
    // Set with signals on, so the From handler copies the address into the request.
    from_->setText(Latin1(CurrentPreferences().Sender));
    return true;
}

void MailDialog::Ok() {
    const MailRequest& f = Fields();
    if (f.to.empty()) {
        platform::ShowMessage("Set To field before sending mail.", "Mail Exception",
                              platform::MessageIcon::Warning);
        return;
    }
    if (f.from.empty()) {
        platform::ShowMessage("Set From field before sending mail.", "Mail Exception",
                              platform::MessageIcon::Warning);
        return;
    }
    // Refused here, before the sender's thread starts, so the box comes up over the
    // dialog and the fields stay as typed for the user to mend.
    if (RefuseLineBreaks(f) || RefuseStoredSenderLineBreaks(CurrentPreferences().Sender)) return;
    try {
        // Start copies the request into its thread, so closing the dialog or changing the fields
        // later does not touch the mail under way. A false result, given while another mail is
        // being sent, has already shown its own message.
        sender_->Start(f);
    } catch (const std::system_error&) {
        platform::ShowMessage("Error starting Mail Thread", "Thread Exception",
                              platform::MessageIcon::Warning);
    }
    close();
}

}  // namespace kx
