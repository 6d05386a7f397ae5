/*
 * Checks the parts of a texture that need no device: rounding sizes up to a power of two, reading
 * the image's filtering settings, and the order in which Recreate calls the back end. The logging
 * texture stands in for a real one.
 */
#include "render/Texture.h"

#include <gtest/gtest.h>

#include "media/buffers/ImageBuffer.h"
#include "render/ResourceDoubles.h"

namespace {

struct Pow2Case {
    int32_t n;
    int32_t rounded;
};

class RoundUpPow2 : public testing::TestWithParam<Pow2Case> {};

TEST_P(RoundUpPow2, GivesTheTopOfTheFirstRangeHoldingN)
{
    EXPECT_EQ(CTexture::RoundUpPow2(GetParam().n), GetParam().rounded);
}

// The lowest range ends at 2, so 1 gives 2, and 65 gives 128. Sizes below 1 or above 1 << 20 lie
// in no range and give 0.
INSTANTIATE_TEST_SUITE_P(Cases, RoundUpPow2,
                         testing::Values(Pow2Case{1, 2}, Pow2Case{2, 2}, Pow2Case{3, 4}, Pow2Case{64, 64},
                                         Pow2Case{65, 128}, Pow2Case{1 << 20, 1 << 20}, Pow2Case{0, 0}, Pow2Case{-4, 0},
                                         Pow2Case{(1 << 20) + 1, 0}, Pow2Case{INT32_MAX, 0}));

TEST(Texture, ReadsTheImagesFilteringSettings)
{
    CallLog log;
    CLoggingTexture texture(log, 0, false);
    EXPECT_FALSE(texture.HasMipMaps());
    EXPECT_EQ(texture.GetAnisotropy(), 1);

    CImageBuffer image;
    image.SetMipMapMode(2);
    image.SetMipMapLODBias(-0.5f);
    image.SetAnisotropyDegree(3);
    // The return value is the image's degree, 3, and not the 8 samples it stands for.
    EXPECT_EQ(texture.ReadImageSettings(image), 3);
    EXPECT_TRUE(texture.HasMipMaps());
    EXPECT_EQ(texture.GetMipMapMode(), 2);
    EXPECT_EQ(texture.GetLodBias(), -0.5f);
    EXPECT_EQ(texture.GetAnisotropy(), 8);

    // Degrees 0..3 give 1, 2, 4, 8; any other leaves the value it had.
    const int32_t degrees[] = {0, 1, 2, 5, -1};
    // The order matters: 5 and -1 keep the 4 that degree 2 set just before.
    const int32_t expected[] = {1, 2, 4, 4, 4};
    for (int i = 0; i < 5; ++i) {
        image.SetAnisotropyDegree(degrees[i]);
        EXPECT_EQ(texture.ReadImageSettings(image), image.GetAnisotropyDegree());
        EXPECT_EQ(texture.GetAnisotropy(), expected[i]) << "degree " << degrees[i];
    }
}

TEST(Texture, RecreateReleasesThenCreates)
{
    CallLog log;
    CLoggingTexture texture(log, 0, false);
    CImageBuffer image;
    texture.Recreate(image, CTexture::kKindBumpMap);
    EXPECT_EQ(log, (CallLog{"Release", "Create 8"}));
}

}  // namespace
