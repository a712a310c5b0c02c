// The score axis's range and the spacing of its labels.
#include "main/charts/score_axis.h"

#include <algorithm>
#include <cmath>

namespace kx {

// Figures 3 and 2500 give an axis from 1 to 10000. An empty list keeps the starting values and
// gives 10 to 1000.
ScoreAxisRange ScoreAxisRangeOf(const std::vector<double>& figures) {
    double smallest = 10, largest = 100;
    for (double f : figures) {
        if (!std::isfinite(f)) continue;
        if (f > 0) smallest = std::min(smallest, f);
        largest = std::max(largest, f);
    }
    const double low = std::pow(10.0, std::floor(std::log10(smallest)));
    const double high = std::max(1000.0, std::pow(10.0, std::ceil(std::log10(largest))));
    return {low, high};
}

int ScoreAxisBaseFor(double plot_height, ScoreAxisRange range) {
    const double decades = std::max(1.0, std::log10(range.high / range.low));
    for (int base : {10, 100}) {
        // Five decades on 100 pixels leave 20 for each label at base 10, too few; base 100 needs
        // 2.5 labels with 40 each and is chosen.
        const double labels = decades / std::log10(static_cast<double>(base));
        if (plot_height / labels >= kScoreLabelSpacing) return base;
    }
    return 1000;
}

}  // namespace kx
