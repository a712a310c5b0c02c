/*
 * Builds a small form whose two edits feed the address and nick strings as the user types. OK
 * joins them into one record, adds it to the caller's list, appends it to the book file and
 * closes; Cancel closes without touching either.
 */
#include "main/mail/add_user_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "main/mail/address_book.h"
#include "main/settings/dialog_buttons.h"
#include "platform/message_sink.h"

namespace kx {

AddUserDialog::AddUserDialog(QWidget* owner, QListWidget* list, std::string book,
                             std::function<void(int)> help)
    : QDialog(owner), list_(list), book_(std::move(book)) {
    setObjectName("ADDUSER");
    setWindowTitle("Add User");
    setModal(false);
    // Closing destroys the dialog, so it must be created with new, and its owner must not use the
    // pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    auto* address_edit = new QLineEdit(this);
    address_edit->setObjectName("10");
    address_edit->setMaxLength(static_cast<int>(kAddressField));
    auto* nick_edit = new QLineEdit(this);
    nick_edit->setObjectName("11");
    nick_edit->setMaxLength(static_cast<int>(kAddressField));
    grid->addWidget(new QLabel("E-mail Address:", this), 0, 0);
    grid->addWidget(address_edit, 0, 1);
    grid->addWidget(new QLabel("Nickname:", this), 1, 0);
    grid->addWidget(nick_edit, 1, 1);
    auto* row = new QHBoxLayout;
    const DialogButtons b = AddDialogButtons(this, row);
    grid->addLayout(row, 2, 0, 1, 2);
    // Ok reads these copies, not the edits, so each change must reach them.
    connect(address_edit, &QLineEdit::textChanged, this,
            [this](const QString& t) { address = t.left(99); });
    connect(nick_edit, &QLineEdit::textChanged, this,
            [this](const QString& t) { nick = t.left(99); });
    connect(b.ok, &QPushButton::clicked, this, &AddUserDialog::Ok);
    connect(b.cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(b.help, &QPushButton::clicked, this, [help = std::move(help)] { help(264); });
}

void AddUserDialog::Ok() {
    const std::string record = RecordText(address.toStdString(), nick.toStdString());
    // From here address holds the whole record, the text the list shows.
    address = QString::fromStdString(record);
    // The list takes the record before the file does; a failed write brings up the warning, and
    // the item stays.
    if (list_) list_->addItem(address);
    if (AppendRecord(book_, record) != BookStatus::Ok)
        platform::ShowMessage("Error writing data", "File Exception",
                              platform::MessageIcon::Warning);
    close();
}

}  // namespace kx
