#include "main/shell/gui_message_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include "platform/beep.h"

namespace kx {
namespace {

QPointer<QWidget> g_owner;

platform::MessageAnswer ShowBox(const platform::Message& m) {
    QMessageBox box(g_owner);
    box.setWindowTitle(QString::fromStdString(m.caption));
    box.setText(QString::fromStdString(m.text));
    switch (m.icon) {
        case platform::MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case platform::MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case platform::MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case platform::MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
        case platform::MessageIcon::None: break;
    }
    switch (m.buttons) {
        case platform::MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case platform::MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case platform::MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case platform::MessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes: return platform::MessageAnswer::Yes;
        case QMessageBox::No: return platform::MessageAnswer::No;
        case QMessageBox::Cancel: return platform::MessageAnswer::Cancel;
        default: return platform::MessageAnswer::Ok;
    }
}

platform::MessageAnswer GuiSink(const platform::Message& m) {
    if (QThread::currentThread() == qApp->thread()) return ShowBox(m);
    platform::MessageAnswer answer = platform::DefaultAnswer(m.buttons);
    QMetaObject::invokeMethod(qApp, [&] { answer = ShowBox(m); }, Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace

void InstallGuiMessageSink(QWidget* owner) {
    g_owner = owner;
    platform::InstallMessageSink(GuiSink);
    // Beeps may come from the run thread; the sound is made on the user-interface thread.
    platform::InstallBeeper([] {
        QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
    });
}

}  // namespace kx
