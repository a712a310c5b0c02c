/*
 * Builds the preferences form, wires its controls and fills it from the settings store. The server
 * and the address wait in the dialog's own buffers until OK, while the signature path and the two
 * switches go into the preferences in memory as soon as they change. OK checks the database
 * address, stores it with the check box, puts the buffers into the preferences and saves those;
 * Cancel closes without writing to the store. Filling comes last because it relies on the
 * connections made before it.
 */
#include "main/settings/preferences_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "main/history/database_address.h"
#include "main/history/results_database.h"
#include "main/settings/dialog_buttons.h"
#include "main/settings/preferences.h"
#include "platform/message_sink.h"

namespace kx {
namespace {

// A Yes/No pair whose buttons exclude each other only through the handling below. The
// label goes into the label column, so both pairs start where the edit fields start.
QWidget* YesNoPair(QWidget* parent, QRadioButton*& yes, const char* yes_id, QRadioButton*& no,
                   const char* no_id) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    yes = new QRadioButton("Yes", row);
    yes->setObjectName(yes_id);
    // Without Qt's own exclusion a click on a checked button clears it, so the click handlers have
    // to set both buttons themselves.
    yes->setAutoExclusive(false);
    no = new QRadioButton("No", row);
    no->setObjectName(no_id);
    no->setAutoExclusive(false);
    layout->addWidget(yes);
    layout->addWidget(no);
    layout->addStretch();
    return row;
}

}  // namespace

PreferencesDialog::PreferencesDialog(QWidget* owner, std::function<void(int)> help)
    : QDialog(owner) {
    setObjectName("PREFERENCES");
    setWindowTitle("Preferences");
    setModal(false);
    auto* grid = new QGridLayout(this);

    server_ = new QLineEdit(this);
    server_->setObjectName("10");
    server_->setMaxLength(99);
    address_ = new QLineEdit(this);
    address_->setObjectName("12");
    address_->setMaxLength(99);
    signature_ = new QLineEdit(this);
    signature_->setObjectName("16");
    signature_->setMaxLength(511);
    auto* browse = new QPushButton("Browse", this);
    browse->setObjectName("17");

    grid->addWidget(new QLabel("SMTP Server:", this), 0, 0);
    grid->addWidget(server_, 0, 1, 1, 2);
    grid->addWidget(new QLabel("E-mail Address:", this), 1, 0);
    grid->addWidget(address_, 1, 1, 1, 2);
    grid->addWidget(new QLabel("Multi - Thread Test On:", this), 2, 0);
    grid->addWidget(YesNoPair(this, multi_yes_, "11", multi_no_, "13"), 2, 1, 1, 2);
    grid->addWidget(new QLabel("Long Test on:  ", this), 3, 0);
    grid->addWidget(YesNoPair(this, long_yes_, "15", long_no_, "14"), 3, 1, 1, 2);
    grid->addWidget(new QLabel("Signiature File:", this), 4, 0);
    grid->addWidget(signature_, 4, 1);
    grid->addWidget(browse, 4, 2);

    keep_runs_ = new QCheckBox("Keep every completed run in the results database", this);
    keep_runs_->setObjectName("KeepRuns");
    database_ = new QLineEdit(this);
    database_->setObjectName("Database");
    // The limit counts characters here, one less than the width; SetResultsDatabaseAddress checks
    // the bytes.
    database_->setMaxLength(static_cast<int>(kResultsDatabaseWidth) - 1);
    // Empty is the default file, which the field shows while it is empty.
    database_->setPlaceholderText(
        QString::fromStdString(history::DefaultDatabasePathFromEnvironment()));
    database_->setToolTip(
        "A SQLite file, or a PostgreSQL server as postgresql://user@host:port/dbname");
    grid->addWidget(keep_runs_, 5, 0, 1, 3);
    grid->addWidget(new QLabel("Results Database:", this), 6, 0);
    grid->addWidget(database_, 6, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    const DialogButtons b = AddDialogButtons(this, buttons);
    QPushButton* ok = b.ok;
    QPushButton* cancel = b.cancel;
    QPushButton* help_button = b.help;
    grid->addLayout(buttons, 7, 0, 1, 3);

    // The buffer follows each change of the text, and typing leaves the preferences in memory
    // alone until OK copies the buffer there.
    connect(server_, &QLineEdit::textChanged, this,
            [this](const QString& t) { theserver = t.left(99); });
    connect(address_, &QLineEdit::textChanged, this,
            [this](const QString& t) { theusername = t.left(99); });
    // Goes straight to the preferences in memory, also when Browse or Fill sets the text; Cancel
    // does not take it back.
    connect(signature_, &QLineEdit::textChanged, this, [](const QString& t) {
        Preferences p = CurrentPreferences();
        p.endmailfile = t.left(511).toStdString();
        SetPreferences(p);
    });
    using Switch = int Preferences::*;
    // setChecked does not emit clicked, so setting the pair here does not start the other button's
    // handler, and filling the form does not run this code.
    auto choose = [](QRadioButton* on, QRadioButton* off, Switch preference, int value) {
        on->setChecked(true);
        off->setChecked(false);
        Preferences p = CurrentPreferences();
        p.*preference = value;
        SetPreferences(p);
    };
    const Switch multi = &Preferences::multi_thread_switch;
    const Switch length = &Preferences::long_test_switch;
    // `choose`, `multi` and `length` are captured by value because the handlers run after the
    // constructor has returned and its locals are gone.
    connect(multi_yes_, &QRadioButton::clicked, this,
            [=, this] { choose(multi_yes_, multi_no_, multi, 1); });
    connect(multi_no_, &QRadioButton::clicked, this,
            [=, this] { choose(multi_no_, multi_yes_, multi, 0); });
    connect(long_yes_, &QRadioButton::clicked, this,
            [=, this] { choose(long_yes_, long_no_, length, 1); });
    connect(long_no_, &QRadioButton::clicked, this,
            [=, this] { choose(long_no_, long_yes_, length, 0); });
    connect(browse, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getOpenFileName(
            this, "File Open", signature_->text(), "ALL FILES (*.*)", nullptr,
            QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
        // An empty path means that the file dialog was cancelled, and the field keeps its text.
        // Otherwise setText runs the textChanged handler, which passes the path on to the
        // preferences.
        if (!path.isEmpty()) signature_->setText(path.left(511));
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // An address that cannot be used is said at once, and the dialog stays open.
        const std::string address = database_->text().trimmed().toStdString();
        // The check comes before the first write, so a refused address leaves the store unchanged
        // and the user's entries in place.
        std::string reason;
        if (!history::ParseDatabaseAddress(address, "default", &reason)) {
            platform::ShowMessage("The results database address cannot be used: " + reason,
                                  "Registry Exception", platform::MessageIcon::Warning);
            database_->setFocus();
            return;
        }
        SetResultsDatabaseAddress(address);
        SetStoreCompletedRuns(keep_runs_->isChecked());
        // The fresh copy brings along the signature and the switches already changed in memory. It
        // has to be set before CreateRegEntry, which saves what CurrentPreferences returns.
        Preferences p = CurrentPreferences();
        p.SMTPHost = theserver.toStdString();
        p.Sender = theusername.toStdString();
        SetPreferences(p);
        CreateRegEntry();
        close();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(help_button, &QPushButton::clicked, this, [help = std::move(help)] { help(260); });

    Fill();
}

void PreferencesDialog::Fill() {
    (void)GetRegEntry();
    Preferences p = CurrentPreferences();
    // A switch that is neither 1 nor 0 is shown, and kept, as off.
    if (p.multi_thread_switch != 1) p.multi_thread_switch = 0;
    if (p.long_test_switch != 1) p.long_test_switch = 0;
    // Put back before the fields are filled, because the signature's handler works on the
    // preferences in memory and not on `p`.
    SetPreferences(p);
    // Filling the fields counts as a change: the buffers start with the stored values.
    server_->setText(QString::fromStdString(p.SMTPHost));
    address_->setText(QString::fromStdString(p.Sender));
    signature_->setText(QString::fromStdString(p.endmailfile));
    // Set directly as well, since textChanged is not emitted when the text stays the same, as with
    // an empty server in a new field. Taken from the field, the buffer also has the cut to 99
    // characters.
    theserver = server_->text();
    theusername = address_->text();
    multi_yes_->setChecked(p.multi_thread_switch == 1);
    multi_no_->setChecked(p.multi_thread_switch != 1);
    long_yes_->setChecked(p.long_test_switch == 1);
    long_no_->setChecked(p.long_test_switch != 1);
    // The last two controls are filled from the store itself and not from `p`, which does not hold
    // their values.
    keep_runs_->setChecked(StoreCompletedRuns());
    database_->setText(QString::fromStdString(ResultsDatabaseAddress()));
}

}  // namespace kx
