// The seed corpus of the image-block fuzz target (fuzz/corpus/image_block/)
// is made here from synthetic images, one block per codec and pixel format.
// Run with ZM_WRITE_FUZZ_SEEDS=1 to write it again; otherwise the stored
// seeds are checked to decode as what they were made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "zmfile/ImageTestSupport.h"
#include "zmfile/image/PngCodec.h"

namespace {

using namespace imagetest;

struct Seed {
    std::string name;
    std::vector<uint8_t> block;
    int32_t bytesPerPixel;  // what the block decodes to
};

std::vector<Seed> MakeSeeds()
{
    const char* const kinds[] = {"grey", "grey-alpha", "rgb", "rgba"};
    std::vector<Seed> seeds;
    for (int32_t type : {0, 1}) {
        for (int32_t bytesPerPixel = 1; bytesPerPixel <= 4; ++bytesPerPixel) {
            auto image = MakeImage(8, 6, bytesPerPixel);
            seeds.push_back({std::string(type == 0 ? "png-" : "jpeg-") + kinds[bytesPerPixel - 1],
                             Compress(*image, type, 75.0f), bytesPerPixel});
        }
    }
    auto rgb = MakeImage(8, 6, 3);
    const ImagePixelFormat format = PixelFormatForBytesPerPixel(3, 8, 6);
    const std::vector<uint8_t> pngFile = EncodePngStream(rgb->GetPixelData(), 8, 6, 3);
    const std::vector<uint8_t> jpeg = Compress(*rgb, 1, 75.0f);
    const std::vector<uint8_t> jpegFile(jpeg.begin() + 64, jpeg.end());
    seeds.push_back({"png-file", MakeBlock(3, format, pngFile), 4});
    seeds.push_back({"jpeg-file", MakeBlock(4, format, jpegFile), 4});
    auto grey = MakeImage(8, 6, 1);
    std::vector<uint8_t> mask = Compress(*grey, 0, 75.0f);
    SetWord(mask, 11, 0);  // the block says alpha: grey doubles as the mask
    seeds.push_back({"png-grey-as-mask", mask, 2});

    // Whole JPEG files of grey and of CMYK samples (stored as CMYK and as YCCK).
    const std::vector<uint8_t> greyJpeg = Compress(*grey, 1, 75.0f);
    seeds.push_back(
        {"jpeg-file-grey", MakeBlock(4, format, std::vector<uint8_t>(greyJpeg.begin() + 64, greyJpeg.end())), 4});
    std::vector<uint8_t> cmyk;
    for (int32_t i = 0; i < 48; ++i)
        cmyk.insert(cmyk.end(), {uint8_t(255 - i), uint8_t(4 * i), 128, uint8_t(200 + i)});
    seeds.push_back({"jpeg-file-cmyk", MakeBlock(4, format, JpegFile(8, 6, JCS_CMYK, 4, JCS_CMYK, cmyk)), 4});
    seeds.push_back({"jpeg-file-ycck", MakeBlock(4, format, JpegFile(8, 6, JCS_CMYK, 4, JCS_YCCK, cmyk)), 4});

    // Blocks around a download: size 56 and a zero format; the file's shape stands.
    for (auto [name, codec, file] :
         {std::tuple{"png-file-zero-shape", 3, pngFile}, std::tuple{"jpeg-file-zero-shape", 4, jpegFile}}) {
        std::vector<uint8_t> block = MakeBlock(codec, ImagePixelFormat{}, file);
        SetWord(block, 0, 56);
        seeds.push_back({name, block, 4});
    }
    return seeds;
}

// Hostile blocks kept in the corpus: each must be refused with the system's
// error. A header only: JPEG streams of grey and alpha at 16384 x 8192 (the
// whole image cap) with no stream at all.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeRefusedSeeds()
{
    return {{"jpeg-header-only-at-the-cap",
             MakeBlock(kImageCodecJpegStreams, PixelFormatForBytesPerPixel(2, 16384, 8192), {})}};
}

std::filesystem::path CorpusFolder()
{
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "fuzz" / "corpus" / "image_block";
}

TEST(ImageFuzzSeeds, StoredSeedsDecodeAsMade)
{
    const bool write = std::getenv("ZM_WRITE_FUZZ_SEEDS") != nullptr;
    for (const Seed& seed : MakeSeeds()) {
        SCOPED_TRACE(seed.name);
        const std::filesystem::path path = CorpusFolder() / seed.name;
        if (write) {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.block.data()),
                       static_cast<std::streamsize>(seed.block.size()));
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path << " is missing: run with ZM_WRITE_FUZZ_SEEDS=1";
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto decoded = Decompress(stored);
        EXPECT_EQ(decoded->GetPixelFormat(), seed.bytesPerPixel);
        EXPECT_EQ(decoded->GetPixelCount(), 48);
    }
}

TEST(ImageFuzzSeeds, StoredRefusedSeedsFailWithTheSystemsError)
{
    const bool write = std::getenv("ZM_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, block] : MakeRefusedSeeds()) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = CorpusFolder() / name;
        if (write) {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path << " is missing: run with ZM_WRITE_FUZZ_SEEDS=1";
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, block);
        EXPECT_THROW(Decompress(stored), CZVExceptionClass);
    }
}

}  // namespace
