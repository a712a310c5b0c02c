// Matching two runs' tests and the percentage of change between their rates.
#include "main/history/run_comparison.h"

#include <cmath>

namespace history {

namespace {

bool SameTest(const StoredTest& a, const StoredTest& b) {
    if (a.kind != b.kind) return false;
    return a.kind == TestKind::Disk ? a.name == b.name : a.index == b.index;
}

}  // namespace

std::optional<double> PercentChange(double before, double after) {
    if (before == 0.0 || !std::isfinite(before) || !std::isfinite(after)) return std::nullopt;
    const double change = (after - before) / before * 100.0;
    if (!std::isfinite(change)) return std::nullopt;
    return change;
}

std::vector<ComparedTest> CompareTests(const std::vector<StoredTest>& first,
                                       const std::vector<StoredTest>& second) {
    std::vector<ComparedTest> rows;
    std::vector<bool> matched(second.size(), false);
    for (const StoredTest& test : first) {
        ComparedTest row{test.kind, test.index, test.name, test.unit, test.rate, {}, {}};
        for (std::size_t j = 0; j < second.size(); ++j) {
            if (matched[j] || !SameTest(test, second[j])) continue;
            matched[j] = true;
            row.second_rate = second[j].rate;
            row.change_percent = PercentChange(test.rate, second[j].rate);
            break;
        }
        rows.push_back(row);
    }
    for (std::size_t j = 0; j < second.size(); ++j) {
        if (matched[j]) continue;
        const StoredTest& test = second[j];
        rows.push_back({test.kind, test.index, test.name, test.unit, {}, test.rate, {}});
    }
    return rows;
}

std::vector<ComparedFigure> CompareOverallFigures(const StoredRun& first, const StoredRun& second) {
    const struct {
        const char* name;
        std::optional<double> StoredRun::*figure;
    } figures[] = {
        {"KXMMarks", &StoredRun::overall_index},
        {"RidavovIdar", &StoredRun::integer_index},
        {"VERArar", &StoredRun::float_index},
        {"VideoMarks", &StoredRun::video_total},
    };
    std::vector<ComparedFigure> rows;
    for (const auto& f : figures) {
        const std::optional<double>& a = first.*f.figure;
        const std::optional<double>& b = second.*f.figure;
        if (!a && !b) continue;
        rows.push_back({f.name, a, b, a && b ? PercentChange(*a, *b) : std::nullopt});
    }
    return rows;
}

}  // namespace history
