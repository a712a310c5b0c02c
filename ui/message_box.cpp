/*
 * Turns a platform message into a modal Qt box, and the button pressed back into a platform
 * answer. The sink shows the box directly when its caller is already on the application's thread;
 * otherwise it queues the work there and blocks until the answer has been written. Both routes end
 * in the same function, which widens the box for its caption just before running it.
 */
#include "ui/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QThread>

namespace kx {
namespace {

// Window managers draw the caption in a bold face between the window's icon and its
// buttons; a box only as wide as a short text shows its caption cut ("Abou...strix").
// A spacer row keeps the box wide enough for the caption and room for those.
void FitCaption(QMessageBox& box) {
    // The grid is how QMessageBox happens to lay itself out; if that is ever different, the box
    // simply keeps its natural width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // The allowance is counted in line heights, so it grows with the font: a height of 16 adds 128
    // pixels to the caption's width.
    const int width = fm.horizontalAdvance(box.windowTitle()) + 8 * fm.height();
    // A row of zero height below the last one, spanning all columns, widens the box without moving
    // its contents. The layout takes ownership of the item.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

platform::MessageAnswer ShowMessageBox(QWidget* owner, const platform::Message& m, bool on_top) {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(m.caption));
    box.setText(QString::fromStdString(m.text));
    if (!m.detail.empty()) box.setDetailedText(QString::fromStdString(m.detail));
    // Changing the window flags hides a widget that is already visible, so this has to come before
    // exec().
    if (on_top) box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    switch (m.icon) {
        case platform::MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case platform::MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case platform::MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case platform::MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case platform::MessageIcon::None:
            break;
    }
    switch (m.buttons) {
        case platform::MessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case platform::MessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case platform::MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case platform::MessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    // The title must be set by now, since its text is what gets measured.
    FitCaption(box);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return platform::MessageAnswer::Yes;
        case QMessageBox::No:
            return platform::MessageAnswer::No;
        case QMessageBox::Cancel:
            return platform::MessageAnswer::Cancel;
        // Ok lands here, together with any result not listed above.
        default:
            return platform::MessageAnswer::Ok;
    }
}

platform::MessageSink UiThreadMessageSink(std::function<QWidget*()> owner, bool on_top) {
    return [owner = std::move(owner), on_top](const platform::Message& m) {
        // A blocking queued call to the caller's own thread would deadlock, so this case calls
        // directly.
        if (QThread::currentThread() == qApp->thread()) return ShowMessageBox(owner(), m, on_top);
        // This value is what the caller gets if the lambda is never run.
        platform::MessageAnswer answer = platform::DefaultAnswer(m.buttons);
        // Capturing locals by reference works because the blocking connection holds this frame
        // until the lambda has returned. owner() is also called over there, on the user-interface
        // thread.
        QMetaObject::invokeMethod(
            qApp, [&] { answer = ShowMessageBox(owner(), m, on_top); },
            Qt::BlockingQueuedConnection);
        return answer;
    };
}

}  // namespace kx
