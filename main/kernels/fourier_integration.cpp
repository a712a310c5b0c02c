// Test 4: how many jobs of Fourier integrals the machine completes per second. A job
// evaluates the cosine and sine Fourier integrals of cos(2x + 4) over [0, 5] at w = 2*pi
// 125 times with dftint (samples, a zero-padded real FFT, interpolation of the
// transform, cubic endpoint corrections) and 125 times in closed form; nothing is kept.
// Every dftint call takes its three vectors, and each polint call its two, from work
// memory and gives them back, which is part of the measured work. It shares realft
// (fft_routines.h) and the unit-offset vectors (unit_vectors.h) with the other tests.
#include "main/kernels/fourier_integration.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "main/engine/pass_frame.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "main/kernels/fft_routines.h"
#include "main/kernels/unit_vectors.h"

namespace kx {

FourierStruct global_fourierstruct{};

namespace {

// The integrand's coefficients; atomics, since concurrent jobs store them while others
// read them.
std::atomic<float> integrand_frequency{0.0f};
std::atomic<float> integrand_phase{0.0f};

constexpr std::uint32_t kWaitBoundMs = 40000;
constexpr int kIntervals = 64;  // sampling intervals, so 65 samples
constexpr std::uint32_t kTablePoints = 1024;
constexpr int kInterpolationPoints = 6;
constexpr std::int32_t kLastFirstPoint = kTablePoints / 2 - kInterpolationPoints + 1;  // 507
constexpr int kEndpoints = 8;

constexpr auto kRelaxed = std::memory_order_relaxed;
static_assert(std::atomic<float>::is_always_lock_free);

// dftint's transform of the samples, shared by every thread and refilled only when a
// call comes with another interval or integrand. Readers never lock: they copy what
// they need and check that no refill was written meanwhile (the sequence number is odd
// while a refill is being written and changes with every refill); a reader that finds
// the table stale or being rewritten takes the fill mutex, refills if it still has to,
// and copies under the mutex. Several first calls at once therefore fill it once.
struct TransformTable {
    std::mutex fill_mutex;
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<int> init{0};
    std::atomic<float> aold{0.0f};
    std::atomic<float> bold{0.0f};
    std::atomic<Integrand> funcold{nullptr};
    std::atomic<float> delta{0.0f};
    std::atomic<float> data[kTablePoints + 1] = {};
    std::atomic<float> endpts[kEndpoints + 1] = {};
};

TransformTable g_table;

bool TableHolds(const TransformTable& t, Integrand func, float a, float b) {
    return t.init.load(kRelaxed) == 1 && t.aold.load(kRelaxed) == a && t.bold.load(kRelaxed) == b &&
           t.funcold.load(kRelaxed) == func;
}

// Samples func, transforms the samples and writes the table. Called with the fill
// mutex held, so there is one writer at a time.
void FillTable(TransformTable& t, Integrand func, float a, float b) {
    float samples[kTablePoints + 1];
    float ends[kEndpoints + 1];
    const float delta = (b - a) * (1.0f / kIntervals);
    for (int j = 1; j <= kIntervals + 1; ++j) samples[j] = func(a + (j - 1) * delta);
    for (std::uint32_t j = kIntervals + 2; j <= kTablePoints; ++j) samples[j] = 0.0f;
    for (int j = 1; j <= 4; ++j) {
        ends[j] = samples[j];
        ends[j + 4] = samples[kIntervals - 3 + j];
    }
    realft(samples, kTablePoints, 1);
    samples[2] = 0.0f;

    const std::uint32_t sequence = t.sequence.load(kRelaxed);
    t.sequence.store(sequence + 1, kRelaxed);
    std::atomic_thread_fence(std::memory_order_release);
    t.init.store(1, kRelaxed);
    t.aold.store(a, kRelaxed);
    t.bold.store(b, kRelaxed);
    t.funcold.store(func, kRelaxed);
    t.delta.store(delta, kRelaxed);
    for (std::uint32_t j = 1; j <= kTablePoints; ++j) t.data[j].store(samples[j], kRelaxed);
    for (int j = 1; j <= kEndpoints; ++j) t.endpts[j].store(ends[j], kRelaxed);
    t.sequence.store(sequence + 2, std::memory_order_release);
}

// What one dftint call takes from the table.
struct TableCopy {
    float delta;
    float en;
    float endpts[kEndpoints + 1];
};

// Copies the six table points around w into xpol, cpol and spol, and the spacing and
// endpoint samples into `copy`.
void CopyFromTable(const TransformTable& t, float w, float* xpol, float* cpol, float* spol,
                   TableCopy& copy) {
    copy.delta = t.delta.load(kRelaxed);
    copy.en = TableAbscissa(w, copy.delta);
    std::int32_t nn = FirstTablePoint(copy.en);
    for (int j = 1; j <= kInterpolationPoints; ++j) {
        cpol[j] = t.data[2 * nn - 1].load(kRelaxed);
        spol[j] = t.data[2 * nn].load(kRelaxed);
        xpol[j] = static_cast<float>(nn);
        ++nn;
    }
    for (int j = 1; j <= kEndpoints; ++j) copy.endpts[j] = t.endpts[j].load(kRelaxed);
}

// The lock-free read: true when the table held func's transform over [a, b] for the
// whole copy.
bool TryCopyFromTable(const TransformTable& t, Integrand func, float a, float b, float w,
                      float* xpol, float* cpol, float* spol, TableCopy& copy) {
    const std::uint32_t before = t.sequence.load(std::memory_order_acquire);
    if ((before & 1u) != 0 || !TableHolds(t, func, a, b)) return false;
    CopyFromTable(t, w, xpol, cpol, spol, copy);
    std::atomic_thread_fence(std::memory_order_acquire);
    return t.sequence.load(kRelaxed) == before;
}

inline void Keep(volatile float& sink, float value) {
    sink = value;
}

}  // namespace

float TableAbscissa(float w, float delta) {
    return static_cast<float>(w * delta * static_cast<float>(kTablePoints) * 0.15915494327375637 +
                              1.0);
}

std::int32_t FirstTablePoint(float en) {
    const float first = en - kInterpolationPoints / 2 + 1.0f;
    if (!(first >= 1.0f)) return 1;  // also for a NaN abscissa
    if (first >= static_cast<float>(kLastFirstPoint)) return kLastFirstPoint;
    return static_cast<std::int32_t>(first);
}

IntegrandCoefficients CurrentIntegrandCoefficients() {
    return {integrand_frequency.load(kRelaxed), integrand_phase.load(kRelaxed)};
}

void SetIntegrandCoefficients(IntegrandCoefficients coefficients) {
    integrand_frequency.store(coefficients.frequency, kRelaxed);
    integrand_phase.store(coefficients.phase, kRelaxed);
}

float coscxd(float x) {
    return static_cast<float>(std::cos(static_cast<double>(integrand_frequency.load(kRelaxed) * x +
                                                           integrand_phase.load(kRelaxed))));
}

void getans(float w, float a, float b, float* cans, float* sans) {
    const double c = integrand_frequency.load(kRelaxed);
    const double d = integrand_phase.load(kRelaxed);
    const double wmc = w - c;
    const double wpc = w + c;
    auto cos_antiderivative = [&](double x) {
        return std::sin(wmc * x - d) / (2.0 * wmc) + std::sin(wpc * x + d) / (2.0 * wpc);
    };
    auto sin_antiderivative = [&](double x) {
        return -std::cos(wmc * x - d) / (2.0 * wmc) - std::cos(wpc * x + d) / (2.0 * wpc);
    };
    *cans = static_cast<float>(cos_antiderivative(b) - cos_antiderivative(a));
    *sans = static_cast<float>(sin_antiderivative(b) - sin_antiderivative(a));
}

void polint(const float* xa, const float* ya, int n, float x, float* y, float* dy) {
    if (n < 1) return;
    UnitVector c(1, n);
    if (!c) return;
    UnitVector d(1, n);
    if (!d) return;

    int ns = 1;
    float dif = std::fabs(x - xa[1]);
    for (int i = 1; i <= n; ++i) {
        const float dift = std::fabs(x - xa[i]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        c[i] = ya[i];
        d[i] = ya[i];
    }
    *y = ya[ns--];
    *dy = 0.0f;
    for (int m = 1; m < n; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            const float ho = xa[i] - x;
            const float hp = xa[i + m] - x;
            const float w = c[i + 1] - d[i];
            float den = ho - hp;
            if (den == 0.0f) return;  // two equal abscissae: keep what was accumulated
            den = w / den;
            d[i] = hp * den;
            c[i] = ho * den;
        }
        *dy = 2 * ns < n - m ? c[ns + 1] : d[ns--];
        *y += *dy;
    }
}

void dftcor(float w, float delta, float a, float b, const float* endpts, float* corre, float* corim,
            float* corfac) {
    const double theta = static_cast<double>(w) * static_cast<double>(delta);
    if (a >= b || theta < 0.0 || theta > 3.01416) return;

    // The weights of the cubic endpoint scheme: corfac multiplies the plain sum of the
    // samples, a_j = ajr + i*aji weighs the j-th sample from the left end (and its
    // conjugate the j-th from the right end).
    double factor, a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i;
    const double t2 = theta * theta;
    const double t4 = t2 * t2;
    if (std::fabs(theta) < 5.0e-2) {
        // Power series: the closed forms lose their digits to cancellation near 0.
        const double t6 = t4 * t2;
        const double t8 = t4 * t4;
        factor = 1.0 - (11.0 / 720.0) * t4 + (23.0 / 15120.0) * t6 - (139.0 / 1814400.0) * t8;
        a0r = -2.0 / 3.0 + t2 / 45.0 + (103.0 / 15120.0) * t4 - (169.0 / 226800.0) * t6 +
              (761.0 / 19958400.0) * t8;
        a1r = 7.0 / 24.0 - (7.0 / 180.0) * t2 + (5.0 / 3456.0) * t4 - (7.0 / 259200.0) * t6 +
              (7.0 / 22809600.0) * t8;
        a2r = -1.0 / 6.0 + t2 / 45.0 - (5.0 / 6048.0) * t4 + t6 / 64800.0 - t8 / 5702400.0;
        a3r = 1.0 / 24.0 - t2 / 180.0 + (5.0 / 24192.0) * t4 - t6 / 259200.0 + t8 / 22809600.0;
        a0i = theta * (2.0 / 45.0 + (2.0 / 105.0) * t2 - (8.0 / 2835.0) * t4 +
                       (86.0 / 467775.0) * t6 - (4.0 / 552825.0) * t8);
        a1i = theta * (7.0 / 72.0 - t2 / 168.0 + (11.0 / 72576.0) * t4 - (13.0 / 5987520.0) * t6 +
                       (5.0 / 249080832.0) * t8);
        a2i = theta * (-7.0 / 90.0 + t2 / 210.0 - (11.0 / 90720.0) * t4 + (13.0 / 7484400.0) * t6 -
                       t8 / 62270208.0);
        a3i = theta * (7.0 / 360.0 - t2 / 840.0 + (11.0 / 362880.0) * t4 -
                       (13.0 / 29937600.0) * t6 + t8 / 249080832.0);
    } else {
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        const double cth = c * c - s * s;  // cos 2theta
        const double sth = 2.0 * s * c;    // sin 2theta
        const double p = 6.0 + t2;
        factor = p / (3.0 * t4) * (3.0 - 4.0 * c + cth);
        a0r = (-42.0 + 5.0 * t2 + p * (8.0 * c - cth)) / (6.0 * t4);
        a0i = (-12.0 * theta + 6.0 * t2 * theta + p * sth) / (6.0 * t4);
        a1r = (14.0 * (3.0 - t2) - 7.0 * p * c) / (6.0 * t4);
        a1i = (30.0 * theta - 5.0 * p * s) / (6.0 * t4);
        a2r = (-4.0 * (3.0 - t2) + 2.0 * p * c) / (3.0 * t4);
        a2i = (-12.0 * theta + 2.0 * p * s) / (3.0 * t4);
        a3r = (2.0 * (3.0 - t2) - p * c) / (6.0 * t4);
        a3i = (6.0 * theta - p * s) / (6.0 * t4);
    }

    const double cl = a0r * endpts[1] + a1r * endpts[2] + a2r * endpts[3] + a3r * endpts[4];
    const double sl = a0i * endpts[1] + a1i * endpts[2] + a2i * endpts[3] + a3i * endpts[4];
    const double cr = a0r * endpts[8] + a1r * endpts[7] + a2r * endpts[6] + a3r * endpts[5];
    const double sr = -a0i * endpts[8] - a1i * endpts[7] - a2i * endpts[6] - a3i * endpts[5];
    const double arg = static_cast<double>(w) * static_cast<double>(b - a);
    const double c = std::cos(arg);
    const double s = std::sin(arg);
    *corre = static_cast<float>(cl + c * cr - s * sr);
    *corim = static_cast<float>(sl + s * cr + c * sr);
    *corfac = static_cast<float>(factor);
}

void dftint(Integrand func, float a, float b, float w, float* cosint, float* sinint) {
    TransformTable& t = g_table;
    if (!TableHolds(t, func, a, b)) {
        std::lock_guard lock(t.fill_mutex);
        if (!TableHolds(t, func, a, b)) FillTable(t, func, a, b);
    }

    UnitVector xpol(1, kInterpolationPoints);
    if (!xpol) return;
    UnitVector cpol(1, kInterpolationPoints);
    if (!cpol) return;
    UnitVector spol(1, kInterpolationPoints);
    if (!spol) return;

    TableCopy copy;
    if (!TryCopyFromTable(t, func, a, b, w, xpol.get(), cpol.get(), spol.get(), copy)) {
        std::lock_guard lock(t.fill_mutex);
        if (!TableHolds(t, func, a, b)) FillTable(t, func, a, b);
        CopyFromTable(t, w, xpol.get(), cpol.get(), spol.get(), copy);
    }

    float cdft = 0.0f, cerr = 0.0f, sdft = 0.0f, serr = 0.0f;
    // A polint that cannot have its vectors has taken the fatal memory path.
    polint(xpol.get(), cpol.get(), kInterpolationPoints, copy.en, &cdft, &cerr);
    if (FatalShutdownRequested()) return;
    polint(xpol.get(), spol.get(), kInterpolationPoints, copy.en, &sdft, &serr);
    if (FatalShutdownRequested()) return;

    // Without a correction (dftcor refuses w*delta outside its range) the plain
    // interpolated sum stands.
    float corre = 0.0f, corim = 0.0f, corfac = 1.0f;
    dftcor(w, copy.delta, a, b, copy.endpts, &corre, &corim, &corfac);
    cdft = corfac * cdft + corre;
    sdft = corfac * sdft + corim;

    const float c = copy.delta * static_cast<float>(std::cos(static_cast<double>(w * a)));
    const float s = copy.delta * static_cast<float>(std::sin(static_cast<double>(w * a)));
    *cosint = c * cdft - s * sdft;
    *sinint = s * cdft + c * sdft;
}

std::int32_t DoFourierIntegral() {
    SetIntegrandCoefficients({2.0f, 4.0f});
    const float a = 0.0f;
    const float b = 5.0f;
    const float w = 6.2831855f;  // 2*pi in single precision
    volatile float kept = 0.0f;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            for (int k = 0; k < 5; ++k) {
                // A job that would run on after the fatal memory path stops at once.
                if (FatalShutdownRequested()) return 0;
                float cosint = 0.0f, sinint = 0.0f, cans = 0.0f, sans = 0.0f;
                dftint(coscxd, a, b, w, &cosint, &sinint);
                getans(w, a, b, &cans, &sans);
                Keep(kept, cosint);
                Keep(kept, sinint);
                Keep(kept, cans);
                Keep(kept, sans);
            }
        }
    }
    return 0;
}

std::uint32_t DoFPUTransIteration(std::uint32_t arraysize) {
    PassJobs jobs;
    jobs.count = arraysize;
    jobs.run_in_place = [](std::uint32_t) { DoFourierIntegral(); };
    jobs.make_worker = [](std::uint32_t) -> WorkerBody { return [] { DoFourierIntegral(); }; };
    jobs.wait_bound_ms = kWaitBoundMs;
    return RunPass(jobs);
}

unsigned DoFourier() {
    FourierStruct& s = global_fourierstruct;
    const std::uint32_t jobs = s.arraysize;
    TimedRun run = RunTimedPasses(
        s.request_secs, [jobs] { return DoFPUTransIteration(jobs); }, static_cast<double>(jobs));
    if (FatalShutdownRequested()) return 0;
    s.fflops = run.iterations / run.seconds();
    return 0;
}

}  // namespace kx
