#include "main/shell/gui_message_sink.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "platform/beep.h"
#include "ui/message_box.h"

namespace kx {
namespace {

QPointer<QWidget> g_owner;

}  // namespace

void InstallGuiMessageSink(QWidget* owner) {
    g_owner = owner;
    platform::InstallMessageSink(UiThreadMessageSink([] { return g_owner.data(); }, false));
    // Beeps may come from the run thread; the sound is made on the user-interface thread.
    platform::InstallBeeper([] {
        QMetaObject::invokeMethod(
            qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
    });
}

}  // namespace kx
