// The drawing of tests 1 and 3 without windows, threads or repaints: the same calls in
// a tight loop on one thread into one image, with the goals of the short test (4 x 1200
// figures in 1024/4 x 768 windows; three rounds of the four patterns until their
// counters add up to 2200). Prints "figures MS lines MS" (test 1's and test 3's time,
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

    QImage figures(1024 / 4 + 1 - 2, 768 - 2, QImage::Format_RGB32);
    figures.fill(Qt::white);
    RandomSources random;
    int seed = 0;
    auto start = Clock::now();
    {
        QPainter p(&figures);
        for (int n = 0; n < 4 * 1200 / 3; ++n) {
            random.Seed(static_cast<std::uint32_t>(seed++));
            DrawFigureGroup(p, figures.width(), figures.height(), random);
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
