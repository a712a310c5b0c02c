// Test 4's drawing: the five pictures, where each is copied, and the copies themselves,
// including copies whose source rectangle reaches past the picture.
#include "video/bitmap_drawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>

#include "video/bitmaps.h"
#include "video/recording_device.h"

namespace {

using namespace kxscope;

TEST(TestBitmapsTest, FivePicturesOfTheirSizesAndColourCounts) {
    struct Case {
        const char* name;
        int w, h, colours;
    };
    const Case cases[kBitmapCount] = {{"KESTRIX", 33, 35, 256},
                                      {"ELGRECO", 354, 446, 256},
                                      {"ARCHES", 123, 160, 16},
                                      {"RIVETS", 32, 32, 16},
                                      {"WINNT", 425, 337, 256}};
    const auto bitmaps = LoadTestBitmaps();
    for (int k = 0; k < kBitmapCount; ++k) {
        const QImage& b = bitmaps[k];
        EXPECT_STREQ(kBitmapNames[k], cases[k].name);
        EXPECT_EQ(b.size(), QSize(cases[k].w, cases[k].h)) << cases[k].name;
        EXPECT_EQ(b.format(), QImage::Format_Indexed8) << cases[k].name;
        EXPECT_EQ(b.colorCount(), cases[k].colours) << cases[k].name;
        // A picture, not a flat field: it uses a good part of its palette.
        std::set<int> used;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) used.insert(b.pixelIndex(x, y));
        EXPECT_GE(static_cast<int>(used.size()), cases[k].colours / 4) << cases[k].name;
    }
    EXPECT_TRUE(LoadBitmapResource("NOSUCH").isNull());
}

BitmapCopy Copy(QPoint ul, QPoint ur, QPoint ll, int W, int H) {
    return {ul, ur, ll, W, H};
}

// Bitmap 0 on a client area of 1016 x 741: 22 rows of 31 tiles, then 40 groups of a
// skewed copy S(X, Y), a skewed copy S(W + 100, H) and a slanted copy T(2W + 40).
TEST(BitmapPlanTest, FirstBitmapTilesTheClientAreaThenGrowsInFortyGroups) {
    const auto plan = BitmapPlan(0, 33, 35, 1016, 741);
    ASSERT_EQ(plan.size(), 22u + 40u);
    for (int row = 0; row < 22; ++row) {
        ASSERT_EQ(plan[row].size(), 31u) << "row " << row;
        for (int col = 0; col < 31; ++col) {
            const BitmapCopy& c = plan[row][col];
            EXPECT_TRUE(c.straight());
            EXPECT_EQ(c.ul, QPoint(33 * col, 35 * row));
            EXPECT_EQ(c.W, 33);
            EXPECT_EQ(c.H, 35);
        }
    }
    for (std::size_t g = 22; g < plan.size(); ++g) ASSERT_EQ(plan[g].size(), 3u);
    const CopyGroup& first = plan[22];
    EXPECT_EQ(first[0], Copy({64, 135}, {97, 127}, {89, 162}, 33, 35));
    EXPECT_EQ(first[1], Copy({141, 35}, {174, 27}, {166, 62}, 33, 35));
    EXPECT_EQ(first[2], Copy({106, 40}, {139, 45}, {106, 75}, 33, 35));
    const CopyGroup& last = plan.back();  // j = 390: W = 423, H = 425
    EXPECT_EQ(last[0], Copy({1182, 535}, {1605, 429}, {1500, 854}, 423, 425));
    EXPECT_EQ(last[1], Copy({628, 425}, {1051, 319}, {946, 744}, 423, 425));
    EXPECT_EQ(last[2], Copy({886, 40}, {1309, 110}, {886, 465}, 423, 425));
}

TEST(BitmapPlanTest, EachBitmapHasItsOwnCopies) {
    struct Case {
        int order, w, h;
        std::size_t rows, per_row, groups;
    };
    for (const Case& c : {Case{2, 123, 160, 5, 9, 25}, Case{3, 32, 32, 24, 32, 40}}) {
        const auto plan = BitmapPlan(c.order, c.w, c.h, 1016, 741);
        ASSERT_EQ(plan.size(), c.rows + c.groups) << "bitmap " << c.order;
        EXPECT_EQ(plan.front().size(), c.per_row);
        EXPECT_EQ(plan.back()[0].W, c.w + 10 * (static_cast<int>(c.groups) - 1));
    }
    // Bitmaps 1 and 4: a straight copy, one skewed and one slanted.
    const auto elgreco = BitmapPlan(1, 354, 446, 1016, 741);
    ASSERT_EQ(elgreco.size(), 1u);
    EXPECT_EQ(elgreco[0], (CopyGroup{Copy({30, 20}, {384, 20}, {30, 466}, 354, 446),
                                     Copy({285, 516}, {639, 405}, {551, 851}, 354, 446),
                                     Copy({718, 40}, {1072, 114}, {718, 486}, 354, 446)}));
    const auto winnt = BitmapPlan(4, 425, 337, 1016, 741);
    ASSERT_EQ(winnt.size(), 1u);
    EXPECT_EQ(winnt[0], (CopyGroup{Copy({0, 0}, {425, 0}, {0, 337}, 425, 337),
                                   Copy({318, 407}, {743, 323}, {637, 660}, 425, 337),
                                   Copy({425, 40}, {850, 96}, {425, 377}, 425, 337)}));
}

// Through the drawing layer: every copy of the plan reaches it, the distorted ones with
// the map that takes the source rectangle's corners to the three points.
TEST(BitmapCopyTest, CopiesReachTheDrawingLayerWithTheirCorners) {
    const QImage bitmap = LoadBitmapResource("KESTRIX").convertToFormat(QImage::Format_RGB32);
    const auto plan = BitmapPlan(0, 33, 35, 1016, 741);
    kxtest::RecordingDevice device(QSize(1016, 741));
    {
        QPainter painter(&device);
        for (const CopyGroup& group : plan)
            for (const BitmapCopy& copy : group) DrawBitmapCopy(painter, bitmap, copy);
    }
    const auto& images = device.engine().images;
    ASSERT_EQ(images.size(), 31u * 22u + 120u);
    EXPECT_TRUE(images[0].transform.isIdentity());
    EXPECT_EQ(images[0].target.topLeft(), QPointF(0, 0));
    for (std::size_t g : {std::size_t{22}, plan.size() - 1}) {
        for (std::size_t k = 0; k < 3; ++k) {
            const BitmapCopy& copy = plan[g][k];
            const auto& drawn = images[31 * 22 + (g - 22) * 3 + k];
            const QTransform& t = drawn.transform;
            auto near = [](QPointF a, QPoint b) {
                return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
            };
            EXPECT_TRUE(near(t.map(QPointF(0, 0)), copy.ul)) << "group " << g << " copy " << k;
            EXPECT_TRUE(near(t.map(QPointF(copy.W, 0)), copy.ur)) << "group " << g << " copy " << k;
            EXPECT_TRUE(near(t.map(QPointF(0, copy.H)), copy.ll)) << "group " << g << " copy " << k;
            // Only the picture's own pixels are asked for, however large the rectangle.
            EXPECT_LE(drawn.source.right(), 33);
            EXPECT_LE(drawn.source.bottom(), 35);
        }
    }
}

// A copy whose source rectangle is far larger than the picture: only the picture's
// pixels are copied, each where the parallelogram map puts it; nothing else is touched.
TEST(BitmapCopyTest, ACopyPastThePictureCopiesOnlyThePicture) {
    QImage bitmap(33, 35, QImage::Format_RGB32);
    bitmap.fill(qRgb(200, 0, 0));
    QImage screen(1700, 900, QImage::Format_RGB32);
    screen.fill(Qt::white);
    const BitmapCopy copy{{1182, 535}, {1605, 429}, {1500, 854}, 423, 425};
    {
        QPainter painter(&screen);
        DrawBitmapCopy(painter, bitmap, copy);
    }
    const QTransform map((copy.ur.x() - copy.ul.x()) / 423.0, (copy.ur.y() - copy.ul.y()) / 423.0,
                         (copy.ll.x() - copy.ul.x()) / 425.0, (copy.ll.y() - copy.ul.y()) / 425.0,
                         copy.ul.x(), copy.ul.y());
    const QTransform back = map.inverted();
    int red = 0, stray = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (screen.pixel(x, y) == qRgb(255, 255, 255)) continue;
            const QPointF s = back.map(QPointF(x + 0.5, y + 0.5));
            if (s.x() > -1.5 && s.x() < 34.5 && s.y() > -1.5 && s.y() < 36.5)
                ++red;
            else
                ++stray;
        }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(red, 33 * 35 / 2);
}

}  // namespace
