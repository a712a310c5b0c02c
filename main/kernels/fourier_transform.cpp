// Test 5: how many chains of small Fourier transforms the machine completes per second.
// A job transforms synthetic signals with four1 (32 complex points), twofft (two real
// waves of 32 samples) and realft (a sweep of 32 real samples over 100 periods); nothing
// is kept. Every vector is taken from work memory and given back within its exercise,
// which is part of the measured work. The FFT routines are shared with the integration
// and matrix tests (fft_routines.h).
#include "main/kernels/fourier_transform.h"

#include <cmath>

#include "main/engine/pass_frame.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "main/kernels/fft_routines.h"
#include "main/kernels/unit_vectors.h"

namespace kx {

FFTstruct global_fftstruct{};
namespace {

constexpr int kJobsPerPass = 4;
constexpr std::uint32_t kWaitBoundMs = 40000;
constexpr std::uint32_t kPoints = 32;

// Keeps a computed value that nothing else reads from being optimised away, so the
// exercises do all the work they describe.
inline void Discard(volatile double& sink, double value) {
    sink = value;
}

// The complex exercise: Lorentzian and Gaussian-weighted signals of 32 points through
// four1. False when a vector could not be had.
bool ComplexExercise() {
    UnitVector data(1, 2 * kPoints);
    if (!data) return false;
    UnitVector dcmp(1, 2 * kPoints);
    if (!dcmp) return false;

    // x = (k - 17) / 16 over the 32 points.
    auto x_of = [](std::uint32_t k) {
        return static_cast<float>(2 * static_cast<int>(k) - 34) * 0.03125f;
    };

    for (std::uint32_t k = 1; k <= kPoints; ++k) {
        const float x = x_of(k);
        data[2 * k - 1] = 1.0f / (1.0f + x * x);
        data[2 * k] = 0.0f;
    }
    four1(data.get(), kPoints, 1);

    for (std::uint32_t k = 1; k <= kPoints; ++k) {
        const float x = x_of(k);
        data[2 * k - 1] = 0.0f;
        data[2 * k] = 1.0f / (1.0f + x * x);
    }
    four1(data.get(), kPoints, 1);

    for (std::uint32_t k = 1; k <= kPoints; ++k) {
        const float x = x_of(k);
        data[2 * k - 1] = 0.0f;
        data[2 * k] = x / (1.0f + x * x);
    }
    data[2] = 0.0f;
    four1(data.get(), kPoints, 1);

    for (std::uint32_t k = 1; k <= kPoints; ++k) {
        const float offset = static_cast<float>(static_cast<int>(k) - 17);
        const float y = offset / 32.0f;
        const float y2 = y * y;
        data[2 * k - 1] = dcmp[2 * k - 1] = 1.0f / (1.0f + y2);
        data[2 * k] = dcmp[2 * k] =
            (offset / 64.0f) * static_cast<float>(std::exp(static_cast<double>(-y2)));
    }
    four1(data.get(), kPoints, 1);
    four1(data.get(), kPoints, -1);
    return true;
}

// The two-signals exercise: square waves through twofft, each spectrum back through
// four1. False when a vector could not be had.
bool TwoRealExercise() {
    UnitVector data1(1, kPoints);
    if (!data1) return false;
    UnitVector data2(1, kPoints);
    if (!data2) return false;
    UnitVector fft1(1, 2 * kPoints);
    if (!fft1) return false;
    UnitVector fft2(1, 2 * kPoints);
    if (!fft2) return false;

    LoadSquareWaves(data1.get(), data2.get(), kPoints);
    twofft(data1.get(), data2.get(), fft1.get(), fft2.get(), kPoints);
    four1(fft1.get(), kPoints, -1);
    four1(fft2.get(), kPoints, -1);
    return true;
}

}  // namespace

void LoadSweepSamples(float* data, double per) {
    for (std::uint32_t i = 1; i <= kPoints; ++i)
        data[i] = static_cast<float>(std::cos(6.2831852 * (i - 1) / per));
}

void LoadSquareWaves(float* data1, float* data2, std::uint32_t n) {
    for (std::uint32_t j = 1; j <= n; ++j) {
        const double angle = 2 * 3.1415926 * j * 0.125;
        data1[j] = static_cast<float>(std::floor(std::cos(angle) + 0.5));
        data2[j] = static_cast<float>(std::floor(std::sin(angle) + 0.5));
    }
}

int DoFourierTransform1() {
    // A job that would run on after the fatal memory path stops at once.
    if (FatalShutdownRequested()) return 0;
    if (!ComplexExercise()) return 0;
    return DoFourierTransform2();
}

int DoFourierTransform2() {
    if (!TwoRealExercise()) return 0;
    return DoFourierTransform3();
}

int DoFourierTransform3() {
    UnitVector data(1, kPoints);
    if (!data) return 0;
    UnitVector size(1, kPoints / 2 + 1);
    if (!size) return 0;
    volatile double plot = 0.0;

    ForEachSweepPeriod([&](double per) {
        LoadSweepSamples(data.get(), per);
        realft(data.get(), kPoints, 1);

        // Magnitude spectrum, scaled to plot lengths of at most 50.
        for (std::uint32_t i = 2; i <= kPoints / 2; ++i)
            size[i] = static_cast<float>(std::sqrt(static_cast<double>(
                data[2 * i - 1] * data[2 * i - 1] + data[2 * i] * data[2 * i])));
        size[1] = std::fabs(data[1]);
        size[kPoints / 2 + 1] = std::fabs(data[2]);
        float big = -1.0e10f;
        for (std::uint32_t i = 1; i <= kPoints / 2 + 1; ++i)
            if (size[i] > big) big = size[i];
        float s = 50.0f / big;
        for (std::uint32_t i = 1; i <= kPoints / 2; ++i) Discard(plot, s * size[i] + 0.5 + 0.001);

        realft(data.get(), kPoints, -1);

        // The recovered samples, scaled to plot lengths of at most 50.
        float small = 1.0e10f;
        big = -1.0e10f;
        for (std::uint32_t i = 1; i <= kPoints; ++i) {
            if (data[i] < small) small = data[i];
            if (data[i] > big) big = data[i];
        }
        s = 50.0f / (big - small);
        for (std::uint32_t i = 1; i <= kPoints; ++i)
            Discard(plot, (data[i] - small) * s + 0.5 + 0.001);
    });
    return 0;
}

std::uint32_t DoFourierTransformIteration(int nloops) {
    PassJobs jobs;
    jobs.count = nloops > 0 ? static_cast<std::uint32_t>(nloops) : 0;
    jobs.run_in_place = [](std::uint32_t) { DoFourierTransform1(); };
    jobs.make_worker = [](std::uint32_t) -> WorkerBody { return [] { DoFourierTransform1(); }; };
    jobs.wait_bound_ms = kWaitBoundMs;
    return RunPass(jobs);
}

unsigned DoFourierTransform() {
    FFTstruct& s = global_fftstruct;
    TimedRun run = RunTimedPasses(
        s.request_secs, [] { return DoFourierTransformIteration(kJobsPerPass); }, kJobsPerPass);
    if (FatalShutdownRequested()) return 0;
    s.fflops = run.iterations / run.seconds();
    return 0;
}

}  // namespace kx
