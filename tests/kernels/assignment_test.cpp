#include "main/kernels/assignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

constexpr std::uint32_t kN = kx::kAssignRows;

using Row = std::int32_t[kx::kAssignCols];
using MarkRow = std::int16_t[kx::kAssignCols];

// One cost matrix with its own storage.
struct Matrix {
    std::vector<std::int32_t> cells = std::vector<std::int32_t>(kx::kAssignCells);
    Row* rows() { return reinterpret_cast<Row*>(cells.data()); }
    std::int32_t& at(std::uint32_t i, std::uint32_t j) { return cells[i * kN + j]; }
    std::int32_t at(std::uint32_t i, std::uint32_t j) const { return cells[i * kN + j]; }
};

struct MarkTable {
    std::vector<std::int16_t> cells = std::vector<std::int16_t>(kx::kAssignCells, -1);
    MarkRow* rows() { return reinterpret_cast<MarkRow*>(cells.data()); }
    std::int16_t at(std::uint32_t i, std::uint32_t j) const { return cells[i * kN + j]; }
};

Matrix Filled(const std::function<std::int32_t(std::uint32_t, std::uint32_t)>& cost) {
    Matrix m;
    for (std::uint32_t i = 0; i < kN; ++i)
        for (std::uint32_t j = 0; j < kN; ++j) m.at(i, j) = cost(i, j);
    return m;
}

Matrix Standard() {
    Matrix m;
    kx::LoadAssign(m.rows());
    return m;
}

// Exactly one mark 1 in every row and every column, each on a cell of cost 0.
void ExpectOneAssignmentPerRowAndColumnOnZeros(const Matrix& solved, const MarkTable& marks) {
    std::vector<int> per_col(kN, 0);
    for (std::uint32_t i = 0; i < kN; ++i) {
        int per_row = 0;
        for (std::uint32_t j = 0; j < kN; ++j)
            if (marks.at(i, j) == 1) {
                ++per_row;
                ++per_col[j];
                EXPECT_EQ(solved.at(i, j), 0) << "row " << i << " col " << j;
            }
        EXPECT_EQ(per_row, 1) << "row " << i;
    }
    for (std::uint32_t j = 0; j < kN; ++j) EXPECT_EQ(per_col[j], 1) << "col " << j;
}

// The solved matrix proves the assignment optimal: it has no negative cell and differs
// from the original costs by a row term plus a column term, so every complete
// assignment changed in total by the same amount and one on zeros is the cheapest.
void ExpectReducedFromByRowAndColumnTerms(const Matrix& original, const Matrix& solved) {
    for (std::uint32_t i = 0; i < kN; ++i)
        for (std::uint32_t j = 0; j < kN; ++j) {
            ASSERT_GE(solved.at(i, j), 0) << i << "," << j;
            auto diff = [&](std::uint32_t r, std::uint32_t c) {
                return std::int64_t{original.at(r, c)} - solved.at(r, c);
            };
            ASSERT_EQ(diff(i, j) - diff(i, 0) - diff(0, j) + diff(0, 0), 0) << i << "," << j;
        }
}

class AssignmentTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        auto& s = kx::global_assignstruct;
        s = {};
        s.request_secs = 0;  // one timed pass is enough here
        s.iterspersec = 1234.5;
    }
};

TEST_F(AssignmentTest, TheCostMatrixIsTheRestartedSequenceBelowFiveMillion) {
    kx::randnum(0);  // wherever the sequence stands, loading restarts it
    Matrix m = Standard();
    EXPECT_EQ(m.at(0, 0), 515045);
    EXPECT_EQ(m.at(0, 1), 392519);
    EXPECT_EQ(m.at(0, 2), 200022);
    EXPECT_EQ(m.at(0, 3), 924921);
    EXPECT_EQ(m.at(0, 4), 902984);
    EXPECT_TRUE(std::all_of(m.cells.begin(), m.cells.end(),
                            [](std::int32_t v) { return v >= 0 && v < 5000000; }));
    EXPECT_EQ(Standard().cells, m.cells);
}

TEST_F(AssignmentTest, EveryMatrixOfTheBlockHoldsTheSameCosts) {
    constexpr std::uint32_t kArrays = 3;
    std::vector<std::int32_t> block(kArrays * kx::kAssignCells, 7);
    kx::LoadAssignArrayWithRand(block.data(), kArrays);
    const Matrix first = Standard();
    for (std::uint32_t j = 0; j < kArrays; ++j)
        EXPECT_TRUE(std::equal(first.cells.begin(), first.cells.end(),
                               block.begin() + j * kx::kAssignCells))
            << "matrix " << j;
}

TEST_F(AssignmentTest, ReductionLeavesAZeroInEveryRowAndColumn) {
    struct Case {
        const char* name;
        std::function<std::int32_t(std::uint32_t, std::uint32_t)> cost;
        std::function<std::int32_t(std::uint32_t, std::uint32_t)> reduced;
    } cases[] = {
        // Row minima alone leave a zero in every column: the columns stay as they are.
        {"rows", [](auto i, auto j) { return std::int32_t(10 * i + (i + j) % kN + 5); },
         [](auto i, auto j) { return std::int32_t((i + j) % kN); }},
        // After the rows, column j still has 3j left everywhere: subtracted too.
        {"rows then columns", [](auto i, auto j) { return std::int32_t(100 + 3 * j + 7 * i); },
         [](auto, auto) { return 0; }},
        // Already reduced: unchanged.
        {"reduced", [](auto i, auto j) { return std::int32_t(i == j ? 0 : 1 + i + j); },
         [](auto i, auto j) { return std::int32_t(i == j ? 0 : 1 + i + j); }},
    };
    for (Case& c : cases) {
        Matrix m = Filled(c.cost);
        kx::calc_minimum_costs(m.rows());
        EXPECT_EQ(m.cells, Filled(c.reduced).cells) << c.name;
    }
}

TEST_F(AssignmentTest, ZerosOnePerRowAndColumnAreSolvedByTheFirstAttempt) {
    struct Case {
        const char* name;
        std::function<std::uint32_t(std::uint32_t)> column_of_row;
    } cases[] = {
        {"diagonal", [](std::uint32_t i) { return i; }},
        {"anti-diagonal", [](std::uint32_t i) { return kN - 1 - i; }},
        {"7i+3", [](std::uint32_t i) { return (7 * i + 3) % kN; }},
    };
    for (Case& c : cases) {
        Matrix m = Filled([&](std::uint32_t i, std::uint32_t j) {
            return j == c.column_of_row(i) ? 0 : std::int32_t(1 + (i * 31 + j * 17) % 1000);
        });
        const Matrix original = m;
        MarkTable marks;
        EXPECT_EQ(kx::first_assignments(m.rows(), marks.rows()), 101) << c.name;
        for (std::uint32_t i = 0; i < kN; ++i)
            for (std::uint32_t j = 0; j < kN; ++j)
                ASSERT_EQ(marks.at(i, j), j == c.column_of_row(i) ? 1 : 0) << c.name;

        MarkTable solve_marks;
        EXPECT_EQ(kx::SolveAssignment(m.rows(), solve_marks.rows()), 1u) << c.name;
        EXPECT_EQ(m.cells, original.cells) << c.name;  // nothing to reduce or adjust
        EXPECT_EQ(solve_marks.cells, marks.cells) << c.name;
    }
}

TEST_F(AssignmentTest, ZerosInOneRowAreCrossedOutOnceOneIsAssigned) {
    // Row 0 is all zeros; every other row i has its only zero in column i. Column 0's
    // only other zero is row 0's, so the sweeps assign the diagonal and cross the rest.
    Matrix m = Filled([](std::uint32_t i, std::uint32_t j) {
        return i == 0 || i == j ? 0 : std::int32_t(5 + i + j);
    });
    MarkTable marks;
    EXPECT_EQ(kx::first_assignments(m.rows(), marks.rows()), 101);
    for (std::uint32_t j = 0; j < kN; ++j) EXPECT_EQ(marks.at(0, j), j == 0 ? 1 : 2) << j;
    ExpectOneAssignmentPerRowAndColumnOnZeros(m, marks);
}

TEST_F(AssignmentTest, CoveringMovesTheLeastUncoveredCostOntoTheCoveredLines) {
    // Rows 0 and 1 both have their only zero in column 0; every other row i has it in
    // column i. Row 1 stays unassigned; the covering marks rows 0 and 1 and column 0,
    // so the least cost of rows 0 and 1 outside column 0 (4, at row 1 column 1) is taken
    // from those rows and added to column 0 below them.
    Matrix m = Filled([](std::uint32_t i, std::uint32_t j) {
        if (j == 0 && i <= 1) return 0;
        if (i >= 2 && i == j) return 0;
        if (i == 1 && j == 1) return 4;
        return std::int32_t(9 + i + j);
    });
    const Matrix before = m;
    MarkTable marks;
    EXPECT_EQ(kx::first_assignments(m.rows(), marks.rows()), 100);
    kx::second_assignments(m.rows(), marks.rows());
    for (std::uint32_t i = 0; i < kN; ++i)
        for (std::uint32_t j = 0; j < kN; ++j) {
            std::int32_t expected = before.at(i, j);
            if (i <= 1 && j != 0) expected -= 4;
            if (i >= 2 && j == 0) expected += 4;
            ASSERT_EQ(m.at(i, j), expected) << i << "," << j;
        }
    EXPECT_EQ(m.at(1, 1), 0);
    // The next attempt completes it.
    EXPECT_EQ(kx::first_assignments(m.rows(), marks.rows()), 101);
    ExpectOneAssignmentPerRowAndColumnOnZeros(m, marks);
}

TEST_F(AssignmentTest, TheStandardMatrixIsSolvedOptimally) {
    const Matrix original = Standard();
    Matrix m = original;
    MarkTable marks;
    const std::uint32_t attempts = kx::SolveAssignment(m.rows(), marks.rows());
    // The workload of every solve: 98 covering steps on this data.
    EXPECT_EQ(attempts, 99u);
    ExpectOneAssignmentPerRowAndColumnOnZeros(m, marks);
    ExpectReducedFromByRowAndColumnTerms(original, m);

    // Assignment leaves the same solved matrix.
    Matrix again = original;
    kx::Assignment(again.rows());
    EXPECT_EQ(again.cells, m.cells);
}

TEST_F(AssignmentTest, APassSolvesEveryMatrixAlikeInBothModes) {
    Matrix expected = Standard();
    kx::Assignment(expected.rows());
    constexpr std::uint32_t kArrays = 3;
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        std::vector<std::int32_t> block(kArrays * kx::kAssignCells);
        EXPECT_NE(kx::DoAssignIteration(block.data(), kArrays), kx::kFailedPass);
        for (std::uint32_t j = 0; j < kArrays; ++j)
            EXPECT_TRUE(std::equal(expected.cells.begin(), expected.cells.end(),
                                   block.begin() + j * kx::kAssignCells))
                << "mode " << mode << " matrix " << j;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AssignmentTest, Assignment2SolvesTheMatrixOfItsRecord) {
    Matrix expected = Standard();
    kx::Assignment(expected.rows());
    Matrix m = Standard();
    const kx::longptr args{m.rows()};
    kx::Assignment2(&args);
    EXPECT_EQ(m.cells, expected.cells);
}

TEST_F(AssignmentTest, CalibrationGrowsOneMatrixAtATimeUntilAPassIsLongEnough) {
    // No pass is long enough, but the pass with three matrices cannot create its first
    // worker: its all-bits-set time is, and fixes the count at three.
    auto& s = kx::global_assignstruct;
    kx::SetMultiThreadedPasses(true);
    kx::global_min_ticks = 0xFFFFFFF0u;
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 1 + 2);
    kx::DoAssign();
    EXPECT_EQ(s.numarrays, 3u);
    EXPECT_EQ(s.adjust, 1);
    EXPECT_GT(s.iterspersec, 0.0);
    EXPECT_NE(s.iterspersec, 1234.5);
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
}

TEST_F(AssignmentTest, CalibratesOnceAndKeepsTheCountOnTheNextRun) {
    auto& s = kx::global_assignstruct;
    kx::global_min_ticks = 0;  // any pass that takes a tick ends calibration
    kx::DoAssign();
    EXPECT_EQ(s.adjust, 1);
    const std::uint32_t calibrated = s.numarrays;
    EXPECT_GE(calibrated, 1u);
    const double first = s.iterspersec;
    EXPECT_GT(first, 0.0);
    EXPECT_NE(first, 1234.5);

    // Passes far shorter than the limit do not start calibration again.
    kx::global_min_ticks = 0xFFFFFFF0u;
    s.iterspersec = 1234.5;
    kx::DoAssign();
    EXPECT_EQ(s.numarrays, calibrated);
    EXPECT_EQ(s.adjust, 1);
    EXPECT_NE(s.iterspersec, 1234.5);
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(messages.messages().empty());
}

class AssignmentPassCountTest : public kxtest::PerCase<AssignmentTest, std::uint32_t> {};

TEST_P(AssignmentPassCountTest, EachPassCountsTwiceItsMatricesAndTheRateTheirCountOnceMore) {
    // The first timed pass fails, so the run is that one pass of all bits set: the rate
    // is numarrays x (2 x numarrays) over 4294967.295 seconds.
    auto& s = kx::global_assignstruct;
    const std::uint32_t numarrays = GetParam();
    kx::SetMultiThreadedPasses(true);
    s.adjust = 1;
    s.numarrays = numarrays;
    s.request_secs = 5;
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 0);
    kx::DoAssign();
    EXPECT_DOUBLE_EQ(s.iterspersec,
                     numarrays * (2.0 * numarrays) / kx::TicksToFracSecs(kx::kFailedPass));
    EXPECT_EQ(s.numarrays, numarrays);
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
}

INSTANTIATE_TEST_SUITE_P(Matrices, AssignmentPassCountTest, ::testing::Values(1u, 2u, 3u));

class AssignmentOversizedBlockTest : public kxtest::PerCase<AssignmentTest, std::uint32_t> {};

TEST_P(AssignmentOversizedBlockTest, ABlockBeyondFourGigabytesIsRefusedNotWrappedRound) {
    // 105,264 matrices of 40,804 bytes pass 2^32 bytes; the count is refused before any
    // mapping is tried, the way an allocation that cannot be had is.
    kx::global_assignstruct.adjust = 1;
    kx::global_assignstruct.numarrays = GetParam();
    kx::DoAssign();
    EXPECT_EQ(kx::global_assignstruct.iterspersec, 1234.5);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Out of Memory", "Test Aborted!"}));
    kxtest::ExpectMessages(
        messages, {{"Allocation Error!", "Memory Exception", platform::MessageIcon::Error}});
}

INSTANTIATE_TEST_SUITE_P(Matrices, AssignmentOversizedBlockTest,
                         ::testing::Values(105264u, 200000u, 0xFFFFFFFFu));

}  // namespace
