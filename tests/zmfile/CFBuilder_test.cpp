// The tree builder over whole files: containers become nodes, buffer
// containers become their typed buffer nodes, parameter groups become records
// merged with the behaviour buffer's descriptions, and bad input ends in the
// system's error with nothing left built.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ComponentTypes.h"
#include "zmfile/AnimBufferPayload.h"
#include "zmfile/CFBuilderSupport.h"
#include "zmfile/CFImageBufferNode.h"
#include "zmfile/CFScriptBufferNode.h"
#include "zmfile/CFTreeCompare.h"
#include "zmfile/ImageBufferPayload.h"
#include "zmfile/ModelBufferPayload.h"
#include "zmfile/PayloadTestSupport.h"
#include "zmfile/ScriptBufferWholePayload.h"
#include "zmfile/SoundBufferPayload.h"
#include "zmfile/TextFontBufferPayload.h"
#include "zmfile/ZmFileBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using buildertest::BuildTree;
using payloadtest::Written;

// The first number separates components (1) from buffers (2), and the last one tells the members
// of each group apart.
const CGUID kFirstComponent(1, 0, 0, 1);
const CGUID kSecondComponent(1, 0, 0, 2);
const CGUID kBehaviorBuffer(2, 0, 0, 1);
const CGUID kModelBuffer(2, 0, 0, 2);
const CGUID kImageBuffer(2, 0, 0, 3);
const CGUID kAnimBuffer(2, 0, 0, 4);
const CGUID kSoundBuffer(2, 0, 0, 5);
const CGUID kTextBuffer(2, 0, 0, 6);
const CGUID kFontBuffer(2, 0, 0, 7);

// Fills in the formal name, the maximum and the publish level, none of which Group writes into a
// file. When a component's record shows them after a load, they must have come from the behaviour
// buffer.
CCFParamRecord Described(const char16_t* name, std::unique_ptr<CCFValue> value, const char16_t* formal, float max)
{
    CCFParamRecord param;
    param.m_Name = CCFWideString(name);
    param.m_FormalName = CCFWideString(formal);
    param.m_Value.Attach(std::move(value));
    param.m_Max = max;
    param.m_PublishLevel = kPublishAdvanced;
    return param;
}

// Serves both as the payload written into the files and as the source of the expected records, so
// a change here moves both sides together. The order speed, count, label matters because
// ExpectedPresentation picks the records by index, and the value types differ so that the merge
// has a FLOAT, a LONG and a string to deal with.
CCFScriptBufferNode MakeBehavior()
{
    CCFScriptBufferNode node;
    node.m_BehaviorName = CCFWideString(u"Spin");
    node.m_ScriptText = CCFWideString(u"function step() {}");
    node.AllocParams(3);
    *node.GetParam(0) = Described(u"speed", CCFValue::NewFloat(1.0f), u"Speed", 10);
    *node.GetParam(1) = Described(u"count", CCFValue::NewLong(1), u"Count", 5);
    *node.GetParam(2) = Described(u"label", CCFValue::NewString(CCFWideString(u"hi")), u"Label", 0);
    return node;
}

CCFModelBufferNode MakeModel()
{
    CCFModelBufferNode node;
    // The 2 and the 3 differ so that the presentation test would notice if they came back swapped.
    node.ResetToPrimitive(kPrimitiveBox, 2, 3);
    return node;
}

CCFImageBufferNode MakeImage()
{
    CCFImageBufferNode node;
    node.SetDimensions(2, 1);
    // Two pixels in one row at four bytes each make the eight bytes given here.
    node.AdoptPixels({1, 2, 3, 4, 5, 6, 7, 8}, 4);
    node.SetLossless(1);
    return node;
}

CCFAnimBufferNode MakeAnim()
{
    CCFAnimBufferNode node;
    node.AllocKeys(2);
    *node.GetKey(0) = {0, 0.0f, 0, 0, 10.0f, 50.0f, 0};
    *node.GetKey(1) = {1000, 5.0f, -1, -1, -1.0f, -1.0f, 0};
    // Runs after both keys are filled in, because the eases are derived from what the keys hold.
    node.DeriveEases();
    return node;
}

CCFSoundBufferNode MakeSound()
{
    CCFSoundBufferNode node;
    node.Allocate(40);
    for (int32_t i = 0; i < 40; ++i)
        node.GetData()[i] = static_cast<uint8_t>(i);
    return node;
}

CCFFontBufferNode MakeFont()
{
    CCFFontBufferNode node;
    node.SetName(CCFWideString(u"Serif"));
    const uint8_t file[] = {9, 8, 7, 6, 5};
    // The length must stay equal to the number of bytes in the array above.
    node.SetData(file, 5);
    return node;
}

// A parameter group: name, a typed value (inner kind and its bytes), subtype.
void Group(CZmFileBuilder& f, std::u16string_view name, auto&& value, int32_t subtype)
{
    // The callback writes into the open 4003 container and must leave it open, since the first
    // Close below ends it. The second Close ends the group itself, after the subtype.
    f.Open(4000).Text(4001, name).Open(4003);
    value(f);
    f.Close().Long(4005, subtype).Close();
}

void Buffer(CZmFileBuilder& f, const CGUID& id, int32_t classCode, const Bytes& payload)
{
    // The class code has to come before the 3500 payload. The bad-input test writes the two the
    // other way round and expects the load to fail with "canonical".
    f.OpenCounted(2511, 0).GuidId(3009, id).Long(3006, classCode).Open(3500).Bytes(payload).Close().Close();
}

// Builds the file that ExpectedPresentation mirrors by hand. The containers directly under 2517
// become the root's children in the order written here, and the test looks them up by index, so a
// container that is added or moved needs the same change in both places.
Bytes MakePresentation()
{
    CZmFileBuilder f;
    f.Header(1, 6).OpenCounted(2517, 8);
    f.OpenCounted(2507, 0).Text(12000, u"Show").Long(3019, 640).Close();
    f.OpenCounted(2504, 2);
    // The component names its buffer by id before the buffer appears in the file, so its
    // parameters can only be merged once the buffer has been read further on.
    f.OpenCounted(2505, 0).GuidId(3009, kFirstComponent).Long(3006, kTypeBehavior).GuidId(3001, kBehaviorBuffer);
    // The value is stored as the text "2.5" although the buffer describes speed as a FLOAT, which
    // makes the merge convert it. No group is written for "label", so that record has to come from
    // the buffer alone.
    Group(f, u"speed", [](CZmFileBuilder& b) { b.I8(7).Units(u"2.5"); }, 0);
    Group(f, u"count", [](CZmFileBuilder& b) { b.I8(5).I32(4); }, 1);
    f.Close();
    // Uses the buffer through the first component, which comes earlier.
    f.OpenCounted(2505, 0).GuidId(3009, kSecondComponent).GuidId(3003, kFirstComponent).Long(3006, kTypeBehavior);
    f.Close().Close();

    // The behaviour buffer holds a value after its payload; the model buffer
    // a child container before it.
    f.OpenCounted(2511, 0).GuidId(3009, kBehaviorBuffer).Long(3006, kTypeBehavior);
    f.Open(3500).Bytes(Written([](CDataOutputStream& out) { WriteScriptBufferPayload(MakeBehavior(), out); })).Close();
    f.Text(12000, u"after").Close();
    f.OpenCounted(2511, 1).GuidId(3009, kModelBuffer).Long(3006, kTypeModel);
    // This child is complete before the payload arrives, so the finished model buffer node has to
    // end up with a child that was read first.
    f.OpenCounted(2524, 0).Long(3019, 7).Close();
    f.Open(3500).Bytes(Written([](CDataOutputStream& out) { ModelBufferWriter(MakeModel(), out); })).Close().Close();
    Buffer(f, kImageBuffer, kTypeImage, Written([](CDataOutputStream& out) { ImageBufferWriter(MakeImage(), out); }));
    Buffer(f, kAnimBuffer, kTypeAnimationTrack,
           Written([](CDataOutputStream& out) { AnimBufferWriter(MakeAnim(), out); }));
    Buffer(f, kSoundBuffer, kTypeSound, Written([](CDataOutputStream& out) { SoundBufferWriter(MakeSound(), out); }));
    Buffer(f, kTextBuffer, kTypeText,
           Written([](CDataOutputStream& out) { TextBufferWriter(CCFTextBufferNode(), out); }));
    // The font does not go through Buffer because it uses container 2525 and payload tag 3501, and
    // it carries no class code.
    f.OpenCounted(2525, 0).GuidId(3009, kFontBuffer);
    f.Open(3501).Bytes(Written([](CDataOutputStream& out) { FontBufferWriter(MakeFont(), out); })).Close().Close();
    f.Close();
    return f.Data();
}

template <class Node = CCFNode>
Node& Add(CCFNode& parent, std::unique_ptr<Node> child)
{
    // The reference is taken before the move, which leaves child null. The parent owns the node
    // from then on.
    Node& added = *child;
    parent.AddChild(std::move(child));
    return added;
}

void Set(CCFNode& node, int32_t id, CCFValueHolder value) { node.SetProperty(id, value); }

// The buffer nodes here stay empty apart from their properties and children, because the tree
// comparison does not look at their payloads. The test checks those separately.
std::unique_ptr<CCFNode> ExpectedPresentation()
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    CCFNode& settings = Add(*root, std::make_unique<CCFNode>(kCFNodePresentationSettings));
    // Shows how file tags map to properties: the text under tag 12000 arrives as property 5, and
    // the number under tag 3019 as property 7.
    Set(settings, 5, CCFValueHolder(CCFWideString(u"Show")));
    Set(settings, 7, CCFValueHolder(640));

    // Merged with the buffer: "speed" converts its text to the buffer's
    // FLOAT, "count" keeps its own LONG, "label" arrives from the buffer.
    CCFNode& list = Add(*root, std::make_unique<CCFNode>(kCFNodeComponentList));
    CCFNode& first = Add(list, std::make_unique<CCFNode>(kCFNodeComponent));
    Set(first, kCFPropId, CCFValueHolder(kFirstComponent));
    Set(first, kCFPropClassCode, CCFValueHolder(kTypeBehavior));
    Set(first, kCFPropBufferId, CCFValueHolder(kBehaviorBuffer));
    CCFScriptBufferNode behavior = MakeBehavior();
    // Copying the buffer's record and replacing only its value keeps the formal name, the maximum
    // and the publish level, which is what a merged record should look like.
    CCFParamRecord speed = *behavior.GetParam(0);
    speed.m_Value.Attach(CCFValue::NewFloat(2.5f));
    first.AddParamRecord(speed);
    CCFParamRecord count = *behavior.GetParam(1);
    count.m_Value.Attach(CCFValue::NewLong(4));
    first.AddParamRecord(count);
    first.AddParamRecord(*behavior.GetParam(2));
    CCFNode& second = Add(list, std::make_unique<CCFNode>(kCFNodeComponent));
    Set(second, kCFPropId, CCFValueHolder(kSecondComponent));
    Set(second, kCFPropSourceId, CCFValueHolder(kFirstComponent));
    Set(second, kCFPropClassCode, CCFValueHolder(kTypeBehavior));
    // The second component has no groups of its own and expects the buffer's values, 1.0 for speed
    // and 1 for count, and not the 2.5 and 4 that the first component sets for itself.
    for (int32_t i = 0; i < 3; ++i)
        second.AddParamRecord(*behavior.GetParam(i));

    // Adds a buffer node under the root with its id. A class code of 0 means that the file has
    // none, so no such property is expected; the font buffer relies on this.
    auto buffer = [&](std::unique_ptr<CCFNode> node, const CGUID& id, int32_t classCode) -> CCFNode& {
        CCFNode& added = Add(*root, std::move(node));
        Set(added, kCFPropId, CCFValueHolder(id));
        if (classCode)
            Set(added, kCFPropClassCode, CCFValueHolder(classCode));
        return added;
    };
    Set(buffer(std::make_unique<CCFScriptBufferNode>(), kBehaviorBuffer, kTypeBehavior), 5,
        CCFValueHolder(CCFWideString(u"after")));
    CCFNode& model = buffer(std::make_unique<CCFModelBufferNode>(), kModelBuffer, kTypeModel);
    Set(Add(model, std::make_unique<CCFNode>(kCFNodeList)), 7, CCFValueHolder(7));
    buffer(std::make_unique<CCFImageBufferNode>(), kImageBuffer, kTypeImage);
    buffer(std::make_unique<CCFAnimBufferNode>(), kAnimBuffer, kTypeAnimationTrack);
    buffer(std::make_unique<CCFSoundBufferNode>(), kSoundBuffer, kTypeSound);
    buffer(std::make_unique<CCFTextBufferNode>(), kTextBuffer, kTypeText);
    buffer(std::make_unique<CCFFontBufferNode>(), kFontBuffer, 0);
    return root;
}

TEST(CFBuilder, PresentationLoadsIntoTheExpectedTree)
{
    buildertest::CBuildResult result = BuildTree(MakePresentation());
    // Both checks are ASSERTs because the lines after them dereference the root, which is null
    // after a failed load.
    ASSERT_EQ(result.outcome, "ok");
    ASSERT_NE(result.root, nullptr);
    EXPECT_EQ(cftest::TreeDifference(*ExpectedPresentation(), *result.root), "");

    // What the tree comparison leaves out: the merged descriptors and the
    // buffer readers' own content.
    CCFNode& root = *result.root;
    // Child 1 of the root is the component list and its child 0 the first component. Children 2 to
    // 8 are the buffers in file order, from behaviour to font.
    const CCFParamRecord& speed = *root.GetChild(1)->GetChild(0)->GetParamRecord(0);
    EXPECT_TRUE(speed.m_FormalName.Equals(CCFWideString(u"Speed")));
    EXPECT_EQ(speed.m_Max, 10.0f);
    EXPECT_EQ(speed.m_PublishLevel, kPublishAdvanced);
    EXPECT_EQ(root.GetChild(1)->GetChild(0)->GetParamRecord(1)->m_Max, 5.0f);
    EXPECT_EQ(root.GetChild(1)->GetChild(1)->GetParamRecord(0)->m_PublishLevel, kPublishAdvanced);
    // A dynamic_cast to a reference throws when the node has another type, so these casts also
    // check that each payload produced its own typed buffer node.
    EXPECT_TRUE(dynamic_cast<CCFScriptBufferNode&>(*root.GetChild(2)).m_BehaviorName.Equals(CCFWideString(u"Spin")));
    int32_t form = 0, a = 0, b = 0;
    dynamic_cast<CCFModelBufferNode&>(*root.GetChild(3)).GetPrimitive(form, a, b);
    EXPECT_EQ(form, kPrimitiveBox);
    // Packs two single digits into one number, so that 2 and 3 give 23 and a swap would give 32.
    // The image check below does the same with width 2 and height 1.
    EXPECT_EQ(a * 10 + b, 23);
    // The child was read before the payload, so this makes sure that it points back to the model
    // buffer node that finally holds it.
    EXPECT_EQ(root.GetChild(3)->GetChild(0)->GetParent(), root.GetChild(3));
    int32_t width = 0, height = 0;
    dynamic_cast<CCFImageBufferNode&>(*root.GetChild(4)).GetSize(width, height);
    EXPECT_EQ(width * 10 + height, 21);
    EXPECT_EQ(dynamic_cast<CCFAnimBufferNode&>(*root.GetChild(5)).GetKeyCount(), 2);
    EXPECT_EQ(dynamic_cast<CCFSoundBufferNode&>(*root.GetChild(6)).GetSize(), 40);
    EXPECT_TRUE(dynamic_cast<CCFFontBufferNode&>(*root.GetChild(8)).GetName().Equals(CCFWideString(u"Serif")));
}

TEST(CFBuilder, RootOfValuesOnlyAndBufferAsRoot)
{
    CZmFileBuilder values;
    // The root has no child containers, only a number under tag 3019, which is expected as
    // property 7 on the root itself.
    values.Header(1, 6).OpenCounted(2517, 0).Long(3019, 3).Close();
    buildertest::CBuildResult plain = BuildTree(values.Data());
    ASSERT_EQ(plain.outcome, "ok");
    auto expected = std::make_unique<CCFNode>(kCFNodePresentation);
    Set(*expected, 7, CCFValueHolder(3));
    EXPECT_EQ(cftest::TreeDifference(*expected, *plain.root), "");

    // A buffer container at the top: its buffer node becomes the root.
    CZmFileBuilder top;
    top.Header(1, 6);
    Buffer(top, kSoundBuffer, kTypeSound, Written([](CDataOutputStream& out) { SoundBufferWriter(MakeSound(), out); }));
    buildertest::CBuildResult buffer = BuildTree(top.Data());
    ASSERT_EQ(buffer.outcome, "ok");
    EXPECT_EQ(buffer.root->GetType(), kCFNodeSoundBuffer);
    // The id is a value inside the buffer container, so finding it here shows that the container's
    // properties also reach a buffer node that has no parent.
    EXPECT_TRUE(buffer.root->HasProperty(kCFPropId));
}

// Numbered ids that repeat name one object: a component whose buffer id
// repeats the buffer's number gets its parameters; a component whose source
// comes later in the file gets nothing through it.
TEST(CFBuilder, RepeatedNumberedIdsReferToOneObject)
{
    CZmFileBuilder f;
    f.Header(2, 6).OpenCounted(2517, 2).OpenCounted(2504, 3);
    // Component 7 names buffer 9, which appears only after the list. The shared number is the only
    // link between them.
    f.OpenCounted(2505, 0).NumberId(3009, 7).Long(3006, kTypeBehavior).NumberId(3001, 9).Close();
    // Component 8 names component 10 as its source, and 10 starts only afterwards. Component 10
    // does get its three parameters from buffer 9, so the 0 expected for component 8 comes from
    // the order in the file. In MakePresentation the source stands first and its parameters do
    // arrive.
    f.OpenCounted(2505, 0).NumberId(3009, 8).NumberId(3003, 10).Close();
    f.OpenCounted(2505, 0).NumberId(3009, 10).NumberId(3001, 9).Close();
    f.Close();
    f.OpenCounted(2511, 0).NumberId(3009, 9).Long(3006, kTypeBehavior);
    f.Open(3500).Bytes(Written([](CDataOutputStream& out) { WriteScriptBufferPayload(MakeBehavior(), out); })).Close();
    // The first Close ends the buffer and the second the root; the list was already closed before
    // the buffer began.
    f.Close().Close();
    buildertest::CBuildResult result = BuildTree(f.Data());
    ASSERT_EQ(result.outcome, "ok");
    const CCFNode& list = *result.root->GetChild(0);
    EXPECT_EQ(list.GetChild(0)->GetParamRecordCount(), 3);
    EXPECT_EQ(list.GetChild(1)->GetParamRecordCount(), 0);
    EXPECT_EQ(list.GetChild(2)->GetParamRecordCount(), 3);
}

TEST(CFBuilder, BadInputFailsWithTheSystemsErrorAndLeavesNothing)
{
    // One valid payload serves all the cases, so a case that uses it fails because of where it is
    // placed or what surrounds it.
    const Bytes behavior = Written([](CDataOutputStream& out) { WriteScriptBufferPayload(MakeBehavior(), out); });
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, which is why the payload
        // is handed in as an argument.
        void (*body)(CZmFileBuilder&, const Bytes&);
        const char* outcome;
    };
    const Case cases[] = {
        {"name outside a group", [](CZmFileBuilder& f, const Bytes&) { f.Text(4001, u"speed"); }, "0x80004005"},
        {"value outside a group",
         [](CZmFileBuilder& f, const Bytes&) { f.Open(4003).I8(5).I32(1).Close(); }, "0x80004005"},
        {"subtype outside a group", [](CZmFileBuilder& f, const Bytes&) { f.Long(4005, 1); }, "0x80004005"},
        {"payload before its class code",
         [](CZmFileBuilder& f, const Bytes& payload) {
             // The class code is present but follows the payload, so it is not yet known when the
             // payload has to be read.
             f.OpenCounted(2511, 0).Open(3500).Bytes(payload).Close().Long(3006, kTypeBehavior).Close();
         },
         "canonical"},
        {"payload of a class without buffers",
         [](CZmFileBuilder& f, const Bytes& payload) {
             // The class code comes first, as it should, but names a class that has no buffer
             // payload, and the outcome differs from that of a missing code.
             f.OpenCounted(2511, 0).Long(3006, kTypeScene).Open(3500).Bytes(payload).Close().Close();
         },
         "0x80004005"},
        {"component without an id", [](CZmFileBuilder& f, const Bytes&) { f.OpenCounted(2505, 0).Close(); },
         "canonical"},
        {"parameter text that is no number",
         [](CZmFileBuilder& f, const Bytes& payload) {
             // The component needs the buffer that follows: "fast" is a valid text value, and it
             // fails only because the buffer describes speed as a FLOAT. The "2.5" in
             // MakePresentation takes the same path and converts.
             f.OpenCounted(2505, 0).GuidId(3009, kFirstComponent).GuidId(3001, kBehaviorBuffer);
             Group(f, u"speed", [](CZmFileBuilder& b) { b.I8(7).Units(u"fast"); }, 0);
             f.Close();
             Buffer(f, kBehaviorBuffer, kTypeBehavior, payload);
         },
         "0x80004005"},
    };
    for (const Case& c : cases) {
        CZmFileBuilder f;
        // Each body runs inside an open 2507 container under the root. The two Close calls after
        // it belong to these two containers, so a body has to close whatever it opens itself.
        f.Header(1, 6).OpenCounted(2517, 1).OpenCounted(2507, 0);
        c.body(f, behavior);
        f.Close().Close();
        buildertest::CBuildResult result = BuildTree(f.Data());
        // EXPECT together with the case name lets the remaining cases run after a mismatch and
        // shows which one failed.
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        // The flag is set when the load failed and the builder still handed out a root, so this
        // checks that no partly built tree survives the error.
        EXPECT_FALSE(result.rootLeftAfterFailure) << c.name;
    }
}

}  // namespace
