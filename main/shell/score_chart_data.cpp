// The score chart's data: the overall figures read from the stored sheets, the chart's
// data for a list selection and the range of its score axis.
#include "main/shell/score_chart_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "main/engine/report_lines.h"

namespace kx {

const std::array<const char*, kOverallFigureCount> kOverallFigureNames = {"KXMMarks", "RidavovIdar",
                                                                           "VERArar"};

namespace {

constexpr int kFirstReferenceEntry = 2;
constexpr int kReferenceMachines = 5;

// The whole number at the start of text after any spaces.
std::optional<long> LeadingNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// The number after a prefix that starts the row.
std::optional<long> NumberAfterPrefix(std::string_view row, std::string_view prefix) {
    if (!row.starts_with(prefix)) return std::nullopt;
    return LeadingNumber(row.substr(prefix.size()));
}

}  // namespace

std::optional<std::array<long, kNumTests>> SheetTestScores(const ResultSheet& sheet) {
    std::array<std::optional<long>, kNumTests> found;
    for (const std::string& row : sheet) {
        const std::optional<long> line = NumberAfterPrefix(row, "test ");
        if (!line || *line < 1 || *line >= kNumTests) continue;
        const std::size_t score_at = row.find("Score:");
        if (score_at == std::string::npos) continue;
        const std::optional<long> score = LeadingNumber(std::string_view(row).substr(score_at + 6));
        if (!score) continue;
        // Line 1 is the two sorts' shared line; line n > 1 is test n.
        if (*line == 1) found[0] = score;
        found[static_cast<std::size_t>(*line)] = score;
    }
    std::array<long, kNumTests> scores{};
    for (int k = 0; k < kNumTests; ++k) {
        if (!found[static_cast<std::size_t>(k)]) return std::nullopt;
        scores[static_cast<std::size_t>(k)] = *found[static_cast<std::size_t>(k)];
    }
    return scores;
}

std::optional<OverallFigures> OverallFiguresFromSheet(const ResultSheet& sheet) {
    std::optional<long> kxmmarks;
    for (const std::string& row : sheet)
        if (!kxmmarks) kxmmarks = NumberAfterPrefix(row, "KXMMarks:");
    const auto scores = SheetTestScores(sheet);
    if (!kxmmarks || !scores) return std::nullopt;
    return OverallFigures{*kxmmarks, MeanScore(*scores, IsIntegerTest), MeanScore(*scores, IsFloatingPointTest)};
}

ScoreChartData MakeScoreChartData(std::optional<OverallFigures> run, int selected_entry, int yesno) {
    ScoreChartData data;
    data.run = run;
    for (int entry = kFirstReferenceEntry; entry < kFirstReferenceEntry + kReferenceMachines; ++entry) {
        const ResultSheet* sheet = SheetForEntry(entry, yesno);
        const std::optional<OverallFigures> figures = sheet ? OverallFiguresFromSheet(*sheet) : std::nullopt;
        if (!figures) continue;
        if (entry == selected_entry) data.chosen = static_cast<int>(data.references.size());
        data.references.push_back({scores()[static_cast<std::size_t>(entry)], entry, *figures});
    }
    return data;
}

ScoreChartData WithChosenMachine(ScoreChartData data, ReferenceMachine machine) {
    data.chosen = static_cast<int>(data.references.size());
    data.references.push_back(std::move(machine));
    return data;
}

ScoreAxisRange ScoreAxisRangeFor(const ScoreChartData& data) {
    long smallest = 10, largest = 100;
    auto consider = [&](const OverallFigures& figures) {
        for (long f : figures) {
            if (f > 0) smallest = std::min(smallest, f);
            largest = std::max(largest, f);
        }
    };
    if (data.run) consider(*data.run);
    for (const ReferenceMachine& machine : data.references) consider(machine.figures);
    const double low = std::pow(10.0, std::floor(std::log10(static_cast<double>(smallest))));
    const double high = std::max(1000.0, std::pow(10.0, std::ceil(std::log10(static_cast<double>(largest)))));
    return {low, high};
}

int ScoreAxisBaseFor(double plot_height, ScoreAxisRange range) {
    const double decades = std::max(1.0, std::log10(range.high / range.low));
    for (int base : {10, 100}) {
        const double labels = decades / std::log10(static_cast<double>(base));
        if (plot_height / labels >= kScoreLabelSpacing) return base;
    }
    return 1000;
}

}  // namespace kx
