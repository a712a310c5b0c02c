// The FFT routines the transform, integration and matrix tests run: the Danielson-
// Lanczos complex transform four1, twofft (two real sequences through one complex
// transform) and realft (one real sequence through a half-length complex transform).
// They use no state of their own, so any number of jobs may run them at once.
#include "main/kernels/fft_routines.h"

#include <cmath>
#include <utility>

namespace kx {
namespace {

// One step of the trigonometric recurrence w <- w + w * (wpr + i*wpi).
inline void AdvanceTwiddle(double& wr, double& wi, double wpr, double wpi) {
    const double previous = wr;
    wr = previous * wpr - wi * wpi + wr;
    wi = wi * wpr + previous * wpi + wi;
}

}  // namespace

void four1(float* data, std::uint32_t nn, int isign) {
    const std::uint32_t n = nn << 1;

    // Bit-reversal reordering of the complex points.
    std::uint32_t j = 1;
    for (std::uint32_t i = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(data[j], data[i]);
            std::swap(data[j + 1], data[i + 1]);
        }
        std::uint32_t m = n >> 1;
        while (m >= 2 && j > m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }

    // Butterflies, doubling the transform length each stage.
    std::uint32_t mmax = 2;
    while (n > mmax) {
        const std::uint32_t istep = mmax << 1;
        const double theta = isign * (6.28318530717959 / mmax);
        const double half = std::sin(0.5 * theta);
        const double wpr = -2.0 * half * half;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (std::uint32_t m = 1; m < mmax; m += 2) {
            for (std::uint32_t i = m; i <= n; i += istep) {
                const std::uint32_t k = i + mmax;
                const float tempr = static_cast<float>(wr * data[k] - wi * data[k + 1]);
                const float tempi = static_cast<float>(wr * data[k + 1] + wi * data[k]);
                data[k] = data[i] - tempr;
                data[k + 1] = data[i + 1] - tempi;
                data[i] += tempr;
                data[i + 1] += tempi;
            }
            AdvanceTwiddle(wr, wi, wpr, wpi);
        }
        mmax = istep;
    }
}

void twofft(const float* data1, const float* data2, float* fft1, float* fft2, std::uint32_t n) {
    const std::uint32_t nn2 = n + n + 2;
    const std::uint32_t nn3 = nn2 + 1;
    for (std::uint32_t j = 1; j <= n; ++j) {
        fft1[2 * j - 1] = data1[j];
        fft1[2 * j] = data2[j];
    }
    four1(fft1, n, 1);

    // Split the packed spectrum by its symmetry: the first sequence's transform is the
    // conjugate-even part, the second's the conjugate-odd part divided by i.
    fft2[1] = fft1[2];
    fft1[2] = fft2[2] = 0.0f;
    for (std::uint32_t j = 3; j <= n + 1; j += 2) {
        const float rep = 0.5f * (fft1[j] + fft1[nn2 - j]);
        const float rem = 0.5f * (fft1[j] - fft1[nn2 - j]);
        const float aip = 0.5f * (fft1[j + 1] + fft1[nn3 - j]);
        const float aim = 0.5f * (fft1[j + 1] - fft1[nn3 - j]);
        fft1[j] = rep;
        fft1[j + 1] = aim;
        fft1[nn2 - j] = rep;
        fft1[nn3 - j] = -aim;
        fft2[j] = aip;
        fft2[j + 1] = -rem;
        fft2[nn2 - j] = aip;
        fft2[nn3 - j] = rem;
    }
}

void realft(float* data, std::uint32_t n, int isign) {
    if (n < 2) return;  // a single real value is its own transform
    const std::uint32_t half_n = n >> 1;
    double theta = 3.141592653589793 / static_cast<double>(half_n);
    const float c1 = 0.5f;
    float c2;
    if (isign == 1) {
        c2 = -0.5f;
        four1(data, half_n, 1);
    } else {
        c2 = 0.5f;
        theta = -theta;
    }
    const double half = std::sin(0.5 * theta);
    const double wpr = -2.0 * half * half;
    const double wpi = std::sin(theta);
    double wr = 1.0 + wpr;
    double wi = wpi;
    for (std::uint32_t i = 2; i <= (n >> 2); ++i) {
        const std::uint32_t i1 = i + i - 1;
        const std::uint32_t i2 = i1 + 1;
        const std::uint32_t i3 = n + 3 - i2;
        const std::uint32_t i4 = i3 + 1;
        const float h1r = c1 * (data[i1] + data[i3]);
        const float h1i = c1 * (data[i2] - data[i4]);
        const float h2r = -c2 * (data[i2] + data[i4]);
        const float h2i = c2 * (data[i1] - data[i3]);
        data[i1] = static_cast<float>(h1r + wr * h2r - wi * h2i);
        data[i2] = static_cast<float>(h1i + wr * h2i + wi * h2r);
        data[i3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
        data[i4] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
        AdvanceTwiddle(wr, wi, wpr, wpi);
    }
    const float h = data[1];
    if (isign == 1) {
        data[1] = h + data[2];
        data[2] = h - data[2];
    } else {
        data[1] = c1 * (h + data[2]);
        data[2] = c1 * (h - data[2]);
        four1(data, half_n, -1);
    }
}

}  // namespace kx
