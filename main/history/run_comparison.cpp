// Matching two runs' tests and the percentage of change between their rates.
#include "main/history/run_comparison.h"

#include <algorithm>
#include <cmath>

namespace history {

namespace {

// Lines up two runs for display, their tests row by row and their overall figures beside each
// other. CompareTests pairs tests through SameTest and hands each pair's rates to PercentChange;
// CompareOverallFigures uses PercentChange too, but only after TestIndexes has shown that both
// runs ran the same tests. Nothing is kept between calls, and a change that cannot be given is an
// empty optional, not a zero.
bool SameTest(const StoredTest& a, const StoredTest& b) {
    if (a.kind != b.kind) return false;
    return a.kind == TestKind::Disk ? a.name == b.name : a.index == b.index;
}

}  // namespace

std::optional<double> PercentChange(double before, double after) {
    if (before == 0.0 || !std::isfinite(before) || !std::isfinite(after)) return std::nullopt;
    const double change = (after - before) / before * 100.0;
    // Finite inputs can still overflow: a change from 1e-300 to 1e300 comes out infinite here and
    // counts as no figure.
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
            // A test of the second run is used up by its first match, so tests with equal keys
            // pair one to one and a surplus one gets a row of its own.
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

std::vector<int> TestIndexes(const std::vector<StoredTest>& tests, TestKind kind) {
    std::vector<int> indexes;
    for (const StoredTest& t : tests)
        if (t.kind == kind) indexes.push_back(t.index);
    // Sorted so that == between two runs' lists ignores the order the tests are held in;
    // duplicates stay and count.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

std::vector<ComparedFigure> CompareOverallFigures(const StoredRun& first, const StoredRun& second) {
    const struct {
        const char* name;
        std::optional<double> StoredRun::*figure;
        TestKind part;
    } figures[] = {
        {"KXMMarks", &StoredRun::overall_index, TestKind::Cpu},
        {"RidavovIdar", &StoredRun::integer_index, TestKind::Cpu},
        {"VERArar", &StoredRun::float_index, TestKind::Cpu},
        {"VideoMarks", &StoredRun::video_total, TestKind::Video},
    };
    std::vector<ComparedFigure> rows;
    for (const auto& f : figures) {
        const std::optional<double>& a = first.*f.figure;
        const std::optional<double>& b = second.*f.figure;
        if (!a && !b) continue;
        const bool same_tests =
            TestIndexes(first.tests, f.part) == TestIndexes(second.tests, f.part);
        // A figure over unlike tests still gets its row, with both values but no change.
        rows.push_back({f.name, a, b, a && b && same_tests ? PercentChange(*a, *b) : std::nullopt,
                        same_tests});
    }
    return rows;
}

}  // namespace history
