// The drawing of tests 1 and 3 into an image, the round selection, the timed runs of
// the single-thread tests and the scroll increments.
#include "video/drawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <thread>
#include <vector>

#include "video/scope_state.h"
#include "video/scope_window.h"
#include "video/test_rounds.h"

namespace {

using namespace kxscope;

int NonWhitePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) ++n;
    return n;
}

TEST(RoundSelectionTest, PicksTheMiddleRoundWhereTheDurationsSayItIs) {
    struct Case {
        std::int64_t t0, t1, t2;
        int round;
    };
    for (const Case& c : {Case{500, 400, 600, 0}, Case{400, 500, 600, 1}, Case{600, 500, 400, 2},
                          Case{500, 500, 500, 2}, Case{400, 400, 600, 2}, Case{500, 600, 400, 2},
                          Case{400, 600, 500, 2}, Case{1, 2, 3, 1}, Case{2, 1, 3, 0},
                          // Microsecond durations within one millisecond are told apart.
                          Case{500400, 500100, 500900, 0}, Case{500100, 500400, 500900, 1},
                          // Beyond the 32-bit range.
                          Case{5000000001, 5000000000, 5000000002, 0}}) {
        EXPECT_EQ(ChooseRound(c.t0, c.t1, c.t2), c.round) << c.t0 << " " << c.t1 << " " << c.t2;
    }
}

// The box takes the two x draws as its left and top and the two y draws as its right
// and bottom; every figure of the group stays inside that box.
TEST(FigureDrawingTest, AGroupPaintsInsideTheBoxOfItsDraws) {
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        const int cx = 300, cy = 200;
        RandomSources expected;
        expected.Seed(seed);
        const int x1 = expected.Draw15() % cx, x2 = expected.Draw15() % cx;
        const int y1 = expected.Draw15() % cy, y2 = expected.Draw15() % cy;
        const int left = std::min(x1, x2), top = std::max(x1, x2);
        const int right = std::min(y1, y2), bottom = std::max(y1, y2);
        const QRect box = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                                QPoint(std::max(left, right), std::max(top, bottom)))
                              .adjusted(-2, -2, 2, 2);  // outline pixels
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            RandomSources random;
            random.Seed(seed);
            DrawFigureGroup(p, cx, cy, random);
        }
        int outside = 0, inside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    (box.contains(x, y) ? inside : outside)++;
        EXPECT_EQ(outside, 0) << "seed " << seed;
        EXPECT_GT(inside, 0) << "seed " << seed;
    }
}

TEST(FigureDrawingTest, TheSameSeedDrawsTheSameGroup) {
    QImage a(256, 768, QImage::Format_RGB32), b(256, 768, QImage::Format_RGB32);
    for (QImage* image : {&a, &b}) {
        image->fill(Qt::white);
        QPainter p(image);
        RandomSources random;
        random.Seed(42);
        DrawFigureGroup(p, 256, 768, random);
    }
    EXPECT_EQ(a, b);
}

TEST(LineArcDrawingTest, EachPatternAdvancesItsStepCounterAndDraws) {
    struct Case {
        int pattern, step;
    };
    for (const Case& c : {Case{0, 5}, Case{1, 17}, Case{2, 2}, Case{3, 5}}) {
        for (int P : {0, 1, 40, 300}) {
            QImage image(1024, 768, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            RandomSources random;
            random.Seed(7);
            p.setPen(PatternPen(random));
            p.setBrush(Qt::white);
            EXPECT_EQ(DrawPattern(p, c.pattern, P, random), P + c.step) << c.pattern << " P=" << P;
            p.end();
            if (P == 40) {
                EXPECT_GT(NonWhitePixels(image), 100) << "pattern " << c.pattern;
            }
        }
    }
}

TEST(LineArcDrawingTest, PenIsFivePixelsFlatAndMitred) {
    RandomSources random;
    random.Seed(3);
    const QPen pen = PatternPen(random);
    EXPECT_EQ(pen.width(), 5);
    EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
    EXPECT_EQ(pen.joinStyle(), Qt::MiterJoin);
    EXPECT_LT(pen.color().red(), 255);
    EXPECT_LT(pen.color().green(), 255);
    EXPECT_LT(pen.color().blue(), 255);
}

TEST(ScrollTest, IncrementOfEachRequest) {
    // Requests: 0 line up, 1 line down, 2 page up, 3 page down, 4 thumb, 5 top, 6 bottom.
    struct Case {
        int request, thumb, vpos, vmax, yclnt, ychar, increment;
    };
    // The window's own values: 741 pixels of 16-pixel lines, 46 a page, 16 beyond the
    // first page of the 62 lines.
    for (const Case& c : {Case{0, 0, 3, 16, 741, 16, -1}, Case{1, 0, 3, 16, 741, 16, 1},
                          Case{2, 0, 3, 16, 741, 16, -46}, Case{3, 0, 3, 16, 741, 16, 46},
                          Case{2, 0, 3, 16, 8, 16, -1}, Case{3, 0, 3, 16, 8, 16, 1},
                          Case{4, 10, 3, 16, 741, 16, 7}, Case{5, 0, 3, 16, 741, 16, -3},
                          Case{6, 0, 3, 16, 741, 16, 13}, Case{7, 0, 3, 16, 741, 16, 0}}) {
        EXPECT_EQ(ScrollIncrement(c.request, c.thumb, c.vpos, c.vmax, c.yclnt, c.ychar),
                  c.increment)
            << "request " << c.request;
    }
}

}  // namespace

namespace {

using namespace kxscope;

// The runs of the single-thread tests: one in a short test; three rounds in a long one,
// of which the round selection's pick is reported.
TEST(TestRunsTest, ShortTestRunsOnceLongTestThreeRoundsAndReportsTheChosenOne) {
    ResetScopeState();
    std::vector<int> runs, afters;
    auto never = [] { return false; };
    scope_state.pipe.received_command = 0;
    const std::int64_t short_us =
        TimeTestRuns([&](int r) { runs.push_back(r); }, [&](int r) { afters.push_back(r); }, never);
    EXPECT_EQ(runs, (std::vector<int>{0}));
    EXPECT_EQ(afters, (std::vector<int>{0}));
    EXPECT_EQ(short_us, scope_state.rounds.us[0]);
    EXPECT_EQ(scope_state.rounds.completed, 1);

    runs.clear();
    afters.clear();
    scope_state.pipe.received_command = 1;
    const int sleeps[3] = {40, 5, 80};
    const std::int64_t long_us = TimeTestRuns(
        [&](int r) {
            runs.push_back(r);
            std::this_thread::sleep_for(std::chrono::milliseconds(sleeps[r]));
        },
        [&](int r) { afters.push_back(r); }, never);
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(afters, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(scope_state.rounds.completed, 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_GE(scope_state.rounds.us[r], sleeps[r] * 1000)
            << "round " << r << " holds its duration in microseconds";
    EXPECT_EQ(long_us,
              scope_state.rounds.us[ChooseRound(scope_state.rounds.us[0], scope_state.rounds.us[1],
                                                scope_state.rounds.us[2])]);

    // A program that ends during a round reports nothing.
    runs.clear();
    bool stop = false;
    const std::int64_t stopped = TimeTestRuns(
        [&](int r) {
            runs.push_back(r);
            stop = true;
        },
        [](int) {}, [&] { return stop; });
    EXPECT_EQ(stopped, -1);
    EXPECT_EQ(runs, (std::vector<int>{0}));
    ResetScopeState();
}

}  // namespace
