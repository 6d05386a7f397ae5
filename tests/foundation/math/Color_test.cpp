/*
 * Tests a colour of four float channels and its conversions to bytes, packed integers and text.
 * The channels may hold values outside 0 to 1, so the tests record which operations clamp and
 * which do not. They also keep rounding and truncating conversions apart, since the same channel
 * can give 127 or 128 depending on the call.
 */
#include "foundation/math/Color.h"

#include <gtest/gtest.h>

namespace {

void ExpectChannels(const CColor& c, float r, float g, float b, float a)
{
    EXPECT_NEAR(c.GetRed(), r, 1e-6);
    EXPECT_NEAR(c.GetGreen(), g, 1e-6);
    EXPECT_NEAR(c.GetBlue(), b, 1e-6);
    EXPECT_NEAR(c.GetAlpha(), a, 1e-6);
}

TEST(Color, ConstructorsAndPackedForms)
{
    ExpectChannels(CColor(), 0, 0, 0, 1);
    ExpectChannels(CColor(2, -1, 0.5f, 3), 2, -1, 0.5f, 3);  // stored as given
    // Red is the lowest byte: 0x00 red, 0x80 green, 0xFF blue. The top byte is 0, yet alpha comes
    // out as 1.
    ExpectChannels(CColor(0x00FF8000u), 0, 128 / 255.0f, 1, 1);
    EXPECT_EQ(CColor(1, 0, 0, 1).GetPackedRGBA(), 0xFF0000FFu);
    // Channels are truncated: 0.5 x 255 is 127.5 and becomes 0x7F, and 0.25 x 255 is 63.75 and
    // becomes 0x3F.
    EXPECT_EQ(CColor(0.5f, 0.25f, 1, 0).GetPackedRGBA(), 0x00FF3F7Fu);
    EXPECT_EQ(PackBytes(1, 2, 3, 4), 0x04030201u);
    EXPECT_EQ(GetBValue8(0x04030201u), 3);
    EXPECT_EQ(GetAValue8(0x04030201u), 4);

    CColor c(0.1f, 0.2f, 0.3f, 0.4f);
    // Replaces the three colours only; alpha keeps its 0.4.
    c.SetRGB(0x000000FFu);
    ExpectChannels(c, 1, 0, 0, 0.4f);
}

TEST(Color, IntegerAccessClampsAndRounds)
{
    CColor c;
    c.SetRedInt(300);
    EXPECT_EQ(c.GetRed(), 1.0f);
    c.SetRedInt(-5);
    EXPECT_EQ(c.GetRed(), 0.0f);
    c.SetRedInt(128);
    EXPECT_NEAR(c.GetRed(), 0.50196, 1e-5);

    c.SetRed(0.5f);
    // Rounded here, so 127.5 becomes 128, unlike in GetBytes below.
    EXPECT_EQ(c.GetRedInt(), 128);
    c.SetRed(1.7f);
    EXPECT_EQ(c.GetRedInt(), 255);
    c.SetRed(-0.2f);
    EXPECT_EQ(c.GetRedInt(), 0);

    c.Set(0.5f, 0.5f, 0.5f, 0.5f);
    uint8_t r, g, b, a;
    c.GetBytes(r, g, b, a);
    EXPECT_EQ(r, 127);  // truncated, not rounded

    for (int v = 0; v < 256; ++v) {  // bytes survive a round trip
        c.SetBytes(static_cast<uint8_t>(v), 0, 0, 255);
        c.GetBytes(r, g, b, a);
        ASSERT_EQ(r, v);
    }
}

TEST(Color, TextForms)
{
    EXPECT_EQ(CColor(1, 1, 1, 1).ToString().ToU16String(), u"255 255 255 255");
    EXPECT_EQ(CColor(0, 0.5f, 1, 1).ToString().ToU16String(), u"000 127 255 255");

    CColor c(0.1f, 0.2f, 0.3f, 0.4f);
    // 256 wraps to 0 and -1 to 255, while 51 / 255 gives 0.2. The return value counts the numbers
    // read.
    EXPECT_EQ(c.FromString(CString(u"256 255 -1 51")), 4);
    ExpectChannels(c, 0, 1, 1, 0.2f);  // low 8 bits of each number
    EXPECT_EQ(c.FromString(CString(u"0 0")), 2);
    ExpectChannels(c, 0, 0, 1, 0.2f);  // the rest keep their values
}

TEST(Color, Arithmetic)
{
    struct Case {
        const char* what;
        CColor result;
        CColor expected;
    };
    // Takes the colour by value, so each row starts from an unchanged base.
    auto apply = [](CColor c, auto op) {
        op(c);
        return c;
    };
    // Contrast moves a channel away from 0.5 without clamping: 0.5 + 0.4 x 2 = 1.3. Blend goes
    // from the other colour towards this one and does clamp: at 3, red is 0.4 + 0.5 x 3 = 1.9, cut
    // to 1, and green is 0.6 - 0.1 x 3 = 0.3.
    const CColor base(0.9f, 0.5f, 0.2f, 0.8f);
    const CColor other(0.4f, 0.6f, 0.1f, 0.5f);
    const Case cases[] = {
        {"negative", apply(base, [](CColor& c) { c.Negative(); }), CColor(0.1f, 0.5f, 0.8f, 0.2f)},
        {"scale", apply(base, [](CColor& c) { c.Scale(2); }), CColor(1, 1, 0.4f, 1)},
        {"contrast", apply(base, [](CColor& c) { c.Contrast(2); }), CColor(1.3f, 0.5f, -0.1f, 0.8f)},
        {"add", apply(base, [&](CColor& c) { c.Add(other); }), CColor(1, 1, 0.3f, 1)},
        {"subtract", apply(base, [&](CColor& c) { c.Subtract(other); }), CColor(0.5f, 0, 0.1f, 0.3f)},
        {"multiply", apply(base, [&](CColor& c) { c.Multiply(other); }), CColor(0.36f, 0.3f, 0.02f, 0.4f)},
        {"blend 1", apply(base, [&](CColor& c) { c.Blend(other, 1); }), base},
        {"blend 0", apply(base, [&](CColor& c) { c.Blend(other, 0); }), other},
        {"blend 3", apply(base, [&](CColor& c) { c.Blend(other, 3); }), CColor(1, 0.3f, 0.4f, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectChannels(c.result, c.expected.GetRed(), c.expected.GetGreen(), c.expected.GetBlue(),
                       c.expected.GetAlpha());
    }

    CColor grey = base;
    grey.Saturation(0);
    // The weighted sum is about 0.563. Saturation scales each channel's distance from it, so 0
    // gives grey, and 3 pushes red past 1 and blue below 0, where both are clamped.
    const float luminance = 0.2125f * 0.9f + 0.7154f * 0.5f + 0.0721f * 0.2f;
    ExpectChannels(grey, luminance, luminance, luminance, 0.8f);
    CColor vivid = base;
    vivid.Saturation(3);
    ExpectChannels(vivid, 1, 0.5f - 2 * (luminance - 0.5f), 0, 0.8f);
}

TEST(Color, LiveCountFollowsCopies)
{
    uint32_t before = g_ClassInfo_CColor.GetLiveCount();
    {
        CColor a;
        CColor b(a);
        CColor c = b;
        // Assignment makes no new object, so the count stays at three more than before.
        c = a;
        EXPECT_EQ(g_ClassInfo_CColor.GetLiveCount(), before + 3);
    }
    EXPECT_EQ(g_ClassInfo_CColor.GetLiveCount(), before);
    EXPECT_EQ(sizeof(CColor), 5 * sizeof(float));
}

}  // namespace
