// The windows of test 5, window invocation: up to 100 child windows of class
// "KESTRIXCHILD" with caption bar, system menu, sizing frame and minimise and maximise
// boxes, over the main window's client area. Every call here runs on the user-interface
// thread; the test thread reaches them through the main window's blocking calls, the
// overhead bench calls them directly.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kxscope {

inline constexpr int kTestWindows = 100;

// The place of window j: x moves right by R/30 and y down by B/40; a window that would
// reach the right or the bottom edge (x + width >= R, y + height >= B, with width R/2
// and height B/2) restarts at x = j, y = 0 before the move down.
void NextWindowPosition(int j, int R, int B, int& x, int& y);

// A window that was made: its caption and its frame's geometry in the client area.
struct CreatedWindow {
    QString caption;
    QRect geometry;
};

class TestWindowSet {
  public:
    // The windows live in an area that covers `client` of `parent`.
    TestWindowSet(QWidget* parent, const QRect& client);
    ~TestWindowSet();
    TestWindowSet(const TestWindowSet&) = delete;
    TestWindowSet& operator=(const TestWindowSet&) = delete;

    // Creates window j, visible, with this caption and frame geometry, then shows
    // normally and updates the windows from j down to 0.
    void Create(int j, const QString& caption, const QRect& geometry);
    // Shows normally and updates the windows from min(from, last) down to 0.
    void ShowAndUpdate(int from);
    // One step of the teardown: shows and updates from min(a, last) down to 0, then
    // destroys window a (none when there is no window a).
    void TeardownStep(int a);

    // Windows that exist now.
    int alive() const;
    const std::vector<CreatedWindow>& log() const { return log_; }

  private:
    QMdiArea* area_;  // owned by the parent widget, deleted with this set
    std::vector<QPointer<QMdiSubWindow>> windows_;
    std::vector<CreatedWindow> log_;
};

}  // namespace kxscope
