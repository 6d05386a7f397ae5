// The last 100 samples of one frame statistic with their average, maximum and
// minimum. Slots not yet filled count as zero samples, so the figures of the
// first 100 frames lean towards zero (the controller's first message budgets
// are therefore small).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CStatisticsRing {
public:
    static constexpr int32_t kSampleCount = 100;

    // Stores the sample over the oldest one and recomputes the figures over every slot.
    void Add(int32_t sample);

    int32_t GetAverage() const { return m_Average; }
    int32_t GetMaximum() const { return m_Maximum; }
    int32_t GetMinimum() const { return m_Minimum; }
    int32_t GetSample(int32_t index) const { return m_Samples[static_cast<size_t>(index)]; }
    int32_t GetNextIndex() const { return m_Next; }

private:
    std::array<int32_t, kSampleCount> m_Samples{};
    int32_t m_Next = 0;
    int32_t m_Average = 0;
    int32_t m_Maximum = 0;
    int32_t m_Minimum = 0;
};
