#include "main/shell/gui_message_sink.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "ui/message_box.h"
#include "platform/beep.h"

namespace kx {
namespace {

QPointer<QWidget> g_owner;

}  // namespace

void InstallGuiMessageSink(QWidget* owner) {
    g_owner = owner;
    platform::InstallMessageSink(UiThreadMessageSink([] { return g_owner.data(); }, false));
    // Beeps may come from the run thread; the sound is made on the user-interface thread.
    platform::InstallBeeper([] {
        QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
    });
}

}  // namespace kx
