// Test 3: the floating-point rating. A job generates a 100 x 100 single-precision system,
// factors it by Gaussian elimination with partial pivoting and solves it, eight times in
// a fixed sequence of measurements, and rates itself in KFLOPS from the two repeated
// measurements. A pass runs two jobs (two workers in multi-threaded mode) and passes
// repeat until 8000 ticks of pass time have accumulated; the result is the sum of the
// job ratings over the seconds of pass time. The jobs share only the run's rating sum,
// to which they add indivisibly, and the clock.
#include "main/kernels/flops.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

#include "main/engine/pass_frame.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "platform/tick_clock.h"

namespace kx {

FlopStruct global_flopstruct{};

namespace {

// The current run's tally. The pass times are written only by the thread running the
// passes; the ratings by both jobs of a pass at once.
struct FlopRun {
    std::uint32_t pass_ticks = 0;
    std::int64_t pass_microseconds = 0;
    std::atomic<std::uint64_t> summed_ratings{0};
    std::atomic<unsigned> latest_rating{0};
};
FlopRun current_run;

std::atomic<std::uint32_t> latest_reading_tick{0};

constexpr int kOrder = 100;
constexpr int kRepeats = 100;
constexpr int kJobsPerPass = 2;

// First index of a vector of n elements walked with stride inc (negative strides walk
// the vector from its far end).
int StartIndex(int n, int inc) {
    return inc < 0 ? (1 - n) * inc : 0;
}

// y <- y + M(:, c0 .. c0 + width - 1) * x(c0 .. c0 + width - 1), each row summed in
// column order.
void AddColumns(int n1, float* y, int ldm, const float* x, const float* m, int c0, int width) {
    for (int i = 0; i < n1; ++i) {
        float sum = y[i];
        for (int c = c0; c < c0 + width; ++c) sum += x[c] * m[ldm * c + i];
        y[i] = sum;
    }
}

// matgen, then dgefa and dgesl timed once each: measurement c.
void TimeOneSolve(FlopWorkingSet& w, float* m, int ld, int c) {
    matgen(m, ld, w.n, w.b, &w.norma);
    w.t1 = dtime();
    dgefa(m, ld, w.n, w.ipvt, &w.info);
    w.st[0][c] = dtime() - w.t1;
    w.t1 = dtime();
    dgesl(m, ld, w.n, w.ipvt, w.b, 0);
    w.st[1][c] = dtime() - w.t1;
    w.total = static_cast<float>(w.st[0][c] + w.st[1][c]);
    w.st[2][c] = w.total;
}

// ntimes factorisations of fresh matrices (the matgen time taken out) and ntimes solves,
// each averaged: measurement c, with its rate.
void TimeRepeatedSolve(FlopWorkingSet& w, float* m, int ld, int c) {
    w.ntimes = kRepeats;
    w.tm2 = 0.0;
    w.t1 = dtime();
    for (w.i = 0; w.i < w.ntimes; ++w.i) {
        w.tm = dtime();
        matgen(m, ld, w.n, w.b, &w.norma);
        w.tm2 += dtime() - w.tm;
        dgefa(m, ld, w.n, w.ipvt, &w.info);
    }
    w.st[0][c] = (dtime() - w.t1 - w.tm2) / w.ntimes;
    w.t1 = dtime();
    for (w.i = 0; w.i < w.ntimes; ++w.i) dgesl(m, ld, w.n, w.ipvt, w.b, 0);
    w.st[1][c] = (dtime() - w.t1) / w.ntimes;
    w.total = static_cast<float>(w.st[0][c] + w.st[1][c]);
    w.st[2][c] = w.total;
    w.st[3][c] = MeasurementRate(w.ops, w.st[0][c], w.st[1][c]);
}

// The residual of the first solution, kept in x: || A x - b || against n, ||A||, ||x||
// and the machine epsilon.
void CheckResidual(FlopWorkingSet& w) {
    const int n = w.n;
    for (int i = 0; i < n; ++i) w.x[i] = w.b[i];
    matgen(w.a, w.lda, n, w.b, &w.norma);
    for (int i = 0; i < n; ++i) w.b[i] = -w.b[i];
    dmxpy(n, w.b, n, w.lda, w.x, w.a);
    w.resid = 0.0f;
    w.normx = 0.0f;
    for (int i = 0; i < n; ++i) {
        w.resid = std::fmax(w.resid, std::fabs(w.b[i]));
        w.normx = std::fmax(w.normx, std::fabs(w.x[i]));
    }
    w.eps = epslon(1.0f);
    w.residn = w.resid / (n * w.norma * w.normx * w.eps);
}

}  // namespace

// ---- vector kernels: one plain loop each, stride 1 on every call the solver makes ----

void ddaxpy(int n, float da, const float* dx, int incx, float* dy, int incy) {
    if (n <= 0 || da == 0.0f) return;
    if (incx == 1 && incy == 1) {
        for (int i = 0; i < n; ++i) dy[i] = dy[i] + da * dx[i];
        return;
    }
    int ix = StartIndex(n, incx);
    int iy = StartIndex(n, incy);
    for (int i = 0; i < n; ++i, ix += incx, iy += incy) dy[iy] = dy[iy] + da * dx[ix];
}

float ddot(int n, const float* dx, int incx, const float* dy, int incy) {
    float dtemp = 0.0f;
    if (n <= 0) return dtemp;
    if (incx == 1 && incy == 1) {
        for (int i = 0; i < n; ++i) dtemp = dtemp + dx[i] * dy[i];
        return dtemp;
    }
    int ix = StartIndex(n, incx);
    int iy = StartIndex(n, incy);
    for (int i = 0; i < n; ++i, ix += incx, iy += incy) dtemp = dtemp + dx[ix] * dy[iy];
    return dtemp;
}

void dscal(int n, float da, float* dx, int incx) {
    if (n <= 0 || incx <= 0) return;
    if (incx == 1) {
        for (int i = 0; i < n; ++i) dx[i] = da * dx[i];
        return;
    }
    for (int i = 0, ix = 0; i < n; ++i, ix += incx) dx[ix] = da * dx[ix];
}

int idamax(int n, const float* dx, int incx) {
    if (n < 1 || incx <= 0) return -1;
    if (n == 1) return 0;
    int best = 0;
    float dmax = std::fabs(dx[0]);
    for (int i = 1, ix = incx; i < n; ++i, ix += incx) {
        if (std::fabs(dx[ix]) > dmax) {
            best = i;
            dmax = std::fabs(dx[ix]);
        }
    }
    return best;
}

float epslon(float x) {
    // 4/3 is not exact in binary: the rounding error of (4/3 - 1) * 3 - 1 is one unit
    // in the last place of 1. Each step is stored as a float, so that it is rounded to
    // single precision even where the compiler evaluates in wider registers.
    volatile float a = 4.0f / 3.0f;
    float eps = 0.0f;
    while (eps == 0.0f) {
        volatile float b = a - 1.0f;
        volatile float c = b * 3.0f;
        eps = std::fabs(c - 1.0f);
    }
    return eps * std::fabs(x);
}

void dmxpy(int n1, float* y, int n2, int ldm, const float* x, const float* m) {
    // The leftover single column, pair, group of 4 and group of 8, then 16 at a time.
    int j = n2 % 2;
    if (j >= 1) AddColumns(n1, y, ldm, x, m, 0, 1);
    j = n2 % 4;
    if (j >= 2) AddColumns(n1, y, ldm, x, m, j - 2, 2);
    j = n2 % 8;
    if (j >= 4) AddColumns(n1, y, ldm, x, m, j - 4, 4);
    j = n2 % 16;
    if (j >= 8) AddColumns(n1, y, ldm, x, m, j - 8, 8);
    for (int c = n2 % 16; c + 16 <= n2; c += 16) AddColumns(n1, y, ldm, x, m, c, 16);
}

// ---- the solver ----

void matgen(float* a, int lda, int n, float* b, float* norma) {
    int init = 1325;
    *norma = 0.0f;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            init = 3125 * init % 65536;
            float& element = a[lda * j + i];
            element = (init - 32768.0f) / 16384.0f;
            if (element > *norma) *norma = element;
        }
    }
    for (int i = 0; i < n; ++i) b[i] = 0.0f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) b[i] = b[i] + a[lda * j + i];
}

void dgefa(float* a, int lda, int n, int* ipvt, int* info) {
    *info = 0;
    if (n < 1) return;
    for (int k = 0; k < n - 1; ++k) {
        float* colk = a + lda * k;
        // The pivot: the largest element of column k from the diagonal down.
        const int l = idamax(n - k, colk + k, 1) + k;
        ipvt[k] = l;
        if (colk[l] == 0.0f) {
            *info = k;  // column k is already eliminated; nothing to do
            continue;
        }
        if (l != k) std::swap(colk[l], colk[k]);
        // The multipliers, negated, replace column k below the diagonal.
        dscal(n - k - 1, -1.0f / colk[k], colk + k + 1, 1);
        // Row elimination with column indexing.
        for (int j = k + 1; j < n; ++j) {
            float* colj = a + lda * j;
            const float t = colj[l];
            if (l != k) {
                colj[l] = colj[k];
                colj[k] = t;
            }
            ddaxpy(n - k - 1, t, colk + k + 1, 1, colj + k + 1, 1);
        }
    }
    ipvt[n - 1] = n - 1;
    if (a[lda * (n - 1) + n - 1] == 0.0f) *info = n - 1;
}

void dgesl(const float* a, int lda, int n, const int* ipvt, float* b, int job) {
    if (job == 0) {
        // L y = b, applying the interchanges as they were made.
        for (int k = 0; k < n - 1; ++k) {
            const int l = ipvt[k];
            const float t = b[l];
            if (l != k) {
                b[l] = b[k];
                b[k] = t;
            }
            ddaxpy(n - k - 1, t, a + lda * k + k + 1, 1, b + k + 1, 1);
        }
        // U x = y.
        for (int k = n - 1; k >= 0; --k) {
            b[k] = b[k] / a[lda * k + k];
            ddaxpy(k, -b[k], a + lda * k, 1, b, 1);
        }
        return;
    }
    // trans(U) y = b.
    for (int k = 0; k < n; ++k) {
        const float t = ddot(k, a + lda * k, 1, b, 1);
        b[k] = (b[k] - t) / a[lda * k + k];
    }
    // trans(L) x = y, undoing the interchanges in reverse order.
    for (int k = n - 2; k >= 0; --k) {
        b[k] = b[k] + ddot(n - k - 1, a + lda * k + k + 1, 1, b + k + 1, 1);
        const int l = ipvt[k];
        if (l != k) std::swap(b[l], b[k]);
    }
}

double dtime() {
    // Microseconds: 100 solves take about a millisecond, which whole ticks read as 0 or 1.
    const std::int64_t now = platform::ClockMicroseconds();
    latest_reading_tick.store(platform::TickOf(now), std::memory_order_relaxed);
    return static_cast<double>(now) * 1e-6;
}

// ---- rating ----

float MeasurementRate(float ops, double dgefa_secs, double dgesl_secs) {
    const float total = static_cast<float>(dgefa_secs + dgesl_secs);
    if (total == 0.0f) return 0.0f;
    return ops / (1000.0f * total);
}

float JobRate(float r3, float r7) {
    if (!(r3 >= 0.0f)) r3 = 0.0f;
    if (!(r7 >= 0.0f)) r7 = 0.0f;
    return r7 < r3 ? r7 : r3;
}

int FlopRating(float r3, float r7) {
    const double rounded = static_cast<double>(JobRate(r3, r7)) + 0.5;
    // A rate beyond the int range (only a total time within rounding noise of 0 gives one)
    // is held at the largest rating rather than converted out of range.
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(rounded);
}

double FlopsPerSecond(std::uint64_t summed_ratings, double seconds) {
    if (summed_ratings == kFailedFlopRun || !(seconds > 0.0)) return 0.0;
    return static_cast<double>(summed_ratings) / seconds;
}

// ---- one job, one pass, one run ----

unsigned DoBeginFlops(FlopWorkingSet& w) {
    w.lda = FlopWorkingSet::kLda;
    w.ldaa = FlopWorkingSet::kLdaa;
    w.cray = 0.056f;
    w.n = kOrder;
    const float n = static_cast<float>(w.n);
    w.ops = 2.0f * n * n * n / 3.0f + 2.0f * n * n;

    TimeOneSolve(w, w.a, w.lda, 0);
    CheckResidual(w);
    TimeOneSolve(w, w.a, w.lda, 1);
    TimeOneSolve(w, w.a, w.lda, 2);
    TimeRepeatedSolve(w, w.a, w.lda, 3);
    TimeOneSolve(w, w.aa, w.ldaa, 4);
    TimeOneSolve(w, w.aa, w.ldaa, 5);
    TimeOneSolve(w, w.aa, w.ldaa, 6);
    TimeRepeatedSolve(w, w.aa, w.ldaa, 7);

    const float r3 = static_cast<float>(w.st[3][3]);
    const float r7 = static_cast<float>(w.st[3][7]);
    w.kf = JobRate(r3, r7);
    w.kflops = FlopRating(r3, r7);

    const unsigned rating = static_cast<unsigned>(w.kflops);
    AddFlopRating(rating);
    return rating;
}

FlopRunTally FlopRunSoFar() {
    return {current_run.pass_ticks, current_run.pass_microseconds,
            current_run.summed_ratings.load(), current_run.latest_rating.load()};
}

void ResetFlopRun() {
    current_run.pass_ticks = 0;
    current_run.pass_microseconds = 0;
    current_run.summed_ratings = 0;
    current_run.latest_rating = 0;
}

void AddFlopRating(unsigned rating) {
    current_run.latest_rating.store(rating);
    current_run.summed_ratings.fetch_add(rating);
}

std::uint32_t LatestReadingTick() {
    return latest_reading_tick.load(std::memory_order_relaxed);
}

FlopWorkingSets::FlopWorkingSets(int count) {
    // Work memory starts a little past a page boundary; the sets start on the next one.
    constexpr std::uint32_t kPage = alignof(FlopWorkingSet);
    block_ = WorkBlock(static_cast<std::uint32_t>(sizeof(FlopWorkingSet) * count + kPage));
    if (!block_) return;
    const auto start = reinterpret_cast<std::uintptr_t>(block_.as<char>());
    char* first = block_.as<char>() + ((kPage - start % kPage) % kPage);
    for (int j = 0; j < count; ++j) new (first + sizeof(FlopWorkingSet) * j) FlopWorkingSet;
    sets_ = std::launder(reinterpret_cast<FlopWorkingSet*>(first));
}

unsigned DoBeginFlops() {
    FlopWorkingSets set(1);
    return set ? DoBeginFlops(*set.get()) : 0;
}

std::uint32_t DoFlopPass(FlopWorkingSet* sets, int* next_processor) {
    PassJobs jobs;
    jobs.count = kJobsPerPass;
    jobs.run_in_place = [sets](std::uint32_t j) { DoBeginFlops(sets[j]); };
    jobs.make_worker = [sets](std::uint32_t j) -> WorkerBody {
        FlopWorkingSet* own = &sets[j];
        return [own] { DoBeginFlops(*own); };
    };
    jobs.next_processor = next_processor;
    return RunPass(jobs);
}

std::uint32_t DoFlopPass(int* next_processor) {
    // Taken (and zero-filled, so its pages are in place) before the clock starts.
    FlopWorkingSets sets(kJobsPerPass);
    if (!sets) return kFailedPass;
    return DoFlopPass(sets.get(), next_processor);
}

std::uint64_t RunFlopPasses(std::uint32_t min_clicks, const FlopPassRoutine& pass) {
    ResetFlopRun();
    FlopRun& run = current_run;
    int k = 1;  // the processor cursor runs on from pass to pass
    do {
        std::int64_t microseconds = 0;
        const std::uint32_t elapsed = TimeOnePass([&] { return pass(&k); }, &microseconds);
        if (elapsed == kFailedPass) return kFailedFlopRun;
        run.pass_ticks = AddTicks(run.pass_ticks, elapsed);
        run.pass_microseconds += microseconds;
    } while (run.pass_ticks < min_clicks);
    NoteTimedSeconds(static_cast<double>(run.pass_microseconds) * 1e-6);
    return run.summed_ratings;
}

std::uint64_t DoFlopIteration() {
    // One block for the whole run: every job of every pass finds its arrays in the same
    // place, instead of wherever the heap put a fresh pair of sets for each pass.
    FlopWorkingSets sets(kJobsPerPass);
    if (!sets) {
        AbortTestForMemory();
        return kAbortedFlopRun;
    }
    return RunFlopPasses(kFlopClicks, [&sets](int* k) { return DoFlopPass(sets.get(), k); });
}

unsigned DoFlops() {
    const std::uint64_t summed = DoFlopIteration();
    if (summed == kAbortedFlopRun) return 0;  // "Test Aborted!": the record keeps its rate
    if (FatalShutdownRequested()) return 0;   // the program is going down; keep the record
    global_flopstruct.flops =
        FlopsPerSecond(summed, static_cast<double>(current_run.pass_microseconds) * 1e-6);
    return 0;
}

}  // namespace kx
