// The drawing of test 4, bitmaps, free of windows and threads: where each bitmap is
// copied (straight tiles, then skewed and slanted parallelograms of growing source
// rectangles), and the copies themselves. The test thread draws on the main window's
// surface; the overhead bench on a surface of its own.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "video/bitmaps.h"
#include "video/surface.h"

namespace kxscope {

// A copy of the source rectangle (0, 0) - (W, H) of the selected bitmap onto the
// parallelogram with these upper-left, upper-right and lower-left corners.
struct BitmapCopy {
    QPoint ul, ur, ll;
    int W, H;
    bool operator==(const BitmapCopy&) const = default;
    // A copy of the same size that is neither skewed nor slanted.
    bool straight() const { return ur == ul + QPoint(W, 0) && ll == ul + QPoint(0, H); }
};

// Copies drawn under one drawing context: a row of tiles, or a group of three copies.
using CopyGroup = std::vector<BitmapCopy>;

// The copies of bitmap `order` (0..4) of size w0 x h0 on a client area of cw x ch.
std::vector<CopyGroup> BitmapPlan(int order, int w0, int h0, int cw, int ch);

// Draws one copy. Where the source rectangle reaches past the bitmap, only the
// bitmap's own pixels are copied (mapped as the whole rectangle would be); the rest of
// the parallelogram is left as it is.
void DrawBitmapCopy(QPainter& painter, const QImage& bitmap, const BitmapCopy& copy);

// What a run drew: copies made, bitmaps finished, and the tiles of each bitmap (copies
// in a row and rows; none for the bitmaps that are not tiled).
struct BitmapCounts {
    int copies = 0;
    int bitmaps = 0;
    std::array<int, kBitmapCount> tile_columns{}, tile_rows{};
};

// One run of the test on a surface whose client area is cw x ch: each bitmap in turn is
// selected (converted to the surface's format), its copies drawn one group per drawing
// context, then `erase()` is called. Ends early when `stopping`.
BitmapCounts BitmapRun(const std::shared_ptr<Surface>& surface,
                       const std::array<QImage, kBitmapCount>& bitmaps, int cw, int ch,
                       const std::function<void()>& erase, const std::function<bool()>& stopping);

}  // namespace kxscope
