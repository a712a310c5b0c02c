// Test 2's drawing: the lines a client area shows, the growing cell, and what one run
// of 50 passes draws, counted through a recording paint device.
#include "video/font_drawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>

#include "video/recording_device.h"

namespace {

using namespace kxscope;

TEST(FontLinesTest, TheClientAreaAndScrollPositionGiveTheLinesDrawn) {
    struct Case {
        int height, ychar, vpos, begin, end;
    };
    for (const Case& c : {Case{741, 16, 0, 0, 46},           // 46 lines of the creation font
                          Case{46 * 16 + 15, 16, 0, 0, 46},  // a part line is not drawn
                          Case{47 * 16, 16, 0, 0, 47}, Case{741, 16, 5, 4, 51},
                          Case{741, 16, 40, 39, 79},  // never past the 79 lines
                          Case{2000, 10, 0, 0, 79},   // nor past 80 (and 79)
                          Case{768, 0, 0, 0, 79}}) {  // a zero line height counts as 1
        const LineRange r = FontLineRange(QRect(0, 0, 1000, c.height), c.ychar, c.vpos);
        EXPECT_EQ(r.nBegin, c.begin) << c.height << "/" << c.ychar << " at " << c.vpos;
        EXPECT_EQ(r.nEnd, c.end) << c.height << "/" << c.ychar << " at " << c.vpos;
    }
}

TEST(FontCellTest, StartsAtNineByEighteenAndGrowsByOnePixel) {
    EXPECT_EQ(StartCell(), (FontCell{9, 18, 13, 594}));
    FontCell cell = StartCell();
    for (int pass = 0; pass < 49; ++pass) cell = GrowCell(cell);
    // Pass 49 draws with a line height of 67 pixels.
    EXPECT_EQ(cell, (FontCell{58, 67, 87, 40 * 58 + 18 * 87}));
}

TEST(FontDrawingTest, BannerLineIsTheTextOfEveryLine) {
    EXPECT_EQ(BannerLine().size(), 125);
    EXPECT_EQ(BannerLine().count('.'), 31);
    EXPECT_TRUE(BannerLine().startsWith("KESTRIX SYSTEM LEVEL BENCHMARK ............ KESTRIX"));
}

// A short run on the client area of 1016 x 741, 46 lines of the creation font's 16
// pixels: 50 passes of four sweeps over 46 lines, one font made and one line drawn
// each time; the fourth sweep draws with the third sweep's "Cour" font.
TEST(FontDrawingTest, ARunMakesAFontAndDrawsALineForEveryLineOfEverySweep) {
    kxtest::RecordingDevice device(QSize(1016, 741));
    const LineRange range = FontLineRange(QRect(0, 0, 1016, 741), 16, 0);
    RandomSources random;
    random.Seed(1234);
    FontCounts counts;
    FontCell cell = StartCell();
    for (int i = 0; i < kFontPasses; ++i) {
        QPainter painter(&device);
        DrawFontPass(painter, i, cell, range, 0, 0, random, counts);
        cell = GrowCell(cell);
    }
    EXPECT_EQ(counts.fonts_made, 9200);
    EXPECT_EQ(counts.lines_drawn, 9200);
    const auto& texts = device.engine().texts;
    ASSERT_EQ(texts.size(), 9200u);
    for (const auto& t : texts) ASSERT_EQ(t.text, BannerLine());

    // Pass 0: sweeps of 46 lines each, in the order Helv (italic, underlined),
    // Tms Rmn (underlined), Cour, and the fourth with Cour again.
    struct Sweep {
        const char* family;
        bool italic, underline;
    };
    const Sweep sweeps[4] = {{"Helv", true, true},
                             {"Tms Rmn", false, true},
                             {"Cour", false, false},
                             {"Cour", false, false}};
    for (int pass : {0, 49}) {
        for (int s = 0; s < 4; ++s) {
            for (int n = 0; n < 46; ++n) {
                const auto& t = texts[static_cast<std::size_t>(pass * 4 + s) * 46 +
                                      static_cast<std::size_t>(n)];
                EXPECT_EQ(t.family, sweeps[s].family) << "pass " << pass << " sweep " << s;
                EXPECT_EQ(t.italic, sweeps[s].italic);
                EXPECT_EQ(t.underline, sweeps[s].underline);
                EXPECT_EQ(t.pixel_size, 18 + pass);
            }
        }
    }
    // Lines stand at the cell's width from the left and one cell per line down.
    const auto& first = texts[0];
    const auto& last = texts.back();
    EXPECT_EQ(first.at.x(), 9);
    EXPECT_EQ(last.at.x(), 58);
    EXPECT_GE(last.at.y(), 46 * 67);  // line 45's cell top is (45 + 1) * 67
    EXPECT_LE(last.at.y(), 46 * 67 + 67);
}

TEST(FontDrawingTest, TheSweepFontsAskForTheCellAndTheWeight) {
    const FontCell cell{20, 29, 30, 1340};
    for (int sweep = 0; sweep < 4; ++sweep) {
        const QFont font = SweepFont(sweep, 7, cell);
        EXPECT_EQ(font.family(), kSweepFaces[sweep]);
        EXPECT_EQ(font.pixelSize(), 29);
        EXPECT_EQ(font.weight(), 7);
        EXPECT_EQ(font.italic(), sweep == 0);
        EXPECT_EQ(font.underline(), sweep < 2);
    }
    EXPECT_EQ(SweepFont(0, 0, cell).weight(), QFont::Normal)
        << "weight 0 is the face's normal weight";
}

// Faces the machine lacks are replaced by faces of the same kind: the third sweep's
// "Cour" is drawn in a fixed-pitch face, the first sweep's "Helv" in a proportional one.
TEST(FontDrawingTest, MissingFacesAreReplacedByAFaceOfTheirKind) {
    const FontCell cell = StartCell();
    const QFontInfo cour(SweepFont(2, 0, cell));
    const QFontInfo helv(SweepFont(0, 0, cell));
    EXPECT_TRUE(cour.fixedPitch()) << cour.family().toStdString();
    EXPECT_FALSE(helv.fixedPitch()) << helv.family().toStdString();
}

// The text really reaches the image: each sweep's lines leave ink, in the pass's colour.
TEST(FontDrawingTest, APassDrawsOnAnImage) {
    QImage image(1016, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    RandomSources random;
    random.Seed(99);
    RandomSources colour = random;
    FontCounts counts;
    {
        QPainter painter(&image);
        DrawFontPass(painter, 0, StartCell(), {0, 10}, 0, 0, random, counts);
    }
    // Every inked pixel lies between the pass's colour and the white background, and
    // the glyphs' cores are the colour itself.
    const int red = colour.Draw31() % 255, green = colour.Draw31() % 255,
              blue = colour.Draw31() % 255;
    const QColor ink(red, green, blue);
    int inked = 0, core = 0, off_colour = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == Qt::white) continue;
            ++inked;
            const int d[3] = {c.red() - ink.red(), c.green() - ink.green(), c.blue() - ink.blue()};
            if (d[0] < -2 || d[1] < -2 || d[2] < -2) ++off_colour;
            if (std::abs(d[0]) <= 24 && std::abs(d[1]) <= 24 && std::abs(d[2]) <= 24) ++core;
        }
    }
    EXPECT_GT(inked, 3000);
    EXPECT_GT(core, 300);
    EXPECT_EQ(off_colour, 0) << "ink of another colour";
    EXPECT_EQ(counts.lines_drawn, 40);
}

}  // namespace
