// The comparison view's slots in the client area.
#include "main/shell/comparison_layout.h"

#include <algorithm>

namespace kx {

ComparisonSlots ComparisonSlotsFor(QSize client, bool with_chart) {
    const int w = client.width(), h = client.height();
    ComparisonSlots placed;
    placed.list = QRect(w / 2, 0, w / 2, h / 4);
    const int top = h / 4, lower = 3 * h / 4;
    if (!with_chart) {
        placed.sheet = QRect(w / 2, top, w / 2, lower);
        return placed;
    }
    // The chart takes two fifths, and at least kChartHeight while the sheet keeps half.
    const int chart_height = std::max(2 * lower / 5, std::min(kChartHeight, lower / 2));
    const int sheet_height = lower - chart_height;
    placed.sheet = QRect(w / 2, top, w / 2, sheet_height);
    placed.chart = QRect(w / 2, top + sheet_height, w / 2, lower - sheet_height);
    return placed;
}

}  // namespace kx
