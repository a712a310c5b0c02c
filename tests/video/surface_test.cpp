// A surface and the window it belongs to: drawing threads that keep a surface after its
// window is deleted draw and ask for repaints without touching the window.
#include "video/surface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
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

}  // namespace
