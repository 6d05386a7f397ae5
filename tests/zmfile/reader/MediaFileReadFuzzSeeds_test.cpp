// The whole-read fuzz target's seed corpus is made here. With
// ZM_WRITE_FUZZ_SEEDS=1 the test (re)writes it under fuzz/corpus/; otherwise
// it checks that the committed files are exactly what it makes. Every seed
// must read into a tree; the older-shape one must convert.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "zmfile/CFBuilderSupport.h"
#include "zmfile/FuzzSeedCorpus.h"
#include "zmfile/PresentationFixture.h"
#include "zmfile/reader/CF223Converter.h"

namespace {

using namespace presentationfixture;

std::map<std::string, Bytes> MakeSeeds()
{
    std::map<std::string, Bytes> seeds;
    seeds["presentation"] = MakePresentation();
    {
        // Numbered ids, a group with a LONG, a source named before its user.
        CZmFileBuilder f;
        f.Header(2, 6).OpenCounted(2517, 2).OpenCounted(2504, 2);
        f.OpenCounted(2505, 0).NumberId(3009, 7).NumberId(3001, 9);
        Group(
            f, u"count", [](CZmFileBuilder& b) { b.I8(5).I32(0); }, 1);
        f.Close().OpenCounted(2505, 0).NumberId(3009, 8).NumberId(3003, 7).Close().Close();
        f.OpenCounted(2511, 0).NumberId(3009, 9).Long(3006, kTypeBehavior);
        f.Open(3500).Bytes(Written([](CDataOutputStream& out) { WriteScriptBufferPayload(MakeBehavior(), out); }));
        f.Close().Close().Close();
        seeds["numbered-ids"] = f.Data();
    }
    {
        // An older-shape tree: settings, a buffer branch, a component hierarchy.
        CZmFileBuilder f;
        f.Header(1, 6).OpenCounted(2501, 3).OpenCounted(2507, 0).Text(12000, u"Old").Close();
        f.OpenCounted(2510, 1).OpenCounted(2511, 0).GuidId(3009, kModelBuffer).Long(3006, kTypeModel);
        f.Open(3500).Bytes(Written([](CDataOutputStream& out) { ModelBufferWriter(MakeModel(), out); }));
        f.Close().Close().Close();
        f.OpenCounted(2502, 1).OpenCounted(2503, 1).OpenCounted(2504, 1);
        f.OpenCounted(2505, 0).GuidId(3009, kFirstComponent).Close();
        f.Close().Close().Close().Close();
        seeds["older-shape"] = f.Data();
    }
    return seeds;
}

TEST(MediaFileReadFuzzSeeds, EverySeedReadsIntoATree)
{
    for (auto& [name, bytes] : MakeSeeds()) {
        buildertest::CBuildResult result = buildertest::BuildTree(bytes);
        ASSERT_EQ(result.outcome, "ok") << name;
        ASSERT_NE(result.root, nullptr) << name;
        if (result.root->GetType() != kCFNodeOlderRoot)
            continue;
        std::unique_ptr<CCFNode> converted = CF223Converter().Convert(*result.root);
        EXPECT_EQ(converted->GetType(), kCFNodePresentation) << name;
        // Settings, the flat component list, the model buffer.
        ASSERT_EQ(converted->GetChildCount(), 3) << name;
        EXPECT_EQ(converted->GetChild(1)->GetChildCount(), 1) << name;
        EXPECT_EQ(converted->GetChild(2)->GetType(), kCFNodeModelBuffer) << name;
    }
}

TEST(MediaFileReadFuzzSeeds, CommittedCorpusIsWhatTheTestMakes)
{
    const char* root = std::getenv("ZM_TEST_SOURCE_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ZM_TEST_SOURCE_DIR is not set";
    const std::filesystem::path corpus = std::filesystem::path(root) / "fuzz" / "corpus" / "media_file_read";
    fuzzseeds::CheckOrWriteCorpus(corpus, MakeSeeds());
}

}  // namespace
