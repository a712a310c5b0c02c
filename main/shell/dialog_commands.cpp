// Commands 108, 109 and 137: one modeless mail, Preferences and Configuration dialog at
// a time, owned by the main window (hDlg, hPref, hScreen).
#include <QPointer>

#include "main/engine/results_text.h"
#include "main/mail/mail_dialog.h"
#include "main/mail/smtp_client.h"
#include "main/resources/command_ids.h"
#include "main/settings/configuration_dialog.h"
#include "main/settings/preferences_dialog.h"
#include "main/shell/main_window.h"
#include "main/shell/shell_parts.h"

namespace kx {
namespace {

QPointer<PreferencesDialog> hPref;
QPointer<ConfigurationDialog> hScreen;
QPointer<MailDialog> hDlg;

template <typename Dialog>
void OpenOnce(QPointer<Dialog>& handle, MainWindow* host) {
    if (!handle) {
        handle = new Dialog(host, [host](int context) { host->help()->ShowContext(context); });
        handle->setAttribute(Qt::WA_DeleteOnClose);
    }
    handle->show();
    handle->raise();
    handle->activateWindow();
}

}  // namespace

void OpenPreferencesDialog(MainWindow* host) {
    OpenOnce(hPref, host);
}
void OpenConfigurationDialog(MainWindow* host) {
    OpenOnce(hScreen, host);
}

void OpenMailDialog(MainWindow* host) {
    QPointer<MainWindow> window = host;
    // The sender asks for Preferences from its own thread: the command goes to the
    // window's thread.
    MailSettings settings;
    settings.send_command = [window](int command) {
        QMetaObject::invokeMethod(
            window,
            [window, command] {
                if (window) window->Command(command);
            },
            Qt::QueuedConnection);
    };
    SetMailSettings(settings);
    if (hDlg) {
        hDlg->show();
        hDlg->raise();
        hDlg->activateWindow();
        return;
    }
    auto help = [host](int context) { host->help()->ShowContext(context); };
    auto command = [host](int c) { host->Command(c); };
    auto* dialog = new MailDialog(host, help, command, host->mail());
    if (!dialog->Prepare(szGreeting().Lines())) {
        delete dialog;
        return;
    }
    hDlg = dialog;
    dialog->show();
}

}  // namespace kx
