/*
 * Tests the single-precision transforms four1, twofft and realft, which work on arrays counted
 * from index 1. Signal makes repeatable input, and DirectDft gives the reference by summing in
 * long double. four1 and the forward realft are compared with that sum, twofft with four1, and the
 * inverses by a round trip that returns the input scaled up. The last test runs all three routines
 * on several threads and expects the results of a lone run.
 */
#include "main/kernels/fft_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using Complex = std::complex<long double>;
constexpr long double kTwoPi = 6.283185307179586476925286766559L;

// A unit-offset view: index 0 is unused, so v.data() can be handed to the routines.
using Unit = std::vector<float>;

// Deterministic test signals in [-1, 1].
Unit Signal(std::uint32_t length, std::uint32_t seed) {
    Unit v(length + 1, 0.0f);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (std::uint32_t i = 1; i <= length; ++i) {
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, so the cast to int cannot go negative. The remainder is 0 to
        // 2000, and a remainder of 2000 gives (2000 - 1000) / 1000 = 1.0.
        v[i] = static_cast<float>(static_cast<int>(state >> 8) % 2001 - 1000) / 1000.0f;
    }
    return v;
}

// The transform four1 computes, directly: H(n) = sum h(k) exp(isign * 2*pi*i * k*n / N).
std::vector<Complex> DirectDft(const std::vector<Complex>& h, int isign) {
    const std::size_t count = h.size();
    std::vector<Complex> out(count);
    for (std::size_t n = 0; n < count; ++n) {
        Complex sum = 0;
        for (std::size_t k = 0; k < count; ++k) {
            // Taking k * n modulo count keeps the angle within one turn, where its rounding error
            // stays small. With count 8, k 3 and n 5, 15 becomes 7, or seven eighths of a turn.
            const long double angle =
                isign * kTwoPi * static_cast<long double>((k * n) % count) / count;
            sum += h[k] * Complex(std::cos(angle), std::sin(angle));
        }
        out[n] = sum;
    }
    return out;
}

// Point k has its real part at 2k+1 and its imaginary part at 2k+2, so nn points need 2 * nn + 1
// floats.
std::vector<Complex> Points(const Unit& interleaved, std::uint32_t nn) {
    std::vector<Complex> p(nn);
    for (std::uint32_t k = 0; k < nn; ++k)
        p[k] = Complex(interleaved[2 * k + 1], interleaved[2 * k + 2]);
    return p;
}

// Single-precision rounding grows with the transform length and the signal's size.
double Tolerance(std::uint32_t points) {
    // The 2 inside the logarithm keeps the bound above zero for one point, where it is 4e-7. For
    // 1024 points it is 4e-7 * 1024 * 11, about 0.0045.
    return 4e-7 * points * std::log2(2.0 * points);
}

TEST(Four1, MatchesTheDirectTransformForBothSigns) {
    const struct {
        std::uint32_t nn;
        int isign;
    } cases[] = {{1, 1}, {2, 1}, {2, -1}, {4, -1}, {8, 1}, {32, 1}, {32, -1}, {256, 1}, {1024, -1}};
    for (auto c : cases) {
        Unit data = Signal(2 * c.nn, c.nn + (c.isign > 0));
        // Computed before the call because four1 overwrites its input.
        const std::vector<Complex> expected = DirectDft(Points(data, c.nn), c.isign);
        kx::four1(data.data(), c.nn, c.isign);
        const std::vector<Complex> got = Points(data, c.nn);
        for (std::uint32_t k = 0; k < c.nn; ++k) {
            EXPECT_NEAR(got[k].real(), expected[k].real(), Tolerance(c.nn))
                << c.nn << " " << c.isign << " " << k;
            EXPECT_NEAR(got[k].imag(), expected[k].imag(), Tolerance(c.nn))
                << c.nn << " " << c.isign << " " << k;
        }
    }
}

TEST(Four1, ForwardThenInverseReturnsTheInputTimesN) {
    for (std::uint32_t nn : {1u, 2u, 4u, 32u, 512u}) {
        // Neither direction divides by N, so the round trip multiplies by nn whichever sign goes
        // first.
        for (int first : {1, -1}) {
            const Unit input = Signal(2 * nn, 7 * nn);
            Unit data = input;
            kx::four1(data.data(), nn, first);
            kx::four1(data.data(), nn, -first);
            for (std::uint32_t i = 1; i <= 2 * nn; ++i)
                EXPECT_NEAR(data[i], input[i] * static_cast<float>(nn), Tolerance(nn))
                    << nn << " " << i;
            EXPECT_EQ(data[0], 0.0f);  // nothing below index 1 is touched
        }
    }
}

TEST(Four1, AConstantSignalHasOnlyTheZeroFrequency) {
    constexpr std::uint32_t nn = 16;
    Unit data(2 * nn + 1, 0.0f);
    for (std::uint32_t k = 1; k <= nn; ++k) data[2 * k - 1] = 1.0f;
    kx::four1(data.data(), nn, 1);
    EXPECT_FLOAT_EQ(data[1], 16.0f);
    EXPECT_NEAR(data[2], 0.0f, 1e-6);
    for (std::uint32_t i = 3; i <= 2 * nn; ++i) EXPECT_NEAR(data[i], 0.0f, 1e-5) << i;
}

TEST(Twofft, AgreesWithTransformingEachSequenceAlone) {
    for (std::uint32_t n : {2u, 4u, 8u, 32u, 128u}) {
        const Unit data1 = Signal(n, 3 * n);
        const Unit data2 = Signal(n, 5 * n + 1);
        Unit fft1(2 * n + 1, 0.0f), fft2(2 * n + 1, 0.0f);
        kx::twofft(data1.data(), data2.data(), fft1.data(), fft2.data(), n);

        for (const auto& [data, fft] : {std::pair{&data1, &fft1}, std::pair{&data2, &fft2}}) {
            Unit alone(2 * n + 1, 0.0f);
            // The samples become the real parts; the imaginary parts stay at the zeros the vector
            // was built with.
            for (std::uint32_t j = 1; j <= n; ++j) alone[2 * j - 1] = (*data)[j];
            kx::four1(alone.data(), n, 1);
            for (std::uint32_t i = 1; i <= 2 * n; ++i)
                EXPECT_NEAR((*fft)[i], alone[i], Tolerance(n)) << "n " << n << " element " << i;
        }
    }
}

TEST(Realft, ForwardHoldsThePositiveFrequencyHalfOfTheDirectTransform) {
    for (std::uint32_t n : {2u, 4u, 8u, 32u, 1024u}) {
        Unit data = Signal(n, 11 * n);
        std::vector<Complex> samples(n);
        for (std::uint32_t j = 0; j < n; ++j) samples[j] = data[j + 1];
        const std::vector<Complex> expected = DirectDft(samples, 1);
        kx::realft(data.data(), n, 1);
        const double tol = Tolerance(n);
        EXPECT_NEAR(data[1], expected[0].real(), tol) << n;
        // For real input the values at frequencies 0 and n/2 have no imaginary part, so both fit
        // in the first two slots. With n 8, frequencies 1 to 3 then fill slots 3 to 8.
        EXPECT_NEAR(data[2], expected[n / 2].real(), tol) << n;
        for (std::uint32_t k = 1; k < n / 2; ++k) {
            EXPECT_NEAR(data[2 * k + 1], expected[k].real(), tol) << n << " " << k;
            EXPECT_NEAR(data[2 * k + 2], expected[k].imag(), tol) << n << " " << k;
        }
    }
}

TEST(Realft, ForwardThenInverseReturnsTheInputTimesHalfN) {
    for (std::uint32_t n : {2u, 4u, 8u, 32u, 1024u}) {
        const Unit input = Signal(n, 13 * n);
        Unit data = input;
        kx::realft(data.data(), n, 1);
        kx::realft(data.data(), n, -1);
        // The scale is half the number of real samples: with n 8 the input comes back four times
        // as large.
        const float half = static_cast<float>(n / 2);
        for (std::uint32_t i = 1; i <= n; ++i)
            EXPECT_NEAR(data[i], input[i] * half, Tolerance(n)) << n << " " << i;
    }
}

TEST(FftRoutines, ConcurrentCallsGiveTheSameBitsAsOneAtATime) {
    constexpr std::uint32_t n = 64;
    const Unit input1 = Signal(2 * n, 1), input2 = Signal(2 * n, 2);
    auto run = [&](Unit& a, Unit& b, Unit& r) {
        a = input1;
        kx::four1(a.data(), n, 1);
        b.assign(2 * n + 1, 0.0f);
        Unit f2(2 * n + 1, 0.0f);
        kx::twofft(input1.data(), input2.data(), b.data(), f2.data(), n);
        r = input2;
        kx::realft(r.data(), 2 * n, 1);
        kx::realft(r.data(), 2 * n, -1);
    };
    Unit a0, b0, r0;
    run(a0, b0, r0);

    constexpr int kThreads = 8;
    // Sized before the threads start, so no element moves and each thread writes only its own
    // index without a lock.
    std::vector<Unit> a(kThreads), b(kThreads), r(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each repeat overwrites the outputs, so the final comparison sees the last one; the
            // repeats make it likelier that the threads overlap.
            for (int repeat = 0; repeat < 50; ++repeat) run(a[t], b[t], r[t]);
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        // Compared without a tolerance: equal input must give equal output, and working storage
        // shared between calls could break that.
        EXPECT_EQ(a[t], a0) << t;
        EXPECT_EQ(b[t], b0) << t;
        EXPECT_EQ(r[t], r0) << t;
    }
}

}  // namespace
