// The spread of repeated runs: for each figure the runs measured, its median, minimum,
// maximum and coefficient of variation, and the table kestrix-cli prints after the last
// run's report.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "main/engine/run_figures.h"

namespace kx::cli {

struct FigureSpread {
    std::string name;
    std::string unit;
    int decimals = 0;
    std::size_t runs = 0;  // the runs that measured the figure
    double median = 0.0;   // of an even count, the mean of the two middle values
    double minimum = 0.0;
    double maximum = 0.0;
    // Sample standard deviation (n - 1) over the mean, in percent; 0 for one run or a
    // mean of 0.
    double cv_percent = 0.0;
};

// One spread per figure name, in the order the names first appear; a figure missing
// from a run (a test that ended early) is taken over the runs that have it.
std::vector<FigureSpread> SpreadOverRuns(const std::vector<std::vector<RunFigure>>& runs);

// The table: a heading naming the number of runs, a column line, then one line per
// figure: name, median, minimum, maximum (printed as the report prints the figure), CV
// and the figure's unit, with the count of runs where it is smaller than `runs`.
std::vector<std::string> SpreadTable(const std::vector<FigureSpread>& spreads, std::size_t runs);

}  // namespace kx::cli
