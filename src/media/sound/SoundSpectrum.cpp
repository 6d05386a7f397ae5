/*
 * Computes the magnitudes of the lower frequency bins of a block of samples: window, in-place
 * Fourier transform, then scaling and clamping.
 */
#include "media/sound/SoundSpectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

// Iterative radix-2 transform in place.
void Transform(std::array<std::complex<double>, kSpectrumWindow>& data)
{
    constexpr int32_t n = kSpectrumWindow;
    // Reorders the data by mirrored index bits, which the in-place passes below rely on. j counts
    // upwards with its bits reversed: for 1024 points, 1 swaps with 512 and 3 with 768. The test i
    // < j swaps each pair once, not back again.
    for (int32_t i = 1, j = 0; i < n; ++i) {
        int32_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[static_cast<size_t>(i)], data[static_cast<size_t>(j)]);
    }
    // Each pass joins pairs of finished transforms of half the length, from 2 up to 1024 points.
    for (int32_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / length;
        const std::complex<double> unit(std::cos(angle), std::sin(angle));
        for (int32_t start = 0; start < n; start += length) {
            std::complex<double> w(1.0, 0.0);
            for (int32_t k = 0; k < length / 2; ++k) {
                auto& a = data[static_cast<size_t>(start + k)];
                auto& b = data[static_cast<size_t>(start + k + length / 2)];
                const std::complex<double> t = w * b;
                // b must be written first, as both results need the old a.
                b = a - t;
                a += t;
                w *= unit;
            }
        }
    }
}

}  // namespace

void ComputeSpectrum(const std::array<float, kSpectrumWindow>& samples, CSpectrumValues& values)
{
    std::array<std::complex<double>, kSpectrumWindow> data;
    for (int32_t i = 0; i < kSpectrumWindow; ++i) {
        // The weight rises from 0 at the first sample to 1 at sample 512 and falls again, which
        // limits leakage between bins.
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kSpectrumWindow);
        data[static_cast<size_t>(i)] = samples[static_cast<size_t>(i)] * window;
    }
    Transform(data);
    // A sine of amplitude a gives a x N / 4 in its bin under the Hann window.
    constexpr double scale = 4.0 / kSpectrumWindow;
    // For real samples the upper half mirrors the lower, so it is left out. Bin 0 reads double: a
    // constant 0.25 gives 0.5.
    for (int32_t k = 0; k < kSpectrumValues; ++k)
        values[static_cast<size_t>(k)] =
            static_cast<float>(std::min(1.0, std::abs(data[static_cast<size_t>(k)]) * scale));
}
