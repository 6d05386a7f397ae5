// The spectrum of the mix: the magnitudes of the first 512 frequency bins of
// the last 1024 mixed frames (left and right averaged, Hann window), each bin
// 44100 / 1024 Hz wide at the usual mix rate. A full-scale sine gives about
// 1.0 in its bin; values are clamped to 0..1.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t kSpectrumWindow = 1024;
constexpr int32_t kSpectrumValues = kSpectrumWindow / 2;

using CSpectrumValues = std::array<float, kSpectrumValues>;

// samples: the window in time order, each -1..1.
void ComputeSpectrum(const std::array<float, kSpectrumWindow>& samples, CSpectrumValues& values);
