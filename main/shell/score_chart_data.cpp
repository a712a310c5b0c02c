// The score chart's data: the overall figures of the reference sheets, the chart's
// data for a list selection and the range of its score axis.
#include "main/shell/score_chart_data.h"

#include <algorithm>
#include <cmath>

#include "main/engine/report_lines.h"

namespace kx {

const std::array<const char*, kOverallFigureCount> kOverallFigureNames = {"KXMMarks", "RidavovIdar",
                                                                          "VERArar"};

namespace {

constexpr int kFirstReferenceEntry = 2;
constexpr int kReferenceMachines = 5;

}  // namespace

std::array<long, kNumTests> ReferenceTestScores(const ReferenceSheet& sheet) {
    std::array<long, kNumTests> scores{};
    // Line 1 is the two sorts' shared line; line n > 1 is test n.
    for (int k = 0; k < kNumTests; ++k)
        scores[static_cast<std::size_t>(k)] =
            sheet.cpu[static_cast<std::size_t>(k == 0 ? 0 : k - 1)].score;
    return scores;
}

OverallFigures ReferenceOverallFigures(const ReferenceSheet& sheet) {
    const std::array<long, kNumTests> scores = ReferenceTestScores(sheet);
    // The order must match kOverallFigureNames, since the chart pairs names and figures by index.
    // MeanScore rounds in whole numbers: scores 100 and 101 give (2 * 201 + 2) / 4 = 101.
    return {sheet.kxmmarks, MeanScore(scores, IsIntegerTest),
            MeanScore(scores, IsFloatingPointTest)};
}

ScoreChartData MakeScoreChartData(std::optional<OverallFigures> run, int selected_entry,
                                  int yesno) {
    ScoreChartData data;
    data.run = run;
    for (int entry = kFirstReferenceEntry; entry < kFirstReferenceEntry + kReferenceMachines;
         ++entry) {
        const int sheet = SheetIndexForEntry(entry, yesno);
        // An entry without a sheet is left out, so a machine's place in references need not be its
        // entry minus 2.
        if (sheet < 0) continue;
        // Taken before the push, the size is the index this machine is about to get: entry 4 gives
        // 2 when entries 2 and 3 were both added. Any other selection leaves chosen at -1.
        if (entry == selected_entry) data.chosen = static_cast<int>(data.references.size());
        data.references.push_back(
            {scores()[static_cast<std::size_t>(entry)], entry,
             ReferenceOverallFigures(ReferenceSheets()[static_cast<std::size_t>(sheet)])});
    }
    return data;
}

ScoreChartData WithChosenMachine(ScoreChartData data, ReferenceMachine machine) {
    // The new machine goes last and replaces an earlier choice: after five references chosen
    // becomes 5.
    data.chosen = static_cast<int>(data.references.size());
    data.references.push_back(std::move(machine));
    return data;
}

// Without a run the range rests on the machines alone. A machine added by WithChosenMachine counts
// as well, so the range has to be taken after that call.
ScoreAxisRange ScoreAxisRangeFor(const ScoreChartData& data) {
    std::vector<double> figures;
    if (data.run) figures.insert(figures.end(), data.run->begin(), data.run->end());
    for (const ReferenceMachine& machine : data.references)
        figures.insert(figures.end(), machine.figures.begin(), machine.figures.end());
    return ScoreAxisRangeOf(figures);
}

}  // namespace kx
