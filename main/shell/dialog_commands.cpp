// Commands 109 and 137: one modeless Preferences and one Configuration dialog at a time,
// owned by the main window (hPref, hScreen).
#include <QPointer>

#include "main/settings/configuration_dialog.h"
#include "main/settings/preferences_dialog.h"
#include "main/shell/main_window.h"
#include "main/shell/shell_parts.h"

namespace kx {
namespace {

QPointer<PreferencesDialog> hPref;
QPointer<ConfigurationDialog> hScreen;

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

void OpenPreferencesDialog(MainWindow* host) { OpenOnce(hPref, host); }
void OpenConfigurationDialog(MainWindow* host) { OpenOnce(hScreen, host); }

}  // namespace kx
