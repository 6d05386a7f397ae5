/*
 * Keeps a ring of samples and rescans it on each addition, since the sample just overwritten may
 * have been the maximum or minimum.
 */
#include "playback/controller/StatisticsRing.h"

void CStatisticsRing::Add(int32_t sample)
{
    m_Samples[static_cast<size_t>(m_Next)] = sample;
    m_Next = (m_Next + 1) % kSampleCount;

    int32_t maximum = m_Samples[0];
    int32_t minimum = m_Samples[0];
    // Wide sum: 100 samples near the int32 limits must not wrap.
    int64_t sum = m_Samples[0];
    for (size_t i = 1; i < m_Samples.size(); ++i) {
        const int32_t value = m_Samples[i];
        if (value > maximum)
            maximum = value;
        if (value <= minimum)
            minimum = value;
        sum += value;
    }
    m_Maximum = maximum;
    m_Minimum = minimum;
    // Division drops the fraction: a first sample of 250 averages 2.
    m_Average = static_cast<int32_t>(sum / kSampleCount);
}
