// What the score chart of the comparison view shows, as plain data built by pure
// functions: this run's three overall figures (KXMMarks, RidavovIdar, VERArar), the
// same three figures of the five reference machines, from their sheets' figures,
// the machine chosen in "Other Results", and the range of the chart's logarithmic
// score axis. The chart widget only draws what these give it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "main/charts/score_axis.h"
#include "main/engine/test_table.h"
#include "main/shell/comparison_sheets.h"

namespace kx {

// The figures of the report's overall line, in the order the line names them.
constexpr int kOverallFigureCount = 3;
extern const std::array<const char*, kOverallFigureCount> kOverallFigureNames;
using OverallFigures = std::array<long, kOverallFigureCount>;

// Each CPU test's score on a reference sheet, by test index: the two sorts share the
// sheet's line 1 and so its score.
std::array<long, kNumTests> ReferenceTestScores(const ReferenceSheet& sheet);

// The mean of the chosen tests' scores, to the nearest whole number (halves up); 0
// when no test is chosen.
template <typename Chosen>
long MeanScore(const std::array<long, kNumTests>& scores, Chosen chosen) {
    long sum = 0, count = 0;
    for (int k = 0; k < kNumTests; ++k)
        if (chosen(k)) {
            sum += scores[static_cast<std::size_t>(k)];
            ++count;
        }
    return count == 0 ? 0 : (2 * sum + count) / (2 * count);
}

// A reference sheet's three overall figures. KXMMarks is the sheet's own; the sheets
// state no RidavovIdar or VERArar, so those are the mean scores of the integer and of the
// floating-point tests, the way the report forms them from the same tests (the sheets'
// own KXMMarks is the mean of all eleven in this way).
OverallFigures ReferenceOverallFigures(const ReferenceSheet& sheet);

struct ReferenceMachine {
    std::string name;  // its "Other Results" line
    int entry = 0;     // its "Other Results" entry
    OverallFigures figures{};
};

struct ScoreChartData {
    // None before the first run and after a run without the CPU suite.
    std::optional<OverallFigures> run;
    // "Other Results" entries 2..6, in the list's order.
    std::vector<ReferenceMachine> references;
    // Index into references of the machine chosen in the list; -1 when the list's
    // selection names none (a header line, or no selection).
    int chosen = -1;
};

// The chart's data for a list selection; entry 2's sheet follows the multi-thread
// setting as the "Specifics" window's does.
ScoreChartData MakeScoreChartData(std::optional<OverallFigures> run, int selected_entry, int yesno);

// The data with one more machine after the reference machines (a stored run chosen in
// the list), which becomes the chosen one.
ScoreChartData WithChosenMachine(ScoreChartData data, ReferenceMachine machine);

// The score axis over this run's and the machines' figures.
ScoreAxisRange ScoreAxisRangeFor(const ScoreChartData& data);

}  // namespace kx
