#include "zmfile/writer/ZMWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/ScratchDirectory.h"
#include "zmfile/CFBuilderSupport.h"
#include "zmfile/CFTreeCompare.h"
#include "zmfile/OutcomeOf.h"
#include "zmfile/PresentationFixture.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/payloads/BufferKinds.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

using presentationfixture::Bytes;
using presentationfixture::kFirstComponent;
using presentationfixture::kSecondComponent;

constexpr EMediaFileIds kBothForms[] = {EMediaFileIds::kGuids, EMediaFileIds::kNumbers};

Bytes WrittenFile(const CCFNode& root, EMediaFileIds ids)
{
    CHeapByteBuffer buffer;
    CByteBufferOutputStream memory(&buffer);
    WriteMediaFile(root, memory, ids);
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetBuffer(data, size);
    return Bytes(data, data + size);
}

CCFNode& AddChild(CCFNode& parent, int32_t type)
{
    parent.AddChild(std::make_unique<CCFNode>(type));
    return *parent.GetChild(parent.GetChildCount() - 1);
}

// A settings node and a component with ids and one described parameter.
std::unique_ptr<CCFNode> SmallTree()
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    CCFNode& settings = AddChild(*root, kCFNodePresentationSettings);
    settings.SetProperty(7, CCFValueHolder(640));
    settings.SetProperty(5, CCFValueHolder(CCFWideString(u"Show")));
    CCFNode& component = AddChild(*root, kCFNodeComponent);
    component.SetProperty(kCFPropParentId, CCFValueHolder(CGUID()));
    component.SetProperty(kCFPropId, CCFValueHolder(kFirstComponent));
    component.SetProperty(kCFPropSourceId, CCFValueHolder(kFirstComponent));
    component.SetProperty(kCFPropBufferId, CCFValueHolder(kSecondComponent));
    CCFParamRecord speed;
    speed.m_Name = CCFWideString(u"speed");
    speed.m_FormalName = CCFWideString(u"Speed");
    speed.m_Value.SetFloat(2.5f);
    speed.m_Max = 10.0f;
    speed.m_Animatable = 1;
    speed.m_PublishLevel = kPublishAdvanced;
    speed.m_ReadOnly = 1;
    component.AddParamRecord(speed);
    return root;
}

// The bytes are checked against files made by hand, so that lengths written
// back, id numbering and both parameter layouts are what the reader expects.
TEST(ZMWriter, WritesTheExpectedBytesInEitherIdForm)
{
    auto tree = SmallTree();

    CZmFileBuilder guids;
    guids.Header(1, 6).OpenCounted(2517, 2);
    guids.OpenCounted(2507, 0).Text(12000, u"Show").Long(3019, 640).Close();
    guids.OpenCounted(2505, 0).GuidId(3005, CGUID()).GuidId(3009, kFirstComponent).GuidId(3003, kFirstComponent);
    guids.GuidId(3001, kSecondComponent).Open(4004).SizedText(u"speed").SizedText(u"Speed").SizedText(u"");
    guids.OpenLength().I8(4).F32(2.5f).Close().F32(0).F32(10).U8(1).I32(0).U8(0x41).Close();
    guids.Close().Close();
    EXPECT_EQ(WrittenFile(*tree, EMediaFileIds::kGuids), guids.Data());

    CZmFileBuilder numbers;
    numbers.Header(2, 6).OpenCounted(2517, 2);
    numbers.OpenCounted(2507, 0).Text(12000, u"Show").Long(3019, 640).Close();
    numbers.OpenCounted(2505, 0).NumberId(3005, 1).NumberId(3009, 3).NumberId(3003, 3).NumberId(3001, 4);
    numbers.Open(4000).Text(4001, u"speed").Open(4003).I8(4).F32(2.5f).Close().Long(4005, 0).Close();
    numbers.Close().Close();
    EXPECT_EQ(WrittenFile(*tree, EMediaFileIds::kNumbers), numbers.Data());

    // The bare root: a header of 46 bytes, then 2517 with only its count.
    CZmFileBuilder bare;
    bare.Header(2, 6).OpenCounted(2517, 0).Close();
    Bytes written = WrittenFile(CCFNode(kCFNodePresentation), EMediaFileIds::kNumbers);
    EXPECT_EQ(written, bare.Data());
    EXPECT_EQ(written.size(), 46u + 10u);
}

// A builder-made presentation written with each writer reads back as the
// same tree (ids renamed one to one in the numbered form), and writing what
// was read gives the same bytes again, buffer payloads included.
TEST(ZMWriter, PresentationRoundTripsThroughEitherWriter)
{
    buildertest::CBuildResult original = buildertest::BuildTree(presentationfixture::MakePresentation());
    ASSERT_EQ(original.outcome, "ok");
    for (EMediaFileIds ids : kBothForms) {
        SCOPED_TRACE(ids == EMediaFileIds::kGuids ? "guids" : "numbers");
        Bytes written = WrittenFile(*original.root, ids);
        buildertest::CBuildResult reread = buildertest::BuildTree(written);
        ASSERT_EQ(reread.outcome, "ok");
        cftest::CGuidRenaming renaming;
        EXPECT_EQ(
            cftest::TreeDifference(*original.root, *reread.root, ids == EMediaFileIds::kNumbers ? &renaming : nullptr),
            "");
        EXPECT_EQ(WrittenFile(*reread.root, ids), written);

        // The parameters' descriptions come back whole: from the record, or
        // from the behaviour buffer when only name, value and subtype were written.
        const CCFParamRecord& speed = *reread.root->GetChild(1)->GetChild(0)->GetParamRecord(0);
        EXPECT_TRUE(speed.m_FormalName.Equals(CCFWideString(u"Speed")));
        EXPECT_EQ(speed.m_Max, 10.0f);
        EXPECT_EQ(speed.m_PublishLevel, kPublishAdvanced);
    }
}

// A value is written in its tag's kind: values of another type are converted,
// and what does not convert (or cannot be a value at all) fails the save.
TEST(ZMWriter, PropertiesAreWrittenInTheirTagsKind)
{
    const CGUID id(5, 6, 7, 8);
    struct Case {
        const char* name;
        int32_t property;
        CCFValueHolder value;
        const char* outcome;
        const char16_t* readBack;  // the text of the value read back
        int32_t readType;
    };
    const Case cases[] = {
        {"float into a long tag", 7, CCFValueHolder(CCFValue::NewFloat(12.75f)), "ok", u"12", CCFValue::LONG},
        {"text into a long tag", 7, CCFValueHolder(CCFWideString(u"640")), "ok", u"640", CCFValue::LONG},
        {"long into a text tag", 5, CCFValueHolder(42), "ok", u"42", CCFValue::STRING},
        {"long into a float tag", 178, CCFValueHolder(3), "ok", u"3.000000", CCFValue::FLOAT},
        {"long into a boolean tag", 173, CCFValueHolder(5), "ok", u"-1", CCFValue::BOOLEAN},
        {"digit tag", 145, CCFValueHolder(7), "ok", u"7", CCFValue::LONG},
        {"digit tag from text", 145, CCFValueHolder(CCFWideString(u"-48")), "ok", u"-48", CCFValue::LONG},
        {"digit tag out of range", 145, CCFValueHolder(40000), "canonical", nullptr, 0},
        {"guid into a long tag", 7, CCFValueHolder(id), "canonical", nullptr, 0},
        {"text into an id tag", kCFPropId, CCFValueHolder(CCFWideString::FromString(id.ToString())), "canonical",
         nullptr, 0},
        {"empty holder", 7, CCFValueHolder(), "canonical", nullptr, 0},
        {"a payload tag holds no value", kCFPropPayload, CCFValueHolder(1),
         "0x80004005: a property whose tag holds no value", nullptr, 0},
        {"an id without a tag", 14, CCFValueHolder(1), "0x80004005: a property id without a tag", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCFNode root(kCFNodePresentation);
        root.SetProperty(c.property, c.value);
        Bytes written;
        ASSERT_EQ(OutcomeOf([&] { written = WrittenFile(root, EMediaFileIds::kGuids); }), c.outcome);
        if (c.readBack == nullptr)
            continue;
        buildertest::CBuildResult reread = buildertest::BuildTree(written);
        ASSERT_EQ(reread.outcome, "ok");
        CCFValueHolder value;
        ASSERT_TRUE(reread.root->GetProperty(c.property, value));
        EXPECT_EQ(value.Get().GetType(), c.readType);
        CCFWideString text;
        value.GetString(text);
        EXPECT_EQ(text.ToText(), c.readBack);
    }
}

TEST(ZMWriter, NodesThatCannotBeWrittenFailTheSave)
{
    // A node type without a container tag.
    CCFNode unknown(5);
    EXPECT_EQ(OutcomeOf([&] { WrittenFile(unknown, EMediaFileIds::kNumbers); }),
              "0x80004005: a node type without a container tag");
    // Every buffer kind's type on a node that holds no payload: the kind's
    // own writer refuses it, none falls to another kind's writer.
    for (const CBufferKindRow& kind : GetBufferKindTable()) {
        CCFNode root(kCFNodePresentation);
        AddChild(root, kind.nodeType);
        EXPECT_EQ(OutcomeOf([&] { WrittenFile(root, EMediaFileIds::kNumbers); }),
                  "0x80004005: a buffer node without its kind's data")
            << kind.kind;
    }
    // A parameter without a value.
    CCFNode component(kCFNodeComponent);
    CCFParamRecord empty;
    empty.m_Name = CCFWideString(u"x");
    component.AddParamRecord(empty);
    for (EMediaFileIds ids : kBothForms)
        EXPECT_EQ(OutcomeOf([&] { WrittenFile(component, ids); }), "canonical");
}

TEST(ZMWriter, DeepTreeIsWrittenAndReadBack)
{
    constexpr int32_t kDepth = 100000;
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    CCFNode* last = root.get();
    for (int32_t i = 0; i < kDepth; ++i)
        last = &AddChild(*last, kCFNodeComponentList);
    last->SetProperty(7, CCFValueHolder(9));
    buildertest::CBuildResult reread = buildertest::BuildTree(WrittenFile(*root, EMediaFileIds::kNumbers));
    ASSERT_EQ(reread.outcome, "ok");
    EXPECT_EQ(cftest::TreeDifference(*root, *reread.root), "");
}

// A save replaces the file only when the whole new file is written.
TEST(ZMWriter, SaveReplacesTheFileOnlyWhenComplete)
{
    CScratchDirectory dir;
    const CString path = dir.TextOf("show.zm");
    auto tree = SmallTree();
    SaveMediaFile(*tree, path, EMediaFileIds::kGuids);
    const Bytes expected = WrittenFile(*tree, EMediaFileIds::kGuids);
    const std::string saved = dir.Read("show.zm");
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), expected);

    // A value that fails late in the tree: the good file stays, nothing else is left.
    CCFNode& late = AddChild(*tree->GetChild(1), kCFNodeComponent);
    late.SetProperty(7, CCFValueHolder(CGUID(1, 2, 3, 4)));
    EXPECT_EQ(OutcomeOf([&] { SaveMediaFile(*tree, path, EMediaFileIds::kNumbers); }), "canonical");
    EXPECT_EQ(dir.Read("show.zm"), saved);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
