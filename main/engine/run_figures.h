// The figures a run measured, as a flat list: one per CPU test, per drive and kind of
// disk pass, and per video test, each as its report line states it (the same unit and
// label) but untruncated, so that repeated runs can be compared figure by figure. They
// are read from the run's results.
#pragma once

#include <string>
#include <vector>

#include "main/engine/run_results.h"

namespace kx {

struct RunFigure {
    std::string name;  // what was measured: "modular arithmetic", "uncached I/O /home"
    std::string unit;  // the report line's label of the figure
    double value = 0.0;
    // Digits after the point it is printed with: those of its report line, or 0 where
    // the line truncates it to a whole number.
    int decimals = 0;
};

// In the order they were measured: the CPU tests, each drive's cached and uncached
// pass, the video tests.
std::vector<RunFigure> RunFiguresOf(const RunResults& results);

}  // namespace kx
