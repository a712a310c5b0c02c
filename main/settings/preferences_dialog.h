// "PREFERENCES": the modeless Preferences dialog (mail server, sender, signature file,
// multi-thread and long-test switches, and whether and where completed runs are kept
// in the results database).
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace kx {

class PreferencesDialog : public QDialog {
    Q_OBJECT

  public:
    // `help` opens the help book at a context number.
    PreferencesDialog(QWidget* owner, std::function<void(int)> help);

    // The dialog buffers for the server and the address, copied on every change.
    QString theserver;
    QString theusername;

  private:
    void Fill();
    QLineEdit* server_;
    QLineEdit* address_;
    QLineEdit* signature_;
    QRadioButton* multi_yes_;
    QRadioButton* multi_no_;
    QRadioButton* long_yes_;
    QRadioButton* long_no_;
    QCheckBox* keep_runs_;
    QLineEdit* database_;
};

}  // namespace kx
