// "ADDUSER": the modeless Add User dialog of the address book: an address and a
// nickname make a record, which joins the list and the end of the book's file.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QListWidget;

namespace kx {

class AddUserDialog : public QDialog {
    Q_OBJECT

  public:
    // `list` is the address book's list; `book` the path of its file.
    AddUserDialog(QWidget* owner, QListWidget* list, std::string book,
                  std::function<void(int)> help);

    // The dialog buffers, copied on every change (99 characters each).
    QString address, nick;

  private:
    void Ok();
    QListWidget* list_;
    std::string book_;
};

}  // namespace kx
