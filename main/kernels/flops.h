// Test 3, the flops test: dense 100 x 100 single-precision linear systems factored by
// Gaussian elimination with partial pivoting and solved, with rolled vector kernels.
#pragma once

#include <cstdint>
#include <functional>

#include "main/engine/support.h"
#include "main/engine/test_records.h"

namespace kx {

// The test's settings, calibration and result, which the test table names.
struct FlopStruct {
    std::uint32_t request_secs;
    double flops;
};

extern FlopStruct global_flopstruct;

// Pass time a run of the test accumulates before it ends, in ticks.
constexpr std::uint32_t kFlopClicks = 8000;

// The result of a run whose worker could not be created: all bits set.
constexpr std::uint64_t kFailedFlopRun = ~std::uint64_t{0};
// The result of a run that could not have its working sets ("Test Aborted!").
constexpr std::uint64_t kAbortedFlopRun = kFailedFlopRun - 1;

// What the current run has added up so far: the ticks and microseconds of its passes,
// the sum of its jobs' ratings and the latest job's rating. The sum is 64 bits wide: a
// fast machine's ratings over 8 s of passes pass 2^32.
struct FlopRunTally {
    std::uint32_t pass_ticks = 0;
    std::int64_t pass_microseconds = 0;
    std::uint64_t summed_ratings = 0;
    unsigned latest_rating = 0;
};
// The current run's tally as it stands. The ratings may be read while jobs run; the
// pass times only once the passes have ended.
FlopRunTally FlopRunSoFar();
// Starts the tally from nothing, as every run does.
void ResetFlopRun();
// A job's rating added to the run's sum and kept as the latest; the two jobs of a pass
// add theirs at the same time.
void AddFlopRating(unsigned rating);
// The tick of the latest dtime reading, by any job.
std::uint32_t LatestReadingTick();

// Everything one solver run works on. Each job has its own, so that the two concurrent
// jobs of a pass share no matrices, vectors, pivots, counters or timings. A set starts on
// a page boundary, so its arrays always lie at the same offsets within their pages.
struct alignas(4096) FlopWorkingSet {
    static constexpr int kLda = 201;
    static constexpr int kLdaa = 200;
    static constexpr int kColumns = 200;

    float a[kColumns * kLda];    // leading dimension lda = 201
    float aa[kColumns * kLdaa];  // leading dimension ldaa = 200
    float b[kColumns];           // right-hand side, then solution
    float x[kColumns];           // copy of the first solution, for the residual
    int ipvt[kColumns];
    int n, lda, ldaa, ntimes, info, i, kflops;
    // Per measurement c = 0..7: st[0][c] dgefa seconds, st[1][c] dgesl seconds,
    // st[2][c] their total, st[3][c] the rate in KFLOPS (measurements 3 and 7 only).
    double st[4][8];
    float cray, ops, total, norma, normx, resid, residn, eps, kf;
    double t1, tm, tm2;
};

// The working sets of a run's jobs, back to back from a page boundary of one block of work
// memory: every set's arrays sit at the same offsets within their pages whatever the heap
// held before, and a run keeps the one block for all its passes.
class FlopWorkingSets {
  public:
    explicit FlopWorkingSets(int count);
    explicit operator bool() const { return sets_ != nullptr; }
    // The first of the sets; null when the block could not be had.
    FlopWorkingSet* get() const { return sets_; }

  private:
    WorkBlock block_;
    FlopWorkingSet* sets_ = nullptr;
};

unsigned DoFlops();
// The run: passes until kFlopClicks ticks have accumulated, all on one pair of working
// sets. Returns the run's summed ratings, kFailedFlopRun when a worker could not be created (or
// the program is shutting down), or kAbortedFlopRun when the sets could not be had.
std::uint64_t DoFlopIteration();
// One job on a working set of its own (0 when none can be had); returns its rating in KFLOPS.
unsigned DoBeginFlops();
unsigned DoBeginFlops(FlopWorkingSet& w);

// The loop of DoFlopIteration with its tick target and its pass as parameters, so that
// the loop can be exercised on its own. It starts the run's tally from nothing. The pass receives
// the processor cursor, which is set to 1 once and carried from pass to pass.
using FlopPassRoutine = std::function<std::uint32_t(int* next_processor)>;
std::uint64_t RunFlopPasses(std::uint32_t min_clicks, const FlopPassRoutine& pass);
// One pass of the test: two jobs, on the calling thread or on two workers pinned from
// *next_processor on. The working sets are taken before the clock starts (kFailedPass
// when they cannot be had).
std::uint32_t DoFlopPass(int* next_processor);
// The same on two given working sets (sets[0] and sets[1]).
std::uint32_t DoFlopPass(FlopWorkingSet* sets, int* next_processor);

// The rate of one measurement in KFLOPS: ops / (1000 * total), with total the sum of
// the two times as a float. A total of 0 (a solve faster than the clock) gives 0.
float MeasurementRate(float ops, double dgefa_secs, double dgesl_secs);
// The rate a job is rated by (kf), from the rates of measurements 3 and 7: a rate that
// is not >= 0 counts as 0, and the smaller one is taken (r3 on ties).
float JobRate(float r3, float r7);
// The job's rating: JobRate rounded half up to a whole number of KFLOPS.
int FlopRating(float r3, float r7);
// The test's result: the summed ratings over the seconds of pass time; 0 for a run
// that failed (kFailedFlopRun) or that has no pass time.
double FlopsPerSecond(std::uint64_t summed_ratings, double seconds);

// The solver. Matrices are column by column: element (i, j) is at ld * j + i.
void matgen(float* a, int lda, int n, float* b, float* norma);
void dgefa(float* a, int lda, int n, int* ipvt, int* info);
// job 0 solves A x = b, any other job trans(A) x = b; b holds the solution afterwards.
void dgesl(const float* a, int lda, int n, const int* ipvt, float* b, int job);
// dy <- dy + da * dx
void ddaxpy(int n, float da, const float* dx, int incx, float* dy, int incy);
float ddot(int n, const float* dx, int incx, const float* dy, int incy);
// dx <- da * dx
void dscal(int n, float da, float* dx, int incx);
// 0-based index of the first element of largest absolute value; -1 when n < 1.
int idamax(int n, const float* dx, int incx);
// The machine epsilon of float times |x|.
float epslon(float x);
// y <- y + M * x for the n1 x n2 matrix M with leading dimension ldm.
void dmxpy(int n1, float* y, int n2, int ldm, const float* x, const float* m);
// Seconds of the process clock to the microsecond; keeps the tick of the same reading
// (LatestReadingTick).
double dtime();

}  // namespace kx
