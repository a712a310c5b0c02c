/*
 * Shows the shared results text and scrolls over it, keeping no copy of its own: painting and line
 * counts read szGreeting() afresh. An appended line reaches the window through a listener that
 * queues LineAppended, which follows the newest line during a run unless the user has scrolled
 * back. RecomputeLimits supplies the client height that PageLines divides into rows.
 */
#include "main/shell/results_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "main/disk/disk_test.h"
#include "main/disk/drive_table.h"
#include "main/engine/processor_detection.h"
#include "main/engine/results_text.h"
#include "main/resources/command_ids.h"
#include "main/settings/preferences.h"
#include "main/shell/main_window.h"

namespace kx {

ResultsWindow::ResultsWindow(QWidget* parent) : ScrolledText(parent) {
    setObjectName("results");
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The fixed drives go into the Test Drives menu; the first takes over item 116.
    MainWindow* main = qobject_cast<MainWindow*>(parent);
    DriveMenu menu;
    if (main) {
        menu.take_placeholder = [main](const std::string& text) {
            main->AddDriveItem(cmd::FirstDrive, QString::fromStdString(text), false);
            main->SetItemChecked(cmd::FirstDrive, true);
        };
        menu.insert_item = [main](int command, const std::string& text) {
            main->AddDriveItem(command, QString::fromStdString(text), true);
        };
    }
    // The callbacks are installed only around DoDiskBench(0); the empty menu afterwards drops them
    // and the window pointer they hold.
    InstallDriveMenu(menu);
    DoDiskBench(0);
    InstallDriveMenu({});
    DetectProcessorsForPreferences();
    // Lines may come from any thread; the repaint is posted, never waited for.
    szGreeting().SetListener([this](std::size_t, const std::string&) {
        QMetaObject::invokeMethod(
            this, [this] { LineAppended(); }, Qt::QueuedConnection);
    });
}

void ResultsWindow::FollowRun(bool on) {
    following_ = on;
    held_by_user_ = false;
}

void ResultsWindow::LineAppended() {
    // The count is read on delivery, so lines may have been added since the post; with 40 lines,
    // index 39 is kept visible.
    if (following_ && !held_by_user_) KeepLineVisible(static_cast<int>(szGreeting().num()) - 1);
    viewport()->update();
}

void ResultsWindow::Stepped(Qt::Orientation orientation, int step) {
    if (orientation != Qt::Vertical) return;
    // A step back holds the view at once; a forward step releases it only when the last line is in
    // sight.
    if (step < 0)
        held_by_user_ = true;
    else if (LineVisible(static_cast<int>(szGreeting().num()) - 1))
        held_by_user_ = false;
}

ResultsWindow::~ResultsWindow() {
    // The listener captures this window, so it must be removed before the window goes.
    szGreeting().SetListener(nullptr);
}

void ResultsWindow::RecomputeLimits(QSize client) {
    client_height_ = client.height();
    SetLimits(VerticalScrollMax(client.height(), metrics().nYChar),
              HorizontalScrollMax(client.width(), metrics().nMaxWidth, 64));
}

int ResultsWindow::PageLines() const {
    // Whole rows only: height 300 with 16-pixel rows gives 18. The minimum of 1 also covers a
    // height still 0.
    return std::max(1, client_height_ / metrics().nYChar);
}

std::vector<std::string> ResultsWindow::Lines() const {
    return szGreeting().Lines();
}

// Drops here follow the main window's rules (refused during a run, taken as a copy).
static bool AcceptDrag(QDropEvent* event) {
    MainWindow* main = TheMainWindow();
    if (!main) event->ignore();
    return main && main->AcceptDrag(event);
}

void ResultsWindow::dragEnterEvent(QDragEnterEvent* event) {
    AcceptDrag(event);
}

void ResultsWindow::dragMoveEvent(QDragMoveEvent* event) {
    AcceptDrag(event);
}

void ResultsWindow::dropEvent(QDropEvent* event) {
    if (AcceptDrag(event)) TheMainWindow()->HandleDrop(event->mimeData()->urls());
}

}  // namespace kx
