/*
 * Shows platform messages as modal Qt boxes and turns the button pressed into a platform answer.
 * UiThreadMessageSink wraps ShowMessageBox for callers on other threads: on the user-interface
 * thread it opens the box directly, elsewhere it hands the work to that thread and blocks until
 * the answer is back. A QApplication must exist when the sink is called.
 */
#include "main/shell/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace kx {

platform::MessageAnswer ShowMessageBox(QWidget* owner, const platform::Message& m, bool on_top) {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(m.caption));
    box.setText(QString::fromStdString(m.text));
    if (!m.detail.empty()) box.setDetailedText(QString::fromStdString(m.detail));
    if (on_top) box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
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

platform::MessageSink UiThreadMessageSink(std::function<QWidget*()> owner, bool on_top) {
    return [owner = std::move(owner), on_top](const platform::Message& m) {
        // Needed before the blocking call below, which would deadlock if made to the caller's own
        // thread.
        if (QThread::currentThread() == qApp->thread()) return ShowMessageBox(owner(), m, on_top);
        // Stands as the answer if the call cannot be delivered.
        platform::MessageAnswer answer = platform::DefaultAnswer(m.buttons);
        // The captured references stay valid because this frame waits; owner() also runs on the
        // user-interface thread, just before the box opens.
        QMetaObject::invokeMethod(qApp, [&] { answer = ShowMessageBox(owner(), m, on_top); },
                                  Qt::BlockingQueuedConnection);
        return answer;
    };
}

}  // namespace kx
