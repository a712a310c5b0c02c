// Test 4, the numerical integration: the two Fourier integrals of cos(frequency * x + phase) over
// [0, 5] by an FFT-based method and by their closed forms, 125 times per job; the rate
// is jobs completed per second.
#pragma once

#include <cstdint>

#include "main/engine/test_records.h"

namespace kx {

// The test's settings, calibration and result, which the test table names.
struct FourierStruct {
    std::uint32_t request_secs;
    std::uint32_t arraysize;
    double fflops;
};

extern FourierStruct global_fourierstruct;

// The integrand cos(frequency * x + phase)'s coefficients. Every job sets them (to 2 and
// 4) before it integrates; concurrent jobs store the same values.
struct IntegrandCoefficients {
    float frequency;
    float phase;
};
IntegrandCoefficients CurrentIntegrandCoefficients();
void SetIntegrandCoefficients(IntegrandCoefficients coefficients);

using Integrand = float (*)(float);

unsigned DoFourier();
// One pass of `arraysize` jobs; elapsed ticks, or all bits set when a worker failed to
// start.
std::uint32_t DoFPUTransIteration(std::uint32_t arraysize);
// The job (and the worker body): 125 evaluations of dftint and getans.
std::int32_t DoFourierIntegral();

// Approximates the integrals of func(x) * cos(w*x) and func(x) * sin(w*x) over [a, b]
// from 65 samples: a zero-padded 1024-point real FFT (cached for the interval and
// integrand), interpolated at the frequency w, with endpoint corrections for cubic
// interpolation of the samples. Leaves the outputs unchanged when a work vector
// cannot be had (the fatal memory path).
void dftint(Integrand func, float a, float b, float w, float* cosint, float* sinint);
// The endpoint corrections for dftint: the correction factor of the interior samples
// and the real and imaginary corrections from the first four and the last four samples
// endpts[1..8]. Returns without setting anything when a >= b or w*delta is outside
// [0, 3.01416].
void dftcor(float w, float delta, float a, float b, const float* endpts, float* corre, float* corim,
            float* corfac);
// Neville's polynomial interpolation through xa[1..n], ya[1..n] at x: the value into *y
// and the last correction added, as an error estimate, into *dy.
void polint(const float* xa, const float* ya, int n, float x, float* y, float* dy);
// The integrand cos(frequency * x + phase).
float coscxd(float x);
// The closed-form values of the two integrals of cos(frequency * x + phase) over [a, b].
void getans(float w, float a, float b, float* cans, float* sans);

// Steps of dftint, shared with the tests.

// The table abscissa (1-based) of the frequency w for sample spacing delta.
float TableAbscissa(float w, float delta);
// The first of the six table points interpolated around abscissa en, within 1..507.
std::int32_t FirstTablePoint(float en);

}  // namespace kx
