// Test 5, the Fourier transforms: a fixed chain of small FFT exercises per job, four
// jobs per pass; the rate is jobs completed per second.
#pragma once

#include <cstdint>

#include "main/engine/test_records.h"

namespace kx {

// The test's settings, calibration and result, which the test table names.
struct FFTstruct {
    std::uint32_t request_secs;
    double fflops;
};

extern FFTstruct global_fftstruct;

unsigned DoFourierTransform();
// One pass of nloops jobs; elapsed ticks, or all bits set when a worker failed to start.
std::uint32_t DoFourierTransformIteration(int nloops);
// The job (and the worker body): the complex exercise, then DoFourierTransform2.
int DoFourierTransform1();
// Two real waves through twofft and back, then DoFourierTransform3.
int DoFourierTransform2();
// The real-FFT sweep over 100 periods.
int DoFourierTransform3();

// The exercises' inputs, shared with the tests.

// The sweep's periods 100, 99, ..., 1 (a double lowered by 1 while it is above 0).
template <typename Step>
void ForEachSweepPeriod(Step step) {
    for (double per = 100.0; per > 0.0; per -= 1.0) step(per);
}
// data[1..32] = cos(6.2831852 * (i - 1) / per).
void LoadSweepSamples(float* data, double per);
// data1[1..n] and data2[1..n]: cosine and sine waves of period 8 rounded to -1, 0, 1.
void LoadSquareWaves(float* data1, float* data2, std::uint32_t n);

}  // namespace kx
