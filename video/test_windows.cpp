// "Update" a window is what the window system does for it on request: paint what is
// invalid in it now, and nothing when nothing is (PaintPendingUpdates).
#include "video/test_windows.h"

#include <QIcon>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "video/surface.h"

namespace kxscope {
namespace {

// The icon of a window class that has none: a plain window.
QIcon DefaultWindowIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 11);
    p.fillRect(2, 3, 12, 3, QColor(20, 60, 160));
    p.end();
    return QIcon(pixmap);
}

}  // namespace

void NextWindowPosition(int j, int R, int B, int& x, int& y) {
    const int width = R / 2, height = B / 2;
    x = x + R / 30;
    if (x + width >= R) x = j, y = 0;
    y = y + B / 40;
    if (y + height >= B) x = j, y = 0;
}

TestWindowSet::TestWindowSet(QWidget* parent, const QRect& client) : area_(new QMdiArea(parent)) {
    area_->setObjectName("TestWindowArea");
    area_->setGeometry(client);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setBackground(Qt::white);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->show();
    windows_.resize(kTestWindows);
}

TestWindowSet::~TestWindowSet() {
    delete area_;
}

void TestWindowSet::Create(int j, const QString& caption, const QRect& geometry) {
    if (j < 0 || j >= kTestWindows) return;
    // The window's own client area: the class's white background, nothing drawn.
    auto* content = new QWidget;
    content->setObjectName("KESTRIXCHILD");
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::white);
    content->setPalette(palette);
    auto* window =
        new QMdiSubWindow(nullptr, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowMinMaxButtonsHint);
    window->setWidget(content);
    window->setWindowTitle(caption);
    static const QIcon icon = DefaultWindowIcon();
    window->setWindowIcon(icon);
    area_->addSubWindow(window);
    window->setGeometry(geometry);
    window->show();
    // The window is sized and laid out as it is made, not later from the event loop.
    if (QLayout* layout = window->layout()) layout->activate();
    windows_[static_cast<std::size_t>(j)] = window;
    log_.push_back({caption, geometry});
    // A new window is invalid as a whole: its update paints all of it, frame and client
    // area; the windows below are updated in what it uncovered or changed in them.
    window->update();
    content->update();
    ShowAndUpdate(j);
}

void TestWindowSet::ShowAndUpdate(int from) {
    for (int k = std::min(from, kTestWindows - 1); k >= 0; --k) {
        QMdiSubWindow* window = windows_[static_cast<std::size_t>(k)];
        if (!window) continue;
        window->showNormal();
        PaintPendingUpdates(window);
    }
}

void TestWindowSet::TeardownStep(int a) {
    ShowAndUpdate(a);
    if (a < 0 || a >= kTestWindows) return;
    delete windows_[static_cast<std::size_t>(a)].data();
}

int TestWindowSet::alive() const {
    return static_cast<int>(
        std::count_if(windows_.begin(), windows_.end(), [](const auto& w) { return !w.isNull(); }));
}

}  // namespace kxscope
