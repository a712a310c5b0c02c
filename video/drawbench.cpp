// The drawing of tests 1 and 3 without windows, threads or repaints: the same calls in
// a tight loop on one thread into one image, with the goals of the short test (1200
// figures in each of the four figure windows, at their column and quadrant sizes; three
// rounds of the four patterns until their counters add up to 2200). Prints "figures MS lines MS" (test 1's and test 3's time,
// test 3 averaged over its rounds as the program reports it).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>

#include "video/drawing.h"

using namespace kxscope;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };

    // Test 1 as the program lays it out: each figure window draws its first 600 figures
    // as a column of the 1024 x 768 area and the rest as its quadrant of 1023 x 767
    // (client sizes inside the one-pixel border).
    QImage figures(1024, 768, QImage::Format_RGB32);
    figures.fill(Qt::white);
    const QSize columns(1024 / 4 + 1 - 2, 768 - 2);
    const int w = 1023, h = 767;
    const QSize quadrants[4] = {{w / 2 - 1 - 2, h / 2 - 1 - 2}, {w - 2, h / 2 - 1 - 2},
                                {w / 2 - 1 - 2, h - 2}, {w - 2, h - 2}};
    RandomSources random;
    int seed = 0;
    auto start = Clock::now();
    {
        QPainter p(&figures);
        for (int window = 0; window < 4; ++window) {
            for (int n = 0; n < kFigureGoal / 3; ++n) {
                const QSize size = n < kFigureHalfGoal / 3 ? columns : quadrants[window];
                random.Seed(static_cast<std::uint32_t>(seed++));
                DrawFigureGroup(p, size.width(), size.height(), random);
            }
        }
    }
    const auto figure_ms = ms(Clock::now() - start);

    QImage screen(1024, 768, QImage::Format_RGB32);
    screen.fill(Qt::white);
    start = Clock::now();
    for (int round = 0; round < 3; ++round) {
        int P[4] = {0, 0, 0, 0};
        QPainter p(&screen);
        while (P[0] + P[1] + P[2] + P[3] < kCurveGoal) {
            for (int i = 0; i < 4; ++i) {
                p.setPen(PatternPen(random));
                p.setBrush(Qt::white);
                P[i] = DrawPattern(p, i, P[i], random);
            }
        }
        p.end();
        screen.fill(Qt::white);
    }
    const auto line_ms = ms(Clock::now() - start) / 3;
    std::printf("figures %lld lines %lld\n", static_cast<long long>(figure_ms), static_cast<long long>(line_ms));
    return 0;
}
