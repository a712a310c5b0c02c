// Two stored runs side by side: their tests matched up and the change of each rate in
// percent. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/history/stored_run.h"

namespace history {

struct ComparedTest {
    TestKind kind = TestKind::Cpu;
    int index = 0;  // of the first run's test where it has one, else the second's
    std::string name;
    std::string unit;
    std::optional<double> first_rate;  // missing where only the other run has the test
    std::optional<double> second_rate;
    std::optional<double> change_percent;
};

// (after - before) / before x 100; missing when `before` is 0 or either is not finite.
std::optional<double> PercentChange(double before, double after);

// The tests of both runs: CPU and video tests matched by kind and index, drives by their
// root path (a drive's place in the list depends on the machine's other drives). The
// first run's tests in their order, then those only the second run has, in its order.
std::vector<ComparedTest> CompareTests(const std::vector<StoredTest>& first,
                                       const std::vector<StoredTest>& second);

// One of a run's overall figures beside the other run's: KXMMarks, RidavovIdar, VERArar
// or VideoMarks, each missing where that run did not reach it.
struct ComparedFigure {
    std::string name;  // "KXMMarks", "RidavovIdar", "VERArar", "VideoMarks"
    std::optional<double> first;
    std::optional<double> second;
    std::optional<double> change_percent;  // only where `compared`
    // Both runs ran the same tests of the figure's part (CPU for the first three, video
    // for VideoMarks): a figure over other tests is no measure of the change.
    bool compared = true;
};

// The indexes of a run's tests of one kind, in order.
std::vector<int> TestIndexes(const std::vector<StoredTest>& tests, TestKind kind);

// The overall figures of two runs, in that order, those that neither run has left out.
std::vector<ComparedFigure> CompareOverallFigures(const StoredRun& first, const StoredRun& second);

}  // namespace history
