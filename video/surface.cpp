#include "video/surface.h"

#include <QPaintEvent>
#include <QResizeEvent>

namespace kxscope {

void Surface::Resize(int width, int height) {
    std::lock_guard lock(mutex_);
    if (width <= 0 || height <= 0) {
        image_ = QImage();
        return;
    }
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void Surface::Erase() {
    {
        std::lock_guard lock(mutex_);
        if (!image_.isNull()) image_.fill(Qt::white);
    }
    RequestRepaint();
}

QSize Surface::size() {
    std::lock_guard lock(mutex_);
    return image_.size();
}

void Surface::PaintInto(QPainter& painter, QPoint at) {
    repaint_pending_ = false;
    std::lock_guard lock(mutex_);
    if (!image_.isNull()) painter.drawImage(at, image_);
}

void Surface::Scroll(int dy) {
    {
        std::lock_guard lock(mutex_);
        if (image_.isNull() || dy == 0) return;
        QImage moved(image_.size(), image_.format());
        moved.fill(Qt::white);
        QPainter p(&moved);
        p.drawImage(QPoint(0, -dy), image_);
        p.end();
        image_ = moved;
    }
    RequestRepaint();
}

void Surface::RequestRepaint() {
    if (repaint_pending_.exchange(true)) return;
    QPointer<QWidget> owner = owner_;
    if (!owner) return;
    QMetaObject::invokeMethod(owner, [owner] { if (owner) owner->update(); }, Qt::QueuedConnection);
}

DrawingContext::DrawingContext(const std::shared_ptr<Surface>& surface)
    : surface_(surface), lock_(surface->mutex_) {
    if (surface_->image_.isNull()) return;
    size_ = surface_->image_.size();
    valid_ = painter_.begin(&surface_->image_);
}

DrawingContext::~DrawingContext() {
    if (painter_.isActive()) painter_.end();
    lock_.unlock();
    if (valid_) surface_->RequestRepaint();
}

ChildWindow::ChildWindow(QWidget* parent) : QWidget(parent), surface_(std::make_shared<Surface>(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChildWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawRect(0, 0, width() - 1, height() - 1);
    surface_->PaintInto(p, QPoint(1, 1));
}

void ChildWindow::resizeEvent(QResizeEvent* e) {
    surface_->Resize(e->size().width() - 2, e->size().height() - 2);
    QWidget::resizeEvent(e);
}

}  // namespace kxscope
