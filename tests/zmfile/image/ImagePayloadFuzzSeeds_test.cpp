// The image-payload fuzz target's seed corpus (fuzz/corpus/image_payload/) is
// made here: written nodes of both forms and hand-made payloads of the older
// layout and of records out of their usual order. With ZM_WRITE_FUZZ_SEEDS=1
// the test writes it again; otherwise it checks that every committed seed
// reads as the node it was made from (pixels compared decoded: compressed
// bytes differ between library versions) and that no other seed is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "zmfile/ImageTestSupport.h"
#include "zmfile/PayloadTestSupport.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/image/ImageBufferPayload.h"
#include "zmfile/image/ImageTrans.h"
#include "zmfile/payloads/PayloadRecords.h"

namespace {

using namespace payloadtest;

// The payload is what goes into the corpus file. The pixels are kept beside it because a stored
// file may hold other compressed bytes and still be right.
struct Seed {
    Bytes payload;
    std::vector<uint8_t> rgba;  // what it reads as; empty for an empty image
};

std::vector<uint8_t> Rgba(const CCFImageBufferNode& node)
{
    // A non-zero pixel format means the node holds plain pixels. With format zero the data, if
    // there is any, is a compressed block and has to be decoded before it can be expanded.
    if (node.GetPixelFormat() != 0)
        return imagetest::ExpandPixels(node);
    if (node.GetDataSize() == 0)
        return {};
    return imagetest::ExpandPixels(
        *imagetest::Decompress(Bytes(node.GetPixelData(), node.GetPixelData() + node.GetDataSize())));
}

Seed WrittenSeed(const CCFImageBufferNode& node)
{
    // The expected pixels come from the node before it is written, not from the payload. A JPEG
    // seed is therefore compared with the uncompressed original, which is why the test allows it a
    // tolerance.
    return {payloadtest::Written([&](CDataOutputStream& out) { ImageBufferWriter(node, out); }), Rgba(node)};
}

std::map<std::string, Seed> MakeSeeds()
{
    // Keys become file names. A map keeps them unique, which the file count at the end of the test
    // relies on.
    std::map<std::string, Seed> seeds;
    const char* const kinds[] = {"grey", "grey-alpha", "rgb", "rgba"};
    for (int32_t bytesPerPixel : {1, 4}) {
        auto node = imagetest::MakeImage(6, 5, bytesPerPixel);
        node->SetLossless(1);
        seeds["exact-" + std::string(kinds[bytesPerPixel - 1])] = WrittenSeed(*node);
    }
    // Two codecs by two layouts give png-grey-alpha, png-rgb, jpeg-grey-alpha and jpeg-rgb; the
    // one- and four-byte layouts are covered by the lossless seeds above.
    for (int32_t type : {0, 1}) {
        for (int32_t bytesPerPixel : {2, 3}) {
            auto node = imagetest::MakeImage(6, 5, bytesPerPixel);
            node->SetCompressionType(type);
            node->SetCompressionA(90.0f);
            seeds[std::string(type == 0 ? "png-" : "jpeg-") + kinds[bytesPerPixel - 1]] = WrittenSeed(*node);
        }
    }
    // Two pixels of four bytes. They serve both as the data to deflate and as the expected result,
    // since four-byte pixels expand to themselves.
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60, 70, 80};
    Bytes packed;
    DeflateBlock(pixels.data(), static_cast<uint32_t>(pixels.size()), packed);
    const auto packedSize = static_cast<uint32_t>(packed.size());
    {
        CZmFileBuilder f;
        f.BufferHeader(16, 2).Record(8002, 4).U32(1).Record(8105, 4).F32(50.0f).Record(8101, 8).I32(1).I32(2);
        // The length of record 8102 counts the two 4-byte sizes ahead of the packed bytes, hence
        // packedSize + 8. The sizes are the 8 unpacked bytes and the packed length.
        f.Record(9000, 2).U16(7).Record(8102, packedSize + 8).U32(8).U32(packedSize).Bytes(packed);
        seeds["exact-reordered"] = {f.Data(), pixels};
    }
    {
        CZmFileBuilder f;
        // The older layout has no record numbers or lengths: the fields simply follow the header
        // in a fixed order.
        f.BufferHeader(16, 1, 3).U16(0).I32(2).I32(1).U32(8).U32(packedSize).Bytes(packed);
        seeds["older-pixels"] = {f.Data(), pixels};
    }
    {
        CZmFileBuilder f;
        // The 16-bit value after the header is 1 here and 0 in the seed with pixels; after a 1 the
        // payload ends.
        f.BufferHeader(16, 1, 1).U16(1);
        seeds["older-empty"] = {f.Data(), {}};
    }
    return seeds;
}

Bytes ReadFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as empty, which the test reports as a missing seed.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ImagePayloadFuzzSeeds, CommittedSeedsReadAsMade)
{
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    // Write mode deletes the whole corpus folder, so without a root to build its path from nothing
    // is touched.
    if (root == nullptr)
        GTEST_SKIP() << "ZM_TEST_SOURCE_DIR is not set";
    const std::filesystem::path corpus = std::filesystem::path(root) / "fuzz" / "corpus" / "image_payload";
    const bool write = std::getenv("ZM_WRITE_FUZZ_SEEDS") != nullptr;
    const auto seeds = MakeSeeds();
    if (write) {
        // Old files go first; a seed that is no longer made would otherwise stay and upset the
        // count below.
        std::filesystem::remove_all(corpus);
        std::filesystem::create_directories(corpus);
    }
    for (const auto& [name, seed] : seeds) {
        SCOPED_TRACE(name);
        if (write) {
            std::ofstream(corpus / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.payload.data()),
                       static_cast<std::streamsize>(seed.payload.size()));
        }
        // Write mode reads back too, so fresh seeds pass the same checks. The temporary stream
        // above is closed at the end of its statement, before this read.
        const Bytes stored = ReadFile(corpus / name);
        ASSERT_FALSE(stored.empty()) << "run with ZM_WRITE_FUZZ_SEEDS=1";
        std::unique_ptr<CCFImageBufferNode> node;
        const CReadResult result =
            ReadPayload(stored, [&](CRecordInput& in, int32_t length) { node = ImageBufferParser(in, length); });
        ASSERT_EQ(result.outcome, "ok");
        EXPECT_EQ(result.consumed, stored.size());
        const std::vector<uint8_t> rgba = Rgba(*node);
        // The loop below indexes both blocks, so their sizes must agree first. For the empty image
        // both are zero and the loop does nothing.
        ASSERT_EQ(rgba.size(), seed.rgba.size());
        // JPEG seeds come back close, the others exactly.
        for (size_t i = 0; i < rgba.size(); ++i)
            ASSERT_NEAR(rgba[i], seed.rgba[i], name.starts_with("jpeg") ? 24 : 0) << i;
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, seeds.size()) << "a seed in " << corpus << " was not made here";
}

}  // namespace
