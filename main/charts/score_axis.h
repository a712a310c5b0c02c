// The logarithmic score axis the score charts share: a run scores from below 100 to many
// thousands, so scores stand on powers of ten, with the reference machine's 100 inside.
// Pure functions.
#pragma once

#include <vector>

namespace kx {

// The score axis: from a power of ten at or below the smallest figure above zero (and
// at most 10, so the reference machine's 100 never sits on the floor) to the power of
// ten at or above the largest figure (and at least 1000, which leaves room above the
// reference machines' bars for their labels).
struct ScoreAxisRange {
    double low;
    double high;
};
ScoreAxisRange ScoreAxisRangeOf(const std::vector<double>& figures);

// The base of the score axis's ticks for a plot of that length in pixels: 10, a label
// every power of ten, where each gets at least kScoreLabelSpacing pixels; 100 (every
// second power) where those get it; else 1000.
constexpr double kScoreLabelSpacing = 24.0;
int ScoreAxisBaseFor(double plot_height, ScoreAxisRange range);

}  // namespace kx
