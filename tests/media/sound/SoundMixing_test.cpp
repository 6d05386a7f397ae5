/*
 * Checks the integer mixing arithmetic on worked values, in the order the data takes: volume, pan
 * and master become a gain per side with 65536 as unity, frames times gains add up in 32-bit sums,
 * and the sums are clamped to 16 bits.
 */
#include "media/sound/SoundMixing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SoundMixing, GainsFollowVolumePanAndMaster)
{
    // Gains are floored: at pan 191 the left side keeps 64/127 of unity, 33026, while the right
    // side stays at 65536.
    struct {
        int32_t volume, pan, master, left, right;
    } cases[] = {
        {255, 127, 255, 65536, 65536},  // unity at the centre
        {255, 128, 255, 65536, 65536},  // both middle values are the centre
        {255, 0, 255, 65536, 0},       {255, 255, 255, 0, 65536},     {254, 127, 255, 65278, 65278},
        {255, 191, 255, 33026, 65536}, {127, 127, 127, 16255, 16255}, {0, 127, 255, 0, 0},
        {300, -4, 999, 65536, 0},  // out of range: clamped
    };
    for (const auto& c : cases) {
        const CChannelGains gains = ComputeChannelGains(c.volume, c.pan, c.master);
        EXPECT_EQ(gains.left, c.left) << c.volume << "/" << c.pan << "/" << c.master;
        EXPECT_EQ(gains.right, c.right) << c.volume << "/" << c.pan << "/" << c.master;
    }
}

TEST(SoundMixing, MixAddsFlooredProductsAndClampsAtTheEnd)
{
    const std::vector<int16_t> frames = {-32768, 32767, -3, 3};
    std::vector<int32_t> acc(4, 0);
    MixFrames(acc.data(), frames.data(), 2, {65536, 32768});
    EXPECT_EQ(acc, (std::vector<int32_t>{-32768, 16383, -3, 1}));
    // This pass takes the sums to -65536, 49150, -6 and 4, so the first two need the clamp.
    MixFrames(acc.data(), frames.data(), 2, {65536, 65536});
    std::vector<int16_t> out(4);
    ClampSamples(acc.data(), out.data(), 4);
    EXPECT_EQ(out, (std::vector<int16_t>{-32768, 32767, -6, 4}));
}

}  // namespace
