// The surfaces the tests draw into. Every window a test draws into owns a surface (an
// image and a mutex). A test thread's drawing context is a painter on that image held
// under the mutex; releasing it asks the user-interface thread to repaint the window
// from the image. Repaints come at most at the display's frame rate and work on a copy,
// so that painting the window does not hold the drawing threads up; the mutex serves
// its waiters in turn, so that threads sharing one surface each get to draw.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>

namespace kxscope {

// A mutex that lets its waiters in in the order they came (a ticket lock). A waiter
// yields for a short while before it sleeps, since the holder draws only one figure
// group or one pattern before it lets go.
class FairMutex {
  public:
    void lock();
    void unlock();

  private:
    std::atomic<unsigned> next_{0};
    std::atomic<unsigned> serving_{0};
};

class Surface {
  public:
    explicit Surface(QWidget* owner) : owner_(owner) {}
    // Called by the owner as it goes: later repaint requests from drawing threads do
    // nothing. A request that is being posted finishes before this returns.
    void Detach();
    // Gives the surface a new white image of this size (the window was resized).
    void Resize(int width, int height);
    // Fills the image with white (the window's background) and repaints.
    void Erase();
    // The client size, as the drawing threads see it.
    QSize size();
    // Paints the part `area` (in the owner's coordinates) of the image, placed at `at`,
    // into the owner (user-interface thread).
    void PaintInto(QPainter& painter, QPoint at, const QRegion& area);
    // Scrolls the image's content up by dy pixels (down for negative dy).
    void Scroll(int dy);
    void RequestRepaint();
    // Whether anything was drawn since the image was last made white (by Erase or a
    // new size): a clear of a surface that is still white changes nothing the window
    // shows.
    bool DrawnSinceErase() const { return drawn_; }

  private:
    friend class DrawingContext;
    FairMutex mutex_;
    QImage image_;
    // Drawing threads post repaints to the owner; the lock keeps the owner alive while
    // a post is under way (a QPointer may not be read off the owner's thread).
    std::mutex owner_mutex_;
    QWidget* owner_;
    std::atomic<bool> repaint_pending_{false};
    std::atomic<bool> drawn_{false};
    QElapsedTimer last_paint_;  // user-interface thread only
};

// Updates a window now: paints what is invalid in the top-level window that holds it
// (its pending update request), and nothing when nothing is.
void PaintPendingUpdates(QWidget* widget);

// A painter on a surface, held under its mutex until destroyed.
class DrawingContext {
  public:
    explicit DrawingContext(const std::shared_ptr<Surface>& surface);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;
    // False when the surface has no image to draw on.
    bool valid() const { return valid_; }
    QPainter& painter() { return painter_; }
    QSize size() const { return size_; }

  private:
    std::shared_ptr<Surface> surface_;
    std::unique_lock<FairMutex> lock_;
    QPainter painter_;
    QSize size_;
    bool valid_ = false;
};

// A bordered child window that shows its surface: the figure windows of test 1 and
// the test windows of test 5 ("KESTRIXCHILD").
class ChildWindow : public QWidget {
  public:
    explicit ChildWindow(QWidget* parent);
    ~ChildWindow() override;
    const std::shared_ptr<Surface>& surface() const { return surface_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    std::shared_ptr<Surface> surface_;
};

}  // namespace kxscope
