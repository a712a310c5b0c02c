#include "video/surface.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QTimer>
#include <thread>
#include <utility>
#include <vector>

namespace kxscope {
namespace {

constexpr qint64 kFrameMs = 16;

}  // namespace

void FairMutex::lock() {
    const unsigned ticket = next_.fetch_add(1, std::memory_order_relaxed);
    for (int spins = 0;; ++spins) {
        const unsigned now = serving_.load(std::memory_order_acquire);
        if (now == ticket) return;
        if (spins < 4000)
            std::this_thread::yield();
        else
            serving_.wait(now, std::memory_order_acquire);
    }
}

void FairMutex::unlock() {
    serving_.fetch_add(1, std::memory_order_release);
    serving_.notify_all();
}

void Surface::Resize(int width, int height) {
    std::lock_guard<FairMutex> lock(mutex_);
    // A window given the size it has keeps its content.
    if (!image_.isNull() && image_.size() == QSize(width, height)) return;
    if (width <= 0 || height <= 0) {
        image_ = QImage();
        return;
    }
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::white);
    drawn_ = false;
}

void Surface::Erase() {
    {
        std::lock_guard<FairMutex> lock(mutex_);
        if (!image_.isNull()) image_.fill(Qt::white);
        drawn_ = false;
    }
    RequestRepaint();
}

QSize Surface::size() {
    std::lock_guard<FairMutex> lock(mutex_);
    return image_.size();
}

void Surface::PaintInto(QPainter& painter, QPoint at, const QRegion& area) {
    repaint_pending_ = false;
    last_paint_.start();
    // A copy taken under the lock keeps the drawing threads waiting only for the copy,
    // not for the window's paint; only the parts the window asks for are copied. A
    // window mostly covered by its children asks for the strips between them, whose
    // bounding rectangle is the whole window.
    constexpr int kMostParts = 8;
    std::vector<QRect> parts;
    if (area.rectCount() <= kMostParts)
        parts.assign(area.begin(), area.end());
    else
        parts.push_back(area.boundingRect());
    std::vector<std::pair<QPoint, QImage>> snapshots;
    {
        std::lock_guard<FairMutex> lock(mutex_);
        if (image_.isNull()) return;
        for (const QRect& r : parts) {
            const QRect part = r.translated(-at).intersected(image_.rect());
            if (!part.isEmpty()) snapshots.emplace_back(part.topLeft() + at, image_.copy(part));
        }
    }
    for (const auto& [where, snapshot] : snapshots) painter.drawImage(where, snapshot);
}

void Surface::Scroll(int dy) {
    {
        std::lock_guard<FairMutex> lock(mutex_);
        if (image_.isNull() || dy == 0) return;
        QImage moved(image_.size(), image_.format());
        moved.fill(Qt::white);
        QPainter p(&moved);
        p.drawImage(QPoint(0, -dy), image_);
        p.end();
        image_ = moved;
        drawn_ = true;
    }
    RequestRepaint();
}

void Surface::Detach() {
    std::lock_guard lock(owner_mutex_);
    owner_ = nullptr;
}

void Surface::RequestRepaint() {
    if (repaint_pending_.exchange(true)) return;
    std::lock_guard lock(owner_mutex_);
    if (!owner_) return;
    // The owner is the call's context: once it is gone, a call not yet run is dropped,
    // so the call finds the owner (and this surface, which it owns) alive.
    QWidget* owner = owner_;
    QMetaObject::invokeMethod(
        owner,
        [this, owner] {
            const qint64 since = last_paint_.isValid() ? last_paint_.elapsed() : kFrameMs;
            if (since >= kFrameMs)
                owner->update();
            else
                QTimer::singleShot(kFrameMs - since, owner, [owner] { owner->update(); });
        },
        Qt::QueuedConnection);
}

void PaintPendingUpdates(QWidget* widget) {
    // Qt gathers the invalid regions of a window's widgets and paints them on one
    // update request of the top-level window; delivering it now paints them now.
    QCoreApplication::sendPostedEvents(widget->window(), QEvent::UpdateRequest);
}

DrawingContext::DrawingContext(const std::shared_ptr<Surface>& surface)
    : surface_(surface), lock_(surface->mutex_) {
    if (surface_->image_.isNull()) return;
    size_ = surface_->image_.size();
    valid_ = painter_.begin(&surface_->image_);
}

DrawingContext::~DrawingContext() {
    if (painter_.isActive()) painter_.end();
    if (valid_) surface_->drawn_ = true;
    lock_.unlock();
    if (valid_) surface_->RequestRepaint();
}

ChildWindow::ChildWindow(QWidget* parent)
    : QWidget(parent), surface_(std::make_shared<Surface>(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ChildWindow::~ChildWindow() {
    surface_->Detach();
}

void ChildWindow::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawRect(0, 0, width() - 1, height() - 1);
    surface_->PaintInto(p, QPoint(1, 1), e->region());
}

void ChildWindow::resizeEvent(QResizeEvent* e) {
    surface_->Resize(e->size().width() - 2, e->size().height() - 2);
    QWidget::resizeEvent(e);
}

}  // namespace kxscope
