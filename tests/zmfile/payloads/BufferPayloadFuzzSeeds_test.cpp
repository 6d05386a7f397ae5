// The seed corpus of the buffer payload fuzz target (fuzz/corpus/buffer_payload/)
// is made here: one selector byte (0 model, 1 animation, 2 sound, 3 text,
// 4 font) and a payload from the writers or the test-side builder. With
// ZM_WRITE_FUZZ_SEEDS=1 the test (re)writes them; otherwise it checks that
// the committed files are exactly what it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "foundation/bytes/ZCompress.h"
#include "zmfile/FuzzSeedCorpus.h"
#include "zmfile/PayloadTestSupport.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/payloads/AnimBufferPayload.h"
#include "zmfile/payloads/ModelBufferPayload.h"
#include "zmfile/payloads/SoundBufferPayload.h"
#include "zmfile/payloads/TextFontBufferPayload.h"

namespace {

using namespace payloadtest;

// EverySeedReads undoes this layout by dropping the first byte and choosing a parser from it, so
// the two must change together.
Bytes Seed(uint8_t kind, const Bytes& payload)
{
    Bytes seed(payload.size() + 1);
    seed[0] = kind;
    std::copy(payload.begin(), payload.end(), seed.begin() + 1);
    return seed;
}

// The result is compared with committed files, so the same code has to give the same bytes on
// every run: no clock, no random source. The map key names the seed.
std::map<std::string, Bytes> MakeSeeds()
{
    std::map<std::string, Bytes> seeds;
    CCFModelBufferNode plane;
    plane.ResetToPrimitive(kPrimitivePlane, 1, 2);
    seeds["model-primitive"] = Seed(0, Written([&](CDataOutputStream& out) { ModelBufferWriter(plane, out); }));

    CCFModelBufferNode mesh;
    mesh.AllocPositions(3);
    mesh.AllocNormals(3);
    mesh.AllocTexCoords(3);
    for (int32_t i = 0; i < 3; ++i)
        mesh.SetPosition(i, {static_cast<float>(i), 1, 0});
    mesh.AllocFaces(1);
    mesh.SetFace(0, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    mesh.AllocSubsets(1);
    mesh.SetSubset(0, {0, 1});
    seeds["model-block"] = Seed(0, Written([&](CDataOutputStream& out) { ModelBufferWriter(mesh, out); }));

    // Built by hand to reach the record form of a model. The number given with a record is not
    // always the length of what follows: 10201 says 0 yet is followed by two ints and three
    // vertices of eight floats, 104 bytes in all, and 10203 says 8 but has 12. The parser has to
    // find the data's end from the counts inside it.
    CZmFileBuilder records;
    records.BufferHeader(1, 3, 3).Record(10000, 4).I32(1).Record(10201, 0).I32(3).I32(0x27);
    for (int32_t i = 0; i < 3; ++i)
        records.F32(static_cast<float>(i)).F32(0).F32(0).F32(0).F32(0).F32(1).F32(0).F32(1);
    records.Record(10202, 0).I32(3).U16(0).U16(1).U16(2).Record(10203, 8).I32(1).I32(0).I32(1).Record(3999, 0);
    seeds["model-records"] = Seed(0, records.Data());

    // The two keys differ in their last field, 1 and 0, so the seed holds both values of it.
    CCFAnimBufferNode anim;
    anim.AllocKeys(2);
    *anim.GetKey(0) = {0, 0.0f, 0, 0, 10.0f, 20.0f, 1};
    *anim.GetKey(1) = {500, 30.0f, 0, 0, -1.0f, -1.0f, 0};
    seeds["animation"] = Seed(1, Written([&](CDataOutputStream& out) { AnimBufferWriter(anim, out); }));

    CCFSoundBufferNode sound;
    sound.Allocate(40);
    seeds["sound-stored"] = Seed(2, Written([&](CDataOutputStream& out) { SoundBufferWriter(sound, out); }));

    const Bytes samples(32, 0x40);
    // packedSize goes in as the room available and comes back as the length used, which is why the
    // buffer is trimmed to it afterwards. The packed bytes become part of the seed, so a change in
    // what ZCompress produces also changes the corpus.
    uint32_t packedSize = ZCompressBound(32);
    Bytes packed(packedSize);
    ZCompress(32, samples.data(), packedSize, packed.data());
    packed.resize(packedSize);
    CZmFileBuilder raw;
    raw.BufferHeader(32, 1).Long(8000, 1).Long(14100, 0).Long(14102, 1).Long(14103, 8000).Long(14104, 8).Long(14105, 0);
    // The sample record starts with two sizes, unpacked (32) and then packed, followed by the
    // packed bytes. Both must agree with the data for the seed to read.
    raw.Open(14101).U32(32).U32(packedSize).Bytes(packed).Close();
    seeds["sound-raw"] = Seed(2, raw.Data());

    seeds["text"] = Seed(3, Written([](CDataOutputStream& out) { TextBufferWriter(CCFTextBufferNode(), out); }));

    CCFFontBufferNode font;
    font.SetName(CCFWideString(u"Mono"));
    font.SetData(samples.data(), static_cast<int32_t>(samples.size()));
    seeds["font"] = Seed(4, Written([&](CDataOutputStream& out) { FontBufferWriter(font, out); }));
    return seeds;
}

// A seed must parse without error and to its last byte. One that stopped early would leave its
// tail unread and give the fuzz target less to start from.
TEST(BufferPayloadFuzzSeeds, EverySeedReads)
{
    for (auto& [name, seed] : MakeSeeds()) {
        const Bytes payload(seed.begin() + 1, seed.end());
        CReadResult result = ReadPayload(payload, [&](CRecordInput& in, int32_t length) {
            switch (seed[0]) {
                case 0:
                    ModelBufferParser(in);
                    break;
                case 1:
                    AnimBufferParser(in);
                    break;
                case 2:
                    SoundBufferParser(in, length);
                    break;
                case 3:
                    TextBufferParser(in, length);
                    break;
                // Stands for selector 4. A new payload kind needs its own case here, or its seeds
                // would go to the font reader.
                default:
                    FontBufferParser(in, length);
                    break;
            }
        });
        EXPECT_EQ(result.outcome, "ok") << name;
        EXPECT_EQ(result.consumed, payload.size()) << name;
    }
}

TEST(BufferPayloadFuzzSeeds, CommittedCorpusIsWhatTheWritersMake)
{
    // The variable gives the source tree, as the corpus is found relative to it and not to the
    // directory the test runs in. GTEST_SKIP returns from the test, so the path below is not built
    // from a null pointer.
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ZM_TEST_SOURCE_DIR is not set";
    const std::filesystem::path corpus = std::filesystem::path(root) / "fuzz" / "corpus" / "buffer_payload";
    fuzzseeds::CheckOrWriteCorpus(corpus, MakeSeeds());
}

}  // namespace
