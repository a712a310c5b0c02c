// Test 6: how many 101 x 101 assignment problems the machine solves per second. Every
// pass loads the same pseudo-random cost matrix into each of `numarrays` slots and
// solves them in place (reduce rows and columns, assign zeros, cover and adjust until
// every row holds an assignment). The number of matrices per pass is calibrated once
// per benchmark run; the passes run on the shared pass-routine frame, one matrix per
// worker in multi-threaded mode.
#include "main/kernels/assignment.h"

#include <cstring>
#include <limits>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"

namespace kx {

// Times the solving of square least-cost assignment problems by repeated reduction and covering.
// DoAssign settles how many matrices a pass holds, then times passes built by DoAssignIteration,
// which refills the block because solving overwrites the costs. For each matrix SolveAssignment
// reduces the costs once, then alternates first_assignments and second_assignments until the marks
// are complete. The matrices share one block but each solve touches only its own slot and keeps
// its marks on its own stack. The count, the calibration flag and the resulting rate stay in this
// global between calls.
AssignStruct global_assignstruct{};
namespace {

using Tableau = std::int32_t (*)[kAssignCols];
using Marks = std::int16_t (*)[kAssignCols];

constexpr std::int32_t kNoCost = std::numeric_limits<std::int32_t>::max();
// Has to be 0, because first_assignments clears the marks with memset.
constexpr std::int16_t kFree = 0;
constexpr std::int16_t kAssigned = 1;
constexpr std::int16_t kCrossed = 2;
constexpr std::uint32_t kMatrixBytes = kAssignCells * sizeof(std::int32_t);
constexpr std::uint32_t kMaxCost = 5000000;

// The index is widened before the multiplication, so on a 64-bit platform the offset of a late
// slot cannot wrap at 32 bits.
Tableau MatrixAt(std::int32_t* arraybase, std::uint32_t j) {
    return reinterpret_cast<Tableau>(arraybase + static_cast<std::size_t>(j) * kAssignCells);
}

// A block of numarrays matrices. A size beyond the allocator's 32-bit byte count is
// refused like any allocation that cannot be had, rather than wrapping round to a
// block too small for the matrices.
WorkBlock AllocateMatrices(std::uint32_t numarrays) {
    // At 40804 bytes a matrix, 105258 matrices still pass the test below and 105259 do not; in 32
    // bits the latter's size would wrap to 20940 bytes.
    const std::uint64_t bytes = std::uint64_t{numarrays} * kMatrixBytes;
    if (bytes > std::numeric_limits<std::uint32_t>::max() - 20u) {
        passtring("Out of Memory");
        return WorkBlock();
    }
    return WorkBlock(static_cast<std::uint32_t>(bytes));
}

// Assigns (row, col) and crosses out the other zeros of its row and column.
void AssignAndCross(Tableau tableau, Marks assignedtableau, std::uint32_t row, std::uint32_t col,
                    bool cross_row, bool cross_col) {
    // A free zero has no assigned zero in its row or column, so the crossing below never
    // overwrites an assignment. A caller leaves out the direction in which it has just found no
    // other free zero.
    assignedtableau[row][col] = kAssigned;
    if (cross_col)
        for (std::uint32_t r = 0; r < kAssignRows; ++r)
            if (r != row && tableau[r][col] == 0) assignedtableau[r][col] = kCrossed;
    if (cross_row)
        for (std::uint32_t c = 0; c < kAssignCols; ++c)
            if (c != col && tableau[row][c] == 0) assignedtableau[row][c] = kCrossed;
}

}  // namespace

// Taking one amount off a whole row or column changes the total of every full assignment equally,
// so the cheapest one stays the cheapest. A row 7, 3, 9 becomes 4, 0, 6. Afterwards each row and
// each column holds a zero and no cell is negative.
void calc_minimum_costs(std::int32_t (*tableau)[kAssignCols]) {
    for (std::uint32_t i = 0; i < kAssignRows; ++i) {
        std::int32_t least = kNoCost;
        for (std::uint32_t j = 0; j < kAssignCols; ++j)
            if (tableau[i][j] < least) least = tableau[i][j];
        for (std::uint32_t j = 0; j < kAssignCols; ++j) tableau[i][j] -= least;
    }
    for (std::uint32_t j = 0; j < kAssignCols; ++j) {
        std::int32_t least = kNoCost;
        for (std::uint32_t i = 0; i < kAssignRows; ++i)
            if (tableau[i][j] < least) least = tableau[i][j];
        if (least != 0)
            for (std::uint32_t i = 0; i < kAssignRows; ++i) tableau[i][j] -= least;
    }
}

int first_assignments(std::int32_t (*tableau)[kAssignCols],
                      std::int16_t (*assignedtableau)[kAssignCols]) {
    // Marks of an earlier attempt no longer fit the tableau once second_assignments has moved its
    // zeros.
    std::memset(assignedtableau, 0, kAssignCells * sizeof(std::int16_t));
    int totnumassigns = 0;

    int sweepassigns;
    // Settles the forced choices: a line with a single free zero has to take it. The crossing can
    // leave another line with just one, so the sweeps go on until one assigns nothing.
    do {
        sweepassigns = 0;
        for (std::uint32_t i = 0; i < kAssignRows; ++i) {
            int numzeros = 0;
            std::uint32_t s = 0;
            for (std::uint32_t j = 0; j < kAssignCols; ++j)
                if (tableau[i][j] == 0 && assignedtableau[i][j] == kFree) {
                    ++numzeros;
                    s = j;
                }
            if (numzeros == 1) {
                AssignAndCross(tableau, assignedtableau, i, s, false, true);
                ++sweepassigns;
            }
        }
        for (std::uint32_t j = 0; j < kAssignCols; ++j) {
            int numzeros = 0;
            std::uint32_t s = 0;
            for (std::uint32_t i = 0; i < kAssignRows; ++i)
                if (tableau[i][j] == 0 && assignedtableau[i][j] == kFree) {
                    ++numzeros;
                    s = i;
                }
            if (numzeros == 1) {
                AssignAndCross(tableau, assignedtableau, s, j, true, false);
                ++sweepassigns;
            }
        }
        totnumassigns += sweepassigns;
    } while (sweepassigns != 0);

    if (totnumassigns == static_cast<int>(kAssignRows)) return totnumassigns;

    // A row still holding free zeros now has at least two. The first is taken, and crossing both
    // ways uses up the others, so a row gets at most one assignment.
    for (std::uint32_t i = 0; i < kAssignRows; ++i)
        for (std::uint32_t j = 0; j < kAssignCols; ++j)
            if (tableau[i][j] == 0 && assignedtableau[i][j] == kFree) {
                AssignAndCross(tableau, assignedtableau, i, j, true, true);
                ++totnumassigns;
                break;
            }
    return totnumassigns;
}

// Makes new zeros when some row is left without an assignment. It marks rows and columns reachable
// from the unassigned rows; the unmarked rows and the marked columns then cover every zero.
void second_assignments(std::int32_t (*tableau)[kAssignCols],
                        std::int16_t (*assignedtableau)[kAssignCols]) {
    std::int16_t linesrow[kAssignRows] = {};
    std::int16_t linescol[kAssignCols] = {};

    for (std::uint32_t i = 0; i < kAssignRows; ++i) {
        bool assigned = false;
        for (std::uint32_t j = 0; j < kAssignCols; ++j)
            if (assignedtableau[i][j] == kAssigned) assigned = true;
        if (!assigned) linesrow[i] = 1;
    }

    int newrows;
    // Zeros of marked rows mark their columns, and assignments in marked columns mark their rows.
    // Counting rows is enough, as a new column can only come from a newly marked row.
    do {
        newrows = 0;
        for (std::uint32_t i = 0; i < kAssignRows; ++i) {
            if (!linesrow[i]) continue;
            for (std::uint32_t j = 0; j < kAssignCols; ++j)
                if (tableau[i][j] == 0) linescol[j] = 1;
        }
        for (std::uint32_t j = 0; j < kAssignCols; ++j) {
            if (!linescol[j]) continue;
            for (std::uint32_t i = 0; i < kAssignRows; ++i)
                if (assignedtableau[i][j] == kAssigned && !linesrow[i]) {
                    linesrow[i] = 1;
                    ++newrows;
                }
        }
    } while (newrows != 0);

    // Each zero in a marked row now lies in a marked column, so the least cell found here is above
    // 0.
    std::int32_t smallest = kNoCost;
    for (std::uint32_t i = 0; i < kAssignRows; ++i) {
        if (!linesrow[i]) continue;
        for (std::uint32_t j = 0; j < kAssignCols; ++j)
            if (!linescol[j] && tableau[i][j] < smallest) smallest = tableau[i][j];
    }

    for (std::uint32_t i = 0; i < kAssignRows; ++i)
        for (std::uint32_t j = 0; j < kAssignCols; ++j) {
            // The same as taking smallest off each marked row and adding it to each marked column,
            // which leaves the cheapest assignment unchanged. With smallest 3, a 3 in a marked row
            // and unmarked column becomes 0, a 0 in an unmarked row and marked column becomes 3,
            // and the rest stay.
            if (linesrow[i] && !linescol[j])
                tableau[i][j] -= smallest;
            else if (!linesrow[i] && linescol[j])
                tableau[i][j] += smallest;
        }
}

// Returns how many times first_assignments ran, 1 when the reduced costs were enough. The costs
// are destroyed; the answer is the kAssigned cells of assignedtableau.
std::uint32_t SolveAssignment(std::int32_t (*tableau)[kAssignCols],
                              std::int16_t (*assignedtableau)[kAssignCols]) {
    calc_minimum_costs(tableau);
    std::uint32_t attempts = 1;
    while (first_assignments(tableau, assignedtableau) != static_cast<int>(kAssignRows)) {
        second_assignments(tableau, assignedtableau);
        ++attempts;
    }
    return attempts;
}

void Assignment(std::int32_t (*arraybase)[kAssignCols]) {
    // Takes about 20 KB of stack, which a worker thread's stack has to hold.
    std::int16_t assignedtableau[kAssignRows][kAssignCols];
    (void)SolveAssignment(arraybase, assignedtableau);
}

void Assignment2(const longptr* args) {
    Assignment(args->ptrs);
}

void LoadAssign(std::int32_t (*arraybase)[kAssignCols]) {
    (void)randnum(13);
    // Cells are drawn row by row, so changing the loop order would give a different matrix to
    // solve.
    for (std::uint32_t i = 0; i < kAssignRows; ++i)
        for (std::uint32_t j = 0; j < kAssignCols; ++j)
            arraybase[i][j] = static_cast<std::int32_t>(abs_randwc(kMaxCost));
}

void CopyToAssign(const std::int32_t (*arrayfrom)[kAssignCols],
                  std::int32_t (*arrayto)[kAssignCols]) {
    std::memcpy(arrayto, arrayfrom, kMatrixBytes);
}

// Drawing once and copying gives each slot the same work. Slot 0 is filled whatever the count, so
// the block must hold at least one matrix.
void LoadAssignArrayWithRand(std::int32_t* arraybase, std::uint32_t numarrays) {
    LoadAssign(MatrixAt(arraybase, 0));
    for (std::uint32_t j = 1; j < numarrays; ++j)
        CopyToAssign(MatrixAt(arraybase, 0), MatrixAt(arraybase, j));
}

std::uint32_t DoAssignIteration(std::int32_t* arraybase, std::uint32_t numarrays) {
    PassJobs jobs;
    jobs.count = numarrays;
    jobs.prepare = [=] { LoadAssignArrayWithRand(arraybase, numarrays); };
    jobs.run_in_place = [=](std::uint32_t j) { Assignment(MatrixAt(arraybase, j)); };
    jobs.make_worker = [=](std::uint32_t j) -> WorkerBody {
        // The returned body holds its own copy of args, as this local is gone by the time the body
        // runs.
        longptr args{MatrixAt(arraybase, j)};
        return [args] { Assignment2(&args); };
    };
    jobs.fatal_memory_text = "Allocation Error";
    return RunPass(jobs);
}

// Returns 0 on every path; the result is read from global_assignstruct.
unsigned DoAssign() {
    AssignStruct& s = global_assignstruct;
    WorkBlock block;
    // The pass lambda captures by reference, so each call sees the block and the count as they are
    // at that moment.
    const bool calibrated = CalibrateCount<std::uint32_t>(
        s.adjust, s.numarrays, std::nullopt, [](std::uint32_t n) { return AllocateMatrices(n); },
        block, [&] { return DoAssignIteration(block.as<std::int32_t>(), s.numarrays); });
    if (!calibrated) return 0;

    if (FatalShutdownRequested()) return 0;

    TimedRun run = RunTimedPasses(
        s.request_secs, [&] { return DoAssignIteration(block.as<std::int32_t>(), s.numarrays); },
        2.0 * s.numarrays);
    block.reset();
    if (FatalShutdownRequested()) return 0;

    // Matrices solved per second: a numarrays of 10 with 50 iterations in 5 seconds gives 100.
    s.iterspersec = s.numarrays * run.iterations / run.seconds();
    // Set only after a full run, so one cut short by a shutdown does not mark the count as settled
    // here.
    s.adjust = 1;
    return 0;
}

}  // namespace kx
