// Radix-2 fast Fourier transforms on unit-offset float vectors (see unit_vectors.h),
// shared by the transform, integration and matrix tests.
//
// A complex sequence of N points is stored interleaved in 2N floats from index 1:
// element 2k - 1 is the real part and 2k the imaginary part of point k. Samples are
// single precision; the twiddle factors and their recurrences are double precision.
// No routine scales its result by 1/N.
#pragma once

#include <cstdint>

namespace kx {

// In-place complex FFT of nn points (nn a power of two) in data[1..2*nn]:
// H(n) = sum over k of h(k) * exp(isign * 2*pi*i * k*n / nn), isign = +1 or -1.
void four1(float* data, std::uint32_t nn, int isign);

// The transforms of two real sequences data1[1..n] and data2[1..n] (n a power of two)
// with one complex FFT of n points; the full complex spectra go to fft1[1..2n] and
// fft2[1..2n], laid out as four1 would give them (sign +1).
void twofft(const float* data1, const float* data2, float* fft1, float* fft2, std::uint32_t n);

// In-place FFT of n real values data[1..n] (n a power of two, at least 2).
// Forward (isign = +1): the positive-frequency half of the sign +1 transform as n/2
// complex points, with the real values of frequency 0 and of frequency n/2 packed
// into data[1] and data[2]. Any other isign inverts that, returning the samples
// multiplied by n/2.
void realft(float* data, std::uint32_t n, int isign);

}  // namespace kx
