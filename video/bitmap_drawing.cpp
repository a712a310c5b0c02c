/*
 * Works out where the copies of each bitmap go and draws them. A plan is computed from sizes
 * alone, as a list of groups; a run takes the bitmaps in order, opens one drawing context per
 * group of the plan and counts what it drew. Stopping is checked before each bitmap and each
 * group, so a group once begun is completed.
 */
#include "video/bitmap_drawing.h"

#include <QTransform>
#include <algorithm>

namespace kxscope {
namespace {

// The skewed copy S(X, Y) and the slanted copy T(X) of a W x H source rectangle.
BitmapCopy Skewed(int X, int Y, int W, int H) {
    // For X = 100, Y = 200, W = 40, H = 80 the corners are (110, 200), (150, 180) and (140, 260):
    // the top edge rises to the right and the left edge leans.
    return {{X + W / 4, Y}, {X + W / 4 + W, Y - H / 4}, {X + W, Y - H / 4 + H}, W, H};
}
BitmapCopy Slanted(int X, int W, int H) {
    // The left edge stays vertical and the top edge drops by a sixth of the height; the top left
    // corner is always at y = 40.
    return {{X, 40}, {X + W, 40 + H / 6}, {X, 40 + H}, W, H};
}
BitmapCopy Straight(int x, int y, int W, int H) {
    return {{x, y}, {x + W, y}, {x, y + H}, W, H};
}

// J is the exclusive limit of the growth in pixels, taken in steps of 10: 400 gives 40 groups,
// with 0 to 390 added to each side.
struct Growth {
    int X0, Y0, J;
};
// Bitmaps 0, 2 and 3 tile the client area, then grow; 1 and 4 are drawn three times.
constexpr Growth kGrowth[kBitmapCount] = {
    {40, 30, 400}, {0, 0, 0}, {20, 10, 250}, {20, 10, 400}, {0, 0, 0}};

}  // namespace

std::vector<CopyGroup> BitmapPlan(int order, int w0, int h0, int cw, int ch) {
    std::vector<CopyGroup> plan;
    // A null image has size 0, and a step of 0 would keep the tiling loops below from ending.
    if (w0 <= 0 || h0 <= 0) return plan;
    if (order == 1) {
        plan.push_back({Straight(30, 20, w0, h0), Skewed(w0 / 2 + 20, h0 + 70, w0, h0),
                        Slanted(2 * w0 + 10, w0, h0)});
        return plan;
    }
    if (order == 4) {
        plan.push_back(
            {Straight(0, 0, w0, h0), Skewed(w0 / 2, h0 + 70, w0, h0), Slanted(w0, w0, h0)});
        return plan;
    }
    if (order != 0 && order != 2 && order != 3) return plan;
    // Tiles start inside the client area but may run past its edges: a width of 123 on 1000 pixels
    // gives 9 columns, the last starting at 984.
    for (int y = 0; y < ch; y += h0) {
        CopyGroup row;
        for (int x = 0; x < cw; x += w0) row.push_back(Straight(x, y, w0, h0));
        plan.push_back(std::move(row));
    }
    const Growth g = kGrowth[order];
    int X = g.X0, Y = g.Y0;
    for (int j = 0; j < g.J; j += 10) {
        const int W = w0 + j, H = h0 + j;
        // X and Y carry over between groups. From (40, 30) with a 33 x 35 bitmap the first copy is
        // placed by (56, 135); the reset to (106, 40) then leads to (127, 155) for the second.
        X = X + W / 2;
        Y = Y + H + 70;
        plan.push_back({Skewed(X, Y, W, H), Skewed(W + 100, H, W, H), Slanted(2 * W + 40, W, H)});
        X = 2 * W + 40;
        Y = 40;
    }
    return plan;
}

void DrawBitmapCopy(QPainter& painter, const QImage& bitmap, const BitmapCopy& copy) {
    if (copy.W <= 0 || copy.H <= 0 || bitmap.isNull()) return;
    // Only the source is clipped. The map below still divides by the full W and H, so the scale
    // does not change.
    const QRect source(0, 0, std::min(copy.W, bitmap.width()), std::min(copy.H, bitmap.height()));
    if (copy.straight()) {
        painter.drawImage(copy.ul, bitmap, source);
        return;
    }
    // The affine map that takes (0, 0), (W, 0) and (0, H) to the three corners.
    const QTransform map((copy.ur.x() - copy.ul.x()) / double(copy.W),
                         (copy.ur.y() - copy.ul.y()) / double(copy.W),
                         (copy.ll.x() - copy.ul.x()) / double(copy.H),
                         (copy.ll.y() - copy.ul.y()) / double(copy.H), copy.ul.x(), copy.ul.y());
    // This replaces any transform the painter had, and the reset below does not bring it back.
    painter.setTransform(map);
    painter.drawImage(QPointF(0, 0), bitmap, source);
    painter.resetTransform();
}

BitmapCounts BitmapRun(const std::shared_ptr<Surface>& surface,
                       const std::array<QImage, kBitmapCount>& bitmaps, int cw, int ch,
                       const std::function<void()>& erase, const std::function<bool()>& stopping) {
    BitmapCounts counts;
    for (int k = 0; k < kBitmapCount && !stopping(); ++k) {
        // Selecting the bitmap into the memory context makes it the screen's format.
        const QImage selected = bitmaps[k].convertToFormat(QImage::Format_RGB32);
        for (const CopyGroup& group : BitmapPlan(k, selected.width(), selected.height(), cw, ch)) {
            if (stopping()) return counts;
            DrawingContext dc(surface);
            // A group without a valid context is left out of the counts, and the run goes on with
            // the next.
            if (!dc.valid()) continue;
            for (const BitmapCopy& copy : group) {
                DrawBitmapCopy(dc.painter(), selected, copy);
                ++counts.copies;
            }
            // A group of straight copies only is a row of tiles.
            if (std::all_of(group.begin(), group.end(),
                            [](const BitmapCopy& copy) { return copy.straight(); })) {
                // Rows of one bitmap's plan are equally long, so overwriting the column count each
                // time loses nothing.
                counts.tile_columns[k] = static_cast<int>(group.size());
                ++counts.tile_rows[k];
            }
        }
        // An early return skips both the erase and the count, so only bitmaps whose plan was
        // walked to its end are counted.
        erase();
        ++counts.bitmaps;
    }
    return counts;
}

}  // namespace kxscope
