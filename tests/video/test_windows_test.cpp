// Test 5's windows: where each is placed, what a window is made with, that a window is
// painted by the update that follows its creation, and that the teardown leaves none.
#include "video/test_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace {

using namespace kxscope;

TEST(WindowPositionTest, WindowsMoveRightAndDownAndRestartAtTheEdges) {
    struct Case {
        int R, B, j, x, y;  // the place of window j (0-based) after the ones before it
    };
    // 1016 x 741: steps of 33 and 18; window 16 (j = 15) would reach the right edge
    // (528 + 508 >= 1016) and restarts at x = 15, y = 0, then moves down.
    const Case cases[] = {
        {1016, 741, 0, 33, 18},
        {1016, 741, 1, 66, 36},
        {1016, 741, 14, 495, 270},
        {1016, 741, 15, 15, 18},
        {1016, 741, 16, 48, 36},
        {1016, 741, 29, 477, 270},
        {1016, 741, 30, 30, 18},
        // Too narrow to move right: the bottom edge restarts it (y = 399 at j = 20).
        {29, 768, 19, 0, 380},
        {29, 768, 20, 20, 0},
        {29, 768, 21, 21, 19}};
    for (const Case& c : cases) {
        int x = 0, y = 0;
        for (int j = 0; j <= c.j; ++j) NextWindowPosition(j, c.R, c.B, x, y);
        EXPECT_EQ(x, c.x) << c.R << "x" << c.B << " j=" << c.j;
        EXPECT_EQ(y, c.y) << c.R << "x" << c.B << " j=" << c.j;
    }
}

// Counts the paints of the windows' client areas.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->objectName() == "KESTRIXCHILD") ++paints;
        return false;
    }
    int paints = 0;
};

class TestWindowSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent_.setGeometry(0, 0, 1016 + 14, 741);
        parent_.show();
        QApplication::processEvents();
        qApp->installEventFilter(&counter_);
    }
    void TearDown() override { qApp->removeEventFilter(&counter_); }

    QWidget parent_;
    PaintCounter counter_;
};

TEST_F(TestWindowSetTest, AWindowIsMadeWithItsCaptionFrameAndBoxesAndPaintedAtOnce) {
    TestWindowSet set(&parent_, QRect(0, 0, 1016, 741));
    set.Create(0, "Window #1", QRect(33, 18, 370, 508));
    EXPECT_GE(counter_.paints, 1) << "the update after the creation paints the new window";
    auto windows = parent_.findChildren<QMdiSubWindow*>();
    ASSERT_EQ(windows.size(), 1);
    QMdiSubWindow* w = windows[0];
    EXPECT_EQ(w->windowTitle(), "Window #1");
    EXPECT_EQ(w->geometry(), QRect(33, 18, 370, 508));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    ASSERT_TRUE(w->widget());
    EXPECT_EQ(w->widget()->objectName(), "KESTRIXCHILD");
    ASSERT_EQ(set.log().size(), 1u);
    EXPECT_EQ(set.log()[0].caption, "Window #1");
}

TEST_F(TestWindowSetTest, TheTeardownFromTheLastToTheFirstLeavesNoWindow) {
    TestWindowSet set(&parent_, QRect(0, 0, 1016, 741));
    for (int j = 0; j < kTestWindows; ++j)
        set.Create(j, QStringLiteral("Window #%1").arg(j + 1), QRect(j * 5, j * 3, 370, 508));
    EXPECT_EQ(set.alive(), 100);
    EXPECT_EQ(parent_.findChildren<QMdiSubWindow*>().size(), 100);
    for (int a = kTestWindows; a >= 50; --a) set.TeardownStep(a);
    EXPECT_EQ(set.alive(), 50) << "a = 100 destroys none, 99 .. 50 one each";
    for (int a = 49; a >= 0; --a) set.TeardownStep(a);
    EXPECT_EQ(set.alive(), 0);
    EXPECT_TRUE(parent_.findChildren<QMdiSubWindow*>().isEmpty());
    EXPECT_EQ(set.log().back().caption, "Window #100");
}

}  // namespace
