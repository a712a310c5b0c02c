// "MAILLIST": the modeless Address Book of the mail dialog, over the file
// "userfile.dbf" in the current directory. OK puts the chosen entry's address into the
// mail dialog's To field.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QListWidget;

namespace kx {

class AddressBookDialog : public QDialog {
    Q_OBJECT

  public:
    // `to` is the mail dialog's To field; `book` the file (kAddressBookFile by default).
    AddressBookDialog(QWidget* owner, QLineEdit* to, std::function<void(int)> help,
                      std::string book = {});

    QListWidget* list() const { return list_; }
    // The text of the last entry selected, and the address taken from it.
    static QString lboxchar;
    static QString globallboxchar;

  private:
    void Remove();
    QListWidget* list_;
    QLineEdit* to_;
    std::string book_;
    std::function<void(int)> help_;
};

}  // namespace kx
