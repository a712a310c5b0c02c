// "MAILDLG": the modeless mail dialog. It prepares the body from the results text and
// the signature file, takes From, To, Cc and Subject, and on OK starts the window's
// sender and closes. Its Address Book button opens the address book.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "main/mail/smtp_client.h"

class QLineEdit;
class QPlainTextEdit;

namespace kx {

class MailDialog : public QDialog {
    Q_OBJECT

  public:
    // `help` opens the help book at a context; `command` sends the main window a command
    // (109 opens Preferences); OK starts the mail on `sender`, which outlives the dialog.
    MailDialog(QWidget* owner, std::function<void(int)> help, std::function<void(int)> command,
               MailSender* sender);

    // Prepares the dialog as it opens, with `lines` (the results text) as the body; false when the
    // mail settings are missing (the user was told and Preferences opened), in which case the
    // dialog is not shown.
    bool Prepare(const std::vector<std::string>& lines);

    // The fields the sender reads, mirrored from the dialog on every change and kept
    // between openings.
    static MailRequest& Fields();

    QLineEdit* to_field() const { return to_; }

  private:
    void Ok();
    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* cc_;
    QLineEdit* subject_;
    QPlainTextEdit* body_;
    std::function<void(int)> help_;
    std::function<void(int)> command_;
    MailSender* sender_;
};

}  // namespace kx
