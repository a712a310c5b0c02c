// Test 6, the assignment problem: 101 x 101 linear assignment problems solved with a
// zero-covering form of the Hungarian method.
#pragma once

#include <cstdint>

#include "main/engine/test_records.h"

namespace kx {

// The test's settings, calibration and result, which the test table names.
struct AssignStruct {
    std::uint32_t request_secs;
    std::uint32_t numarrays;
    double iterspersec;
    int adjust;
};

extern AssignStruct global_assignstruct;

constexpr std::uint32_t kAssignRows = 101;
constexpr std::uint32_t kAssignCols = 101;
constexpr std::uint32_t kAssignCells = kAssignRows * kAssignCols;

// A worker's argument: the matrix it solves.
struct longptr {
    std::int32_t (*ptrs)[kAssignCols];
};

unsigned DoAssign();
// Loads the block and solves each of its `numarrays` matrices once; elapsed ticks, or
// kFailedPass when a worker could not be created.
std::uint32_t DoAssignIteration(std::int32_t* arraybase, std::uint32_t numarrays);
void LoadAssignArrayWithRand(std::int32_t* arraybase, std::uint32_t numarrays);
void LoadAssign(std::int32_t (*arraybase)[kAssignCols]);
void CopyToAssign(const std::int32_t (*arrayfrom)[kAssignCols],
                  std::int32_t (*arrayto)[kAssignCols]);
// Solves one matrix in place (marks on this thread's stack).
void Assignment(std::int32_t (*arraybase)[kAssignCols]);
// The worker body: Assignment on the record's matrix.
void Assignment2(const longptr* args);

void calc_minimum_costs(std::int32_t (*tableau)[kAssignCols]);
// Marks assignments (1) and crossed-out zeros (2); returns the number of assignments.
int first_assignments(std::int32_t (*tableau)[kAssignCols],
                      std::int16_t (*assignedtableau)[kAssignCols]);
void second_assignments(std::int32_t (*tableau)[kAssignCols],
                        std::int16_t (*assignedtableau)[kAssignCols]);

// The solve Assignment runs, with the marks in the caller's table; returns the number
// of assignment attempts it made (1 when no covering step was needed).
std::uint32_t SolveAssignment(std::int32_t (*tableau)[kAssignCols],
                              std::int16_t (*assignedtableau)[kAssignCols]);

}  // namespace kx
