// A surface and the window it belongs to: drawing threads that keep a surface after its
// window is deleted draw and ask for repaints without touching the window.
#include "video/surface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace kxscope;

void ProcessEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(SurfaceTest, DrawingThreadsOutliveTheWindowTheyDrawInto) {
    for (int round = 0; round < 20; ++round) {
        auto* window = new ChildWindow(nullptr);
        window->resize(120, 90);
        window->show();
        std::shared_ptr<Surface> surface = window->surface();
        std::atomic<bool> stop{false};
        std::atomic<long> draws{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([&, i] {
                while (!stop) {
                    DrawingContext dc(surface);
                    if (dc.valid()) dc.painter().drawPoint(i, i);
                    ++draws;
                }
            });
        // The window paints what the threads draw, which lets them post new requests.
        ProcessEventsFor(5);
        delete window;
        ProcessEventsFor(5);
        stop = true;
        for (auto& t : threads) t.join();
        EXPECT_GT(draws.load(), 0);
        // The surface the threads still hold keeps its image.
        DrawingContext dc(surface);
        ASSERT_TRUE(dc.valid());
        EXPECT_EQ(dc.size(), QSize(118, 88));
        surface->RequestRepaint();
    }
}

// What the window shows of a surface: its image painted into a picture of its size.
QImage Shown(Surface& surface) {
    QImage shown(surface.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter p(&shown);
    surface.PaintInto(p, QPoint(0, 0), shown.rect());
    return shown;
}

bool AllWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

TEST(SurfaceTest, ASurfaceIsDrawnOnFromItsFirstFigureUntilItIsMadeWhiteAgain) {
    auto surface = std::make_shared<Surface>(nullptr);
    surface->Resize(50, 30);
    EXPECT_FALSE(surface->DrawnSinceErase()) << "a new image is white";
    {
        DrawingContext dc(surface);
        ASSERT_TRUE(dc.valid());
        dc.painter().fillRect(10, 10, 5, 5, Qt::red);
    }
    EXPECT_TRUE(surface->DrawnSinceErase());
    EXPECT_FALSE(AllWhite(Shown(*surface)));
    surface->Erase();
    EXPECT_FALSE(surface->DrawnSinceErase());
    EXPECT_TRUE(AllWhite(Shown(*surface))) << "not drawn on means white";
    surface->Scroll(3);
    EXPECT_TRUE(surface->DrawnSinceErase()) << "a scroll changes what is shown";
    surface->Erase();
    surface->Resize(0, 0);
    {
        DrawingContext dc(surface);
        EXPECT_FALSE(dc.valid());
    }
    EXPECT_FALSE(surface->DrawnSinceErase()) << "a context without an image draws nothing";
    {
        surface->Resize(40, 20);
        DrawingContext dc(surface);
        dc.painter().drawPoint(1, 1);
    }
    surface->Resize(60, 20);
    EXPECT_FALSE(surface->DrawnSinceErase()) << "a new size is a new white image";
}

TEST(SurfaceTest, AWindowPaintsThePartsItAsksForAndOnlyThose) {
    auto surface = std::make_shared<Surface>(nullptr);
    surface->Resize(100, 80);
    {
        DrawingContext dc(surface);
        dc.painter().fillRect(0, 0, 100, 80, Qt::red);
    }
    // The strips between four children: a row and a column crossing the window.
    QRegion strips = QRegion(0, 39, 100, 2) + QRegion(49, 0, 2, 80);
    QImage shown(100, 80, QImage::Format_RGB32);
    shown.fill(Qt::black);
    {
        QPainter p(&shown);
        surface->PaintInto(p, QPoint(0, 0), strips);
    }
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(shown.pixel(x, y),
                      strips.contains(QPoint(x, y)) ? qRgb(255, 0, 0) : qRgb(0, 0, 0))
                << "at " << x << ", " << y;
    // Placed at an offset (a bordered child): window (1, 1) shows image (0, 0).
    shown.fill(Qt::black);
    {
        QPainter p(&shown);
        surface->PaintInto(p, QPoint(1, 1), QRegion(0, 0, 3, 3));
    }
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0)) << "the border is not the image's";
    EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(3, 3), qRgb(0, 0, 0)) << "outside the part asked for";
}

}  // namespace
