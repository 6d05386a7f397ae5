/*
 * Pins the mapping of volume and balance from hundredths of a decibel to linear sound levels,
 * including values past both ends of the range.
 */
#include "media/video/VideoAudioLevels.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoAudioLevels, VolumeFollowsTheGainAndEndsSilent)
{
    struct Case {
        int32_t volume;
        int32_t sound;
    };
    // A cut of 600 is 6 dB, about half the amplitude, so 255 becomes 128; above 0 there is no
    // gain.
    const Case cases[] = {
        {0, 255}, {500, 255}, {-600, 128}, {-2000, 26}, {-5000, 1}, {-9999, 0}, {-10000, 0}, {INT32_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoVolumeToSoundVolume(c.volume), c.sound) << c.volume;
}

TEST(VideoAudioLevels, BalanceAttenuatesTheOtherSide)
{
    struct Case {
        int32_t balance;
        int32_t pan;
    };
    const Case cases[] = {
        {0, 127}, {1, 127}, {-1, 127}, {600, 191}, {-600, 64}, {10000, 255}, {-10000, 0}, {INT32_MAX, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoBalanceToSoundPan(c.balance), c.pan) << c.balance;
}

}  // namespace
