// The figures the last run measured: one per CPU test, per drive and kind of disk pass,
// and per video test, each as its report line states it (the same unit and label) but
// untruncated, so that repeated runs can be compared figure by figure.
#pragma once

#include <string>
#include <vector>

namespace kx {

struct RunFigure {
    std::string name;   // what was measured: "modular arithmetic", "uncached I/O /home"
    std::string unit;   // the report line's label of the figure
    double value = 0.0;
    // Digits after the point it is printed with: those of its report line, or 0 where
    // the line truncates it to a whole number.
    int decimals = 0;
};

// GoMain starts every run with an empty record.
void ClearRunFigures();
void RecordRunFigure(RunFigure figure);
// In the order they were measured.
std::vector<RunFigure> RunFigures();

}  // namespace kx
