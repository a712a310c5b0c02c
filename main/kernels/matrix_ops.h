// Test 10, the matrix operations: eigenvalues of one process-wide 5 x 5 single-precision
// matrix by balancing, reduction to upper Hessenberg form and the shifted QR algorithm.
#pragma once

#include <array>
#include <cstdint>

#include "main/engine/test_records.h"

namespace kx {

// The test's settings, calibration and result, which the test table names.
struct MatrixOpsStruct {
    std::uint32_t request_secs;
    std::uint32_t numarrays;
    double iterspersec;
    int adjust;
};

extern MatrixOpsStruct global_matrixopsstruct;

// The order of the matrix the jobs transform.
constexpr int kJobMatrixOrder = 5;
using JobMatrix = std::array<std::array<float, kJobMatrixOrder>, kJobMatrixOrder>;

// The matrix every job transforms in place, row-major. It holds its starting values when
// the program starts and is never restored, so each job continues from the matrix the
// previous one left. Read and set it only between passes.
JobMatrix CurrentJobMatrix();
void SetJobMatrix(const JobMatrix& matrix);
// Whether a pass is running: its mutex, which serialises the pass's jobs on the
// matrix, exists only for the pass (a job run outside a pass takes no lock).
bool JobMutexPublished();

// Test entry: passes of ten jobs until request_secs of pass time, 15 counted per pass;
// leaves the rate in global_matrixopsstruct.iterspersec. Returns 0.
unsigned DoMatrixOps();
// One pass of `loops` jobs; the elapsed ticks, or kFailedPass when the pass could not
// run (its bookkeeping or a worker could not be had).
std::uint32_t DoMatrixOpsIteration(int loops);
// One job: the eigenvalues of the job matrix under the pass's mutex. Also the body of every worker
// thread.
void DoEigenRoutine();

// A unit-offset row view of the row-major matrix a with columns ncl..nch: b[i][j],
// i = nrl..nrh, addresses a's row i - nrl, column j - ncl, without a copy. The
// nrh - nrl + 2 row pointers come from AllocateMemory; when they cannot be had, the box
// "Allocation Error!" / "Fatal Memory Exception", a fatal shutdown request, and null.
float** convert_matrix(float* a, std::int32_t nrl, std::int32_t nrh, std::int32_t ncl,
                       std::int32_t nch);
// Gives a row view back through FreeMemory (null is ignored).
void free_convert_matrix(float** b, std::int32_t nrl, std::int32_t nrh, std::int32_t ncl,
                         std::int32_t nch);

// In place on a unit-offset n x n matrix:
// balanc scales rows and columns by powers of two so that their norms come close;
void balanc(float** a, int n);
// elmhes reduces it to upper Hessenberg form by stabilised elimination, leaving the
// multipliers below the subdiagonal;
void elmhes(float** a, int n);
// hqr finds the eigenvalues of the upper Hessenberg part: real parts in wr[1..n],
// imaginary parts in wi[1..n]. After 30 iterations without a root it returns at once,
// leaving the entries of the roots not yet found unset.
void hqr(float** a, int n, float* wr, float* wi);

}  // namespace kx
