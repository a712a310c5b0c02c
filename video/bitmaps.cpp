// The pictures are drawn by formula into palette images, so that the program carries
// no image files: a monogram, a tall painting of flames, brick arches, a riveted plate
// and a landscape.
#include "video/bitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace kxscope {
namespace {

// Blends each channel separately and rounds to nearest: from 40 to 240 with t = 0.25 gives 90.
QRgb Mix(QRgb a, QRgb b, double t) {
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                channel(qBlue(a), qBlue(b)));
}

// A palette of `size` entries running through the given colours in turn.
QVector<QRgb> Ramp(int size, std::initializer_list<QRgb> stops) {
    // At least two colours and a size of at least two are needed, because of the division by size
    // - 1 and the read of s[seg + 1].
    const std::vector<QRgb> s(stops);
    QVector<QRgb> table(size);
    for (int k = 0; k < size; ++k) {
        // Position among the stops, spread evenly: entry 7 of 16 over four stops is at 7 / 15 * 3
        // = 1.4, which is 40% of the way from stop 1 to stop 2.
        const double at = static_cast<double>(k) / (size - 1) * (s.size() - 1);
        // The last entry falls exactly on the last stop; the cap keeps seg + 1 in range and blends
        // with a weight of 1 instead.
        const int seg = std::min(static_cast<int>(at), static_cast<int>(s.size()) - 2);
        table[k] = Mix(s[seg], s[seg + 1], at - seg);
    }
    return table;
}

// Calls `index` for the palette entry of each pixel and clamps the result to the table, so the
// picture formulas may overshoot at either end.
QImage Paint(int w, int h, const QVector<QRgb>& table, const std::function<int(int, int)>& index) {
    QImage image(w, h, QImage::Format_Indexed8);
    image.setColorTable(table);
    const int top = static_cast<int>(table.size()) - 1;
    for (int y = 0; y < h; ++y) {
        // Each row is fetched anew because QImage pads rows to four bytes: a row of 33 pixels
        // takes 36.
        uchar* line = image.scanLine(y);
        for (int x = 0; x < w; ++x) line[x] = static_cast<uchar>(std::clamp(index(x, y), 0, top));
    }
    return image;
}

// A "K" on a round glow.
QImage Monogram() {
    const auto table =
        Ramp(256, {qRgb(250, 240, 200), qRgb(240, 150, 40), qRgb(120, 30, 90), qRgb(20, 10, 40)});
    return Paint(33, 35, table, [](int x, int y) {
        // The corners are the farthest points, at about 0.97, so the glow ends at entry 165 and
        // stays apart from the letter's 235 to 254.
        const double d = std::hypot(x - 16.0, y - 17.0) / 24.0;
        int v = static_cast<int>(d * 170);
        const bool stem = x >= 7 && x <= 11 && y >= 4 && y <= 31;
        // Vertical distance from each arm's centre line. Both lines leave the stem at (11, 17.5);
        // at x = 26 they have reached y = 4.5 and y = 30.5.
        const double up = std::abs((y - 17.5) + (x - 11) * 13.0 / 15.0);
        const double down = std::abs((y - 17.5) - (x - 11) * 13.0 / 15.0);
        const bool arms = x >= 11 && x <= 27 && (up < 2.5 || down < 2.5);
        if (stem || arms) v = 235 + (x + y) % 20;
        return v;
    });
}

// Tall figures of flame in ochre, red and green.
QImage Flames() {
    const auto table = Ramp(256, {qRgb(15, 20, 35), qRgb(40, 70, 60), qRgb(160, 60, 40),
                                  qRgb(230, 180, 80), qRgb(250, 245, 225)});
    return Paint(354, 446, table, [](int x, int y) {
        // Shifts each row sideways by up to 18 pixels, which makes the upright figures waver.
        const double sway = std::sin(y / 57.0) * 18.0;
        const double v = std::sin((x + sway) / 19.0) * std::cos(y / 83.0 - x / 140.0) +
                         0.6 * std::sin((x * 0.6 + y * 1.7) / 41.0);
        // The two waves have amplitudes 1 and 0.6, so v lies within -1.6 to 1.6 and maps onto 0 to
        // 255.
        return static_cast<int>((v + 1.6) / 3.2 * 255);
    });
}

// Brick arches against the sky, in 16 colours.
QImage Arches() {
    const auto table =
        Ramp(16, {qRgb(90, 150, 220), qRgb(200, 230, 250), qRgb(120, 50, 30), qRgb(220, 120, 70)});
    return Paint(123, 160, table, [](int x, int y) {
        for (int cx : {31, 92}) {
            const double r = std::hypot(x - cx, y - 70.0);
            // Straight sides from y = 70 to 149 under a half circle of radius 22. The sky seen
            // through them takes entries 1 to 4.
            if ((y >= 70 && y < 150 && std::abs(x - cx) < 22) || (y < 70 && r < 22))
                return y * 5 / 160;
        }
        const int row = y / 10;
        // Odd rows move their upright joints by 12, half of a brick's 24 pixels.
        const bool mortar = y % 10 == 0 || (x + (row % 2) * 12) % 24 == 0;
        // Mortar is entry 6 and bricks are 9 to 14, clear of the sky's entries.
        return mortar ? 6 : 9 + (x / 24 + row) % 6;
    });
}

// A steel plate with a rivet, in 16 colours.
QImage Rivets() {
    const auto table = Ramp(16, {qRgb(40, 45, 55), qRgb(130, 135, 145), qRgb(235, 240, 245)});
    return Paint(32, 32, table, [](int x, int y) {
        const double r = std::hypot(x - 15.5, y - 15.5);
        // The bright spot is at (13, 13), up and left of the centre, which makes the rivet look
        // domed. At (21, 19) the value is 15 - 16 = -1, which Paint clamps to 0.
        if (r < 7.0) return static_cast<int>(15 - std::hypot(x - 13.0, y - 13.0) * 1.6);
        if (r < 8.5) return 1;
        // Stripes of entries 5 to 7, with the top and left edges 4 higher as if lit.
        return 5 + ((x + y) / 3) % 3 + (x == 0 || y == 0 ? 4 : 0);
    });
}

// Hills under an evening sky with a low sun.
QImage Landscape() {
    const auto table = Ramp(256, {qRgb(20, 60, 30), qRgb(90, 140, 60), qRgb(240, 120, 60),
                                  qRgb(250, 210, 120), qRgb(110, 150, 230)});
    return Paint(425, 337, table, [](int x, int y) {
        const double hill = 210 + 25 * std::sin(x / 47.0) + 12 * std::sin(x / 13.0 + 1.0);
        // y grows downwards, so this is the ground: entry 100 at the ridge, falling by 0.9 a row
        // until it stays at 0.
        if (y > hill) return static_cast<int>(std::max(0.0, 100 - (y - hill) * 0.9));
        const double sun = std::hypot(x - 300.0, y - 170.0);
        if (sun < 32) return 185 - static_cast<int>(sun);
        // The ridge is never lower than y = 247, so the sky stays above entry 135 and cannot run
        // into the ground's colours.
        return 255 - y * 100 / 210;
    });
}

}  // namespace

QImage LoadBitmapResource(const char* name) {
    // Names are compared by exact case, and `name` must not be null.
    if (std::strcmp(name, "KESTRIX") == 0) return Monogram();
    if (std::strcmp(name, "ELGRECO") == 0) return Flames();
    if (std::strcmp(name, "ARCHES") == 0) return Arches();
    if (std::strcmp(name, "RIVETS") == 0) return Rivets();
    if (std::strcmp(name, "WINNT") == 0) return Landscape();
    return {};
}

std::array<QImage, kBitmapCount> LoadTestBitmaps() {
    std::array<QImage, kBitmapCount> bitmaps;
    // The index is also the order number that BitmapPlan branches on, so reordering the names
    // changes which pictures are tiled.
    for (int k = 0; k < kBitmapCount; ++k) bitmaps[k] = LoadBitmapResource(kBitmapNames[k]);
    return bitmaps;
}

}  // namespace kxscope
