/*
 * Groups the figures of several runs by name, works out each group's spread and lays the results
 * out as table lines. SpreadOverRuns collects the values and passes each group to Spread;
 * SpreadTable then formats what it returned.
 */
#include "main/cli/repeat_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "main/history/whole_number.h"

namespace kx::cli {
namespace {

// Needs at least one value, since front() and back() are undefined on an empty vector;
// SpreadOverRuns creates a group only together with its first value. The values are a copy, so
// sorting leaves the caller's order alone.
FigureSpread Spread(const RunFigure& first, std::vector<double> values) {
    FigureSpread s;
    s.name = first.name;
    s.unit = first.unit;
    s.decimals = first.decimals;
    s.runs = values.size();
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.minimum = values.front();
    s.maximum = values.back();
    // For 1, 2, 4, 9 the middle values are at indexes 1 and 2, giving 3.
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    double sum = 0.0;
    for (double v : values) sum += v;
    const double mean = sum / static_cast<double>(n);
    if (n > 1 && mean != 0.0) {
        double squares = 0.0;
        for (double v : values) squares += (v - mean) * (v - mean);
        // For 90, 100, 110 the squares sum to 200; 200 / 2 is 100, its root 10, so the CV is 10%.
        s.cv_percent = 100.0 * std::sqrt(squares / static_cast<double>(n - 1)) / std::fabs(mean);
    }
    return s;
}

// As the report prints a figure: truncated where it prints whole numbers; "-" for one
// that is not finite or too large for a whole number.
std::string FigureText(double value, int decimals) {
    // Checked even when decimals are printed, which bounds the digits before the point.
    const auto whole = history::WholeNumber<long long>(value);
    if (!whole) return "-";
    if (decimals == 0) return std::to_string(*whole);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

std::vector<FigureSpread> SpreadOverRuns(const std::vector<std::vector<RunFigure>>& runs) {
    // firsts and values run in parallel. The pointers refer into runs, which must stay unchanged
    // meanwhile.
    std::vector<const RunFigure*> firsts;
    std::vector<std::vector<double>> values;
    for (const auto& run : runs) {
        for (const RunFigure& figure : run) {
            auto known = std::find_if(firsts.begin(), firsts.end(),
                                      [&](const RunFigure* f) { return f->name == figure.name; });
            if (known == firsts.end()) {
                firsts.push_back(&figure);
                values.emplace_back();
                // push_back may have invalidated the iterator, so it is taken anew.
                known = firsts.end() - 1;
            }
            values[static_cast<std::size_t>(known - firsts.begin())].push_back(figure.value);
        }
    }
    std::vector<FigureSpread> spreads;
    for (std::size_t k = 0; k < firsts.size(); ++k)
        spreads.push_back(Spread(*firsts[k], values[k]));
    return spreads;
}

std::vector<std::string> SpreadTable(const std::vector<FigureSpread>& spreads, std::size_t runs) {
    std::vector<std::string> lines;
    char line[512];
    lines.push_back("Spread over " + std::to_string(runs) + " runs:");
    std::snprintf(line, sizeof line, "%-32s %14s %14s %14s %7s  %s", "test", "median", "minimum",
                  "maximum", "CV %", "unit");
    lines.push_back(line);
    for (const FigureSpread& s : spreads) {
        std::string unit = s.unit;
        if (s.runs != runs) unit += " (" + std::to_string(s.runs) + " runs)";
        std::snprintf(line, sizeof line, "%-32s %14s %14s %14s %7.2f  %s", s.name.c_str(),
                      FigureText(s.median, s.decimals).c_str(),
                      FigureText(s.minimum, s.decimals).c_str(),
                      FigureText(s.maximum, s.decimals).c_str(), s.cv_percent, unit.c_str());
        lines.push_back(line);
    }
    return lines;
}

}  // namespace kx::cli
