/*
 * Answers modal windows from inside the event loop. A command that opens a modal box may not
 * return until the box is closed, so a test arms the answer first and issues the command
 * afterwards. The answering helpers all end in one polling timer, which offers the active modal
 * window to an action until the action takes it or the time is up. A shared flag remembers that a
 * window was taken, until a test asks for it and thereby clears it.
 */
#include "gui_automation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <memory>

namespace kxtest {
namespace {

bool g_acted = false;

QString Plain(QString text) {
    return text.remove('&');
}

}  // namespace

void WhenModal(std::function<bool(QWidget*)> action, int timeout_ms) {
    auto* timer = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(timeout_ms);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        // An action that returns false leaves the timer running, so it can pass over one window
        // and wait for another. When the deadline passes, the timer just goes away; the flag
        // staying false is the only trace.
        if (modal && modal->isVisible() && action(modal)) {
            timer->stop();
            timer->deleteLater();
            g_acted = true;
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

void AnswerBox(const QString& button, QString* title, QString* text) {
    WhenModal([=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        if (title) *title = box->windowTitle();
        if (text) *text = box->text();
        for (QAbstractButton* b : box->buttons())
            if (Plain(b->text()) == Plain(button)) {
                b->click();
                return true;
            }
        // No button has that text: the box is dismissed all the same, so the command behind it
        // does not hang.
        box->reject();
        return true;
    });
}

void AnswerBox(const QString& button) {
    AnswerBox(button, nullptr, nullptr);
}

void ChooseFile(const QString& path) {
    WhenModal([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            // Typed into the file name field, as a user would.
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                edit->setText(path);
            else
                dialog->selectFile(path);
            // accept() is protected in QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        }
        return true;
    });
}

void AnswerBoxThenChooseFile(const QString& button, const QString& path) {
    AnswerBox(button);
    ChooseFile(path);  // skips the box: it waits for a file dialog
}

bool ActedSinceLastAsked() {
    bool acted = g_acted;
    g_acted = false;
    return acted;
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents does not carry out deleteLater() requests here, so they are sent
        // explicitly. Without this, waiting for a dialog to be deleted could run into the timeout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

}  // namespace kxtest
