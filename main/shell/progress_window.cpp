// The progress window ("Scroller"): a small window with a title bar that paints a
// white track and a black bar for the fraction of the work done. It follows the
// engine's progress state, whose events may come from any thread, and tells the engine
// when the user closes it. Esc in it is File > Stop Test.
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <utility>

#include "main/engine/progress.h"
#include "main/resources/command_ids.h"
#include "main/shell/main_window.h"
#include "main/shell/progress_bar.h"
#include "main/shell/shell_parts.h"
#include "main/shell/shell_state.h"

namespace kx {

int ProgressFillEnd(int left, int right, float fraction) {
    return std::max(left + 19, static_cast<int>(right * fraction) - 20);
}

namespace {

class ProgressBarWindow : public QWidget {
  public:
    // A tool window of the main window: the window system keeps it above its owner, so
    // a click into the main window does not bury it. `user_closed` runs when the user
    // closes it (not when the program does, see Dismiss); `stop` when Esc is pressed in it.
    ProgressBarWindow(QWidget* owner, std::function<void()> user_closed, std::function<void()> stop)
        : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
          user_closed_(std::move(user_closed)),
          stop_(std::move(stop)) {
        setObjectName("Scroller");
        setAttribute(Qt::WA_DeleteOnClose);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(192, 192, 192));
        setPalette(p);
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Closes the window on the program's behalf; the engine already knows.
    void Dismiss() {
        user_closed_ = nullptr;
        close();
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && stop_) {
            stop_();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (auto told = std::exchange(user_closed_, nullptr)) told();
        QWidget::closeEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect r = rect();
        const int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
        const int x = ProgressFillEnd(left, right, globalpercent);
        const QRect track(QPoint(left + 20, top + 10), QPoint(right - 20 - 1, bottom - 10 - 1));
        painter.fillRect(track, Qt::white);
        if (x > left + 20)
            painter.fillRect(QRect(QPoint(left + 20, top + 10), QPoint(x - 1, bottom - 10 - 1)),
                             Qt::black);
    }

  private:
    std::function<void()> user_closed_;
    std::function<void()> stop_;
};

}  // namespace

struct ProgressWindow::Impl {
    MainWindow* host;
    QPointer<ProgressBarWindow> window;  // hWndBar

    void Handle(ProgressEvent event, const QString& caption) {
        switch (event) {
            case ProgressEvent::Opened: {
                if (window) window->Dismiss();
                // The window's destroy step: hWndBar becomes null, so the next test's
                // caption opens a new window.
                window = new ProgressBarWindow(
                    host,
                    [this] {
                        window = nullptr;
                        ProgressWindowDestroyed();
                    },
                    [this] { host->Command(cmd::StopTest); });
                const QPoint origin = host->centralWidget()->mapToGlobal(QPoint(0, 0));
                window->setGeometry(origin.x() + nXClnt / 4, origin.y() + nYClnt / 2, nXClnt / 2,
                                    std::max(1, nYClnt / 10));
                window->setWindowTitle(caption);
                window->show();
                window->update();
                break;
            }
            case ProgressEvent::Retitled:
                if (window) {
                    window->setWindowTitle(caption);
                    window->showNormal();
                    window->update();
                }
                break;
            case ProgressEvent::Repainted:
                if (window) window->update();
                break;
            case ProgressEvent::Closed:
                if (window) window->Dismiss();
                break;
        }
    }
};

ProgressWindow::ProgressWindow(MainWindow* host) : d_(std::make_unique<Impl>()) {
    d_->host = host;
    Impl* d = d_.get();
    SetProgressObserver([d, host](ProgressEvent event, const std::string& caption, float) {
        QString text = QString::fromStdString(caption);
        QMetaObject::invokeMethod(
            host, [d, event, text] { d->Handle(event, text); }, Qt::QueuedConnection);
    });
}

ProgressWindow::~ProgressWindow() {
    SetProgressObserver(nullptr);
    if (d_->window) delete d_->window;
}

void ProgressWindow::Forget() {
    CloseProgressWindow();
    if (d_->window) d_->window->Dismiss();
}

}  // namespace kx
