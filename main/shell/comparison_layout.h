// Where the comparison view's windows sit in the main window's client area: the
// "Other Results" list across the top quarter of the right half, below it the
// "Specifics" sheet and, under the sheet, the score chart. The chart takes two fifths
// of the lower three quarters, and in a low window up to half of them, so its plot
// stays readable. Without the chart (the user closed it) the sheet takes the whole
// lower three quarters.
#pragma once

#include <QRect>
#include <QSize>

namespace kx {

struct ComparisonSlots {
    QRect list;
    QRect sheet;
    QRect chart;  // empty without the chart
};

// The chart's height where two fifths would be less, while the sheet keeps half.
constexpr int kChartHeight = 240;

ComparisonSlots ComparisonSlotsFor(QSize client, bool with_chart);

}  // namespace kx
