/*
 * Shows the records of the address book file in a list, lets the user add or remove entries, and
 * copies the address of the chosen one into the To field it was given. The constructor reads the
 * file once; from then on the list is the working copy, and Remove writes the whole file anew from
 * it. Selecting an entry stores its text in a static string, from which OK cuts the address.
 */
#include "main/mail/address_book_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/mail/add_user_dialog.h"
#include "main/mail/address_book.h"
#include "platform/message_sink.h"

namespace kx {

QString AddressBookDialog::lboxchar;
QString AddressBookDialog::globallboxchar;

AddressBookDialog::AddressBookDialog(QWidget* owner, QLineEdit* to, std::function<void(int)> help,
                                     std::string book)
    : QDialog(owner),
      to_(to),
      book_(book.empty() ? kAddressBookFile : std::move(book)),
      help_(std::move(help)) {
    setObjectName("MAILLIST");
    setWindowTitle("Address Book");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("12");
    list_->setSortingEnabled(true);
    layout->addWidget(list_, 1);
    auto* column = new QVBoxLayout;
    auto make = [this, column](const char* text, const char* id) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(id);
        column->addWidget(button);
        return button;
    };
    QPushButton* ok = make("OK", "1");
    QPushButton* cancel = make("Cancel", "2");
    QPushButton* add = make("Add Address", "10");
    QPushButton* remove = make("Remove Address", "11");
    QPushButton* help_button = make("Help", "9");
    column->addStretch();
    layout->addLayout(column);
    ok->setDefault(true);

    std::vector<std::string> records;
    switch (OpenAddressBook(book_, &records)) {
        case BookStatus::Created:
            platform::ShowMessage("No Database file.  Creating New File.", "File Exception",
                                  platform::MessageIcon::Information);
            break;
        case BookStatus::NotCreatable:
            platform::ShowMessage("Error Creating Database File!", "File Exception",
                                  platform::MessageIcon::Error);
            break;
        default:
            break;
    }
    // Latin-1 maps each byte to one character, and toLatin1 in Remove maps it back, so bytes above
    // 127 come through a rewrite unchanged.
    for (const std::string& r : records)
        list_->addItem(QString::fromLatin1(r.data(), static_cast<int>(r.size())));

    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // The current item can be unselected, so both are checked; clearing the selection leaves
        // the last text in place.
        if (QListWidgetItem* item = list_->currentItem(); item && item->isSelected())
            lboxchar = item->text();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The text up to the first blank is the address: "bob (sales desk)" gives "bob".
        globallboxchar = QString::fromStdString(AddressOf(lboxchar.toStdString()));
        // In the mail dialog this fires the field's textChanged, which copies the address into the
        // request to be sent.
        if (to_) to_->setText(globallboxchar);
        close();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(add, &QPushButton::clicked, this, [this] {
        auto* dialog = new AddUserDialog(this, list_, book_, help_);
        dialog->show();
    });
    connect(remove, &QPushButton::clicked, this, &AddressBookDialog::Remove);
    connect(help_button, &QPushButton::clicked, this, [this] { help_(263); });
}

void AddressBookDialog::Remove() {
    // takeItem hands the item over to the caller, hence the delete. It goes by row, so of two
    // identical entries only the chosen one is removed.
    if (QListWidgetItem* item = list_->currentItem(); item && item->isSelected())
        delete list_->takeItem(list_->row(item));
    std::vector<std::string> records;
    for (int i = 0; i < list_->count(); ++i)
        records.push_back(list_->item(i)->text().toLatin1().toStdString());
    switch (RewriteAddressBook(book_, records)) {
        case BookStatus::NotEmptied:
            platform::ShowMessage("Error Changing Database File.  No data!", "File Exception",
                                  platform::MessageIcon::Error);
            break;
        case BookStatus::WriteFailed:
            platform::ShowMessage("Error Erasing data", "File Exception",
                                  platform::MessageIcon::Warning);
            break;
        default:
            break;
    }
}

}  // namespace kx
