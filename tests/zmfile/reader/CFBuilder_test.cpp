// The tree builder over whole files: containers become nodes, buffer
// containers become their typed buffer nodes, parameter groups become records
// merged with the behaviour buffer's descriptions, and bad input ends in the
// system's error with nothing left built.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/values/ComponentTypes.h"
#include "zmfile/CFBuilderSupport.h"
#include "zmfile/CFTreeCompare.h"
#include "zmfile/PayloadTestSupport.h"
#include "zmfile/PresentationFixture.h"
#include "zmfile/ZmFileBuilder.h"
#include "zmfile/image/ImageBufferPayload.h"
#include "zmfile/payloads/AnimBufferPayload.h"
#include "zmfile/payloads/CFImageBufferNode.h"
#include "zmfile/payloads/CFScriptBufferNode.h"
#include "zmfile/payloads/ModelBufferPayload.h"
#include "zmfile/payloads/ScriptBufferWholePayload.h"
#include "zmfile/payloads/SoundBufferPayload.h"
#include "zmfile/payloads/TextFontBufferPayload.h"

namespace {

using buildertest::BuildTree;
using namespace presentationfixture;

// Hands the child to the parent and returns it under its own type, so calls can go on filling it.
// The reference is taken before the move, since the pointer is empty afterwards.
template <class Node = CCFNode>
Node& Add(CCFNode& parent, std::unique_ptr<Node> child)
{
    Node& added = *child;
    parent.AddChild(std::move(child));
    return added;
}

// Takes the holder by value, so callers can build one in place and SetProperty still receives a
// named object.
void Set(CCFNode& node, int32_t id, CCFValueHolder value)
{
    node.SetProperty(id, value);
}

// Builds by hand the tree that MakePresentation should load into. The order of children matters:
// settings at 0, the component list at 1, then the behaviour, model, image, animation, sound, text
// and font buffers at 2 to 8. The load test reaches nodes by these indexes, so a node inserted
// here moves the ones checked there.
std::unique_ptr<CCFNode> ExpectedPresentation()
{
    auto root = std::make_unique<CCFNode>(kCFNodePresentation);
    CCFNode& settings = Add(*root, std::make_unique<CCFNode>(kCFNodePresentationSettings));
    Set(settings, 5, CCFValueHolder(CCFWideString(u"Show")));
    Set(settings, 7, CCFValueHolder(640));

    // Merged with the buffer: "speed" converts its text to the buffer's
    // FLOAT, "count" keeps its own LONG, "label" arrives from the buffer.
    CCFNode& list = Add(*root, std::make_unique<CCFNode>(kCFNodeComponentList));
    CCFNode& first = Add(list, std::make_unique<CCFNode>(kCFNodeComponent));
    Set(first, kCFPropId, CCFValueHolder(kFirstComponent));
    Set(first, kCFPropClassCode, CCFValueHolder(kTypeBehavior));
    Set(first, kCFPropBufferId, CCFValueHolder(kBehaviorBuffer));
    // The expected records start as copies of the fixture's own descriptions, so names and limits
    // are written down in one place and only the values differ.
    CCFScriptBufferNode behavior = MakeBehavior();
    CCFParamRecord speed = *behavior.GetParam(0);
    speed.m_Value.Attach(CCFValue::NewFloat(2.5f));
    first.AddParamRecord(speed);
    CCFParamRecord count = *behavior.GetParam(1);
    count.m_Value.Attach(CCFValue::NewLong(4));
    first.AddParamRecord(count);
    first.AddParamRecord(*behavior.GetParam(2));
    // This component names no buffer, only the first component as its source. Its three records
    // therefore have to arrive through that source, and with no values of its own it shows the
    // buffer's unchanged.
    CCFNode& second = Add(list, std::make_unique<CCFNode>(kCFNodeComponent));
    Set(second, kCFPropId, CCFValueHolder(kSecondComponent));
    Set(second, kCFPropSourceId, CCFValueHolder(kFirstComponent));
    Set(second, kCFPropClassCode, CCFValueHolder(kTypeBehavior));
    for (int32_t i = 0; i < 3; ++i)
        second.AddParamRecord(*behavior.GetParam(i));

    // Attaches a buffer node to the root with its id. A class code of 0 means that the property is
    // left out altogether, not set to zero, which is what the font buffer expects.
    auto buffer = [&](std::unique_ptr<CCFNode> node, const CGUID& id, int32_t classCode) -> CCFNode& {
        CCFNode& added = Add(*root, std::move(node));
        Set(added, kCFPropId, CCFValueHolder(id));
        if (classCode)
            Set(added, kCFPropClassCode, CCFValueHolder(classCode));
        return added;
    };
    Set(buffer(std::make_unique<CCFScriptBufferNode>(), kBehaviorBuffer, kTypeBehavior), 5,
        CCFValueHolder(CCFWideString(u"after")));
    // A buffer node can hold children like a plain node: the model carries a list node with a
    // property of its own.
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
    // The outcome and the root are asserted before the comparison, since the code below
    // dereferences the root and a failed load has none.
    buildertest::CBuildResult result = BuildTree(MakePresentation());
    ASSERT_EQ(result.outcome, "ok");
    ASSERT_NE(result.root, nullptr);
    EXPECT_EQ(cftest::TreeDifference(*ExpectedPresentation(), *result.root), "");

    // What the tree comparison leaves out: the merged descriptors and the
    // buffer readers' own content.
    CCFNode& root = *result.root;
    // Child 1 of the root is the component list, its child 0 the first component, and record 0 is
    // "speed". Its value came from the file, while the formal name, maximum and publish level can
    // only have come from the buffer's description.
    const CCFParamRecord& speed = *root.GetChild(1)->GetChild(0)->GetParamRecord(0);
    EXPECT_TRUE(speed.m_FormalName.Equals(CCFWideString(u"Speed")));
    EXPECT_EQ(speed.m_Max, 10.0f);
    EXPECT_EQ(speed.m_PublishLevel, kPublishAdvanced);
    EXPECT_EQ(root.GetChild(1)->GetChild(0)->GetParamRecord(1)->m_Max, 5.0f);
    EXPECT_EQ(root.GetChild(1)->GetChild(1)->GetParamRecord(0)->m_PublishLevel, kPublishAdvanced);
    // A cast to a reference throws std::bad_cast when the node has another class, so this line and
    // the casts below also check that each buffer container became its typed node.
    EXPECT_TRUE(dynamic_cast<CCFScriptBufferNode&>(*root.GetChild(2)).m_BehaviorName.Equals(CCFWideString(u"Spin")));
    int32_t form = 0, a = 0, b = 0;
    dynamic_cast<CCFModelBufferNode&>(*root.GetChild(3)).GetPrimitive(form, a, b);
    EXPECT_EQ(form, kPrimitiveBox);
    // Packs two small numbers into one check: 2 and 3 give 23, while swapped they would give 32.
    EXPECT_EQ(a * 10 + b, 23);
    // The child must point back at the typed model node it hangs from, a link that the walk down
    // through GetChild would not show to be wrong.
    EXPECT_EQ(root.GetChild(3)->GetChild(0)->GetParent(), root.GetChild(3));
    int32_t width = 0, height = 0;
    dynamic_cast<CCFImageBufferNode&>(*root.GetChild(4)).GetSize(width, height);
    // Width 2 and height 1 give 21; swapped they would give 12.
    EXPECT_EQ(width * 10 + height, 21);
    EXPECT_EQ(dynamic_cast<CCFAnimBufferNode&>(*root.GetChild(5)).GetKeyCount(), 2);
    EXPECT_EQ(dynamic_cast<CCFSoundBufferNode&>(*root.GetChild(6)).GetSize(), 40);
    EXPECT_TRUE(dynamic_cast<CCFFontBufferNode&>(*root.GetChild(8)).GetName().Equals(CCFWideString(u"Serif")));
}

TEST(CFBuilder, RootOfValuesOnlyAndBufferAsRoot)
{
    CZmFileBuilder values;
    // Value tag 3019 has to arrive as property 7 of the presentation node, which is how the
    // expected tree below is built.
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
    // The root takes the type of the buffer, with no presentation node put around it, and it still
    // receives its id property.
    EXPECT_EQ(buffer.root->GetType(), kCFNodeSoundBuffer);
    EXPECT_TRUE(buffer.root->HasProperty(kCFPropId));
}

// Progress reaches the load's receiver unchanged; a stop raised there ends
// the load with nothing built.
TEST(CFBuilder, ProgressReachesTheLoadAndCanStopIt)
{
    // Keeps the reports as pairs and can end the load by throwing from inside the callback. A
    // stopAt of -1 never stops; otherwise the first report whose current value has reached stopAt
    // throws, after it has been kept.
    struct CProgress : ILoadProgress {
        void OnParseProgress(int32_t current, int32_t total) override
        {
            reports.push_back({current, total});
            if (stopAt >= 0 && current >= stopAt)
                ZV_THROW(kErrorGeneric);
        }
        std::vector<std::pair<int32_t, int32_t>> reports;
        int32_t stopAt = -1;
    };
    CProgress progress;
    buildertest::CBuildResult done = BuildTree(MakePresentation(), &progress);
    ASSERT_EQ(done.outcome, "ok");
    ASSERT_FALSE(progress.reports.empty());
    // Pins both ends of the scale: the first report is 0 of 30000 and the last is 30000 of 30000,
    // so a receiver sees the start as well as the completion.
    EXPECT_EQ(progress.reports.front(), std::make_pair(0, 30000));
    EXPECT_EQ(progress.reports.back(), std::make_pair(30000, 30000));

    CProgress stopping;
    // The opening report of 0 passes, and the first one of 1 or more throws, so the load stops
    // while it is under way.
    stopping.stopAt = 1;
    buildertest::CBuildResult stopped = BuildTree(MakePresentation(), &stopping);
    // The code stands alone, without the colon and text that the builder's own failures carry, so
    // this is the receiver's error passed on as it was thrown.
    EXPECT_EQ(stopped.outcome, "0x80004005");
    EXPECT_EQ(stopped.root, nullptr);
}

// A sink hears each component of the asset list once it is attached, hears
// of the merge before it changes one, and hears once that the tree goes when
// a load fails; a tree taken whole is the taker's to report.
TEST(CFBuilder, ASinkHearsOfListedComponentsTheirMergeAndAFailedTree)
{
    // Writes down each call as a line of text, so that one comparison checks the calls, their
    // order and the state of the node at that moment. Components are named by their id, because
    // the sink sees only the node.
    struct CSink : IFinishedComponentSink {
        void OnComponentFinished(const CCFNode& node) override
        {
            // A call made before the node has a parent would add " unattached" and so fail the
            // comparison.
            heard.push_back("finished " + Name(node) + (node.GetParent() ? "" : " unattached"));
        }
        void OnComponentChanging(const CCFNode& node) override
        {
            // The record count shows that the call comes ahead of the merge: the first component
            // still has the 2 records from the file here, although it ends with 3.
            heard.push_back("changing " + Name(node) + " records " + std::to_string(node.GetParamRecordCount()));
        }
        void OnTreeDiscarded() override { heard.push_back("discarded"); }
        static std::string Name(const CCFNode& node)
        {
            CGUID id;
            node.GetPropertyRef(kCFPropId).GetGuid(id);
            return id == kFirstComponent ? "first" : id == kSecondComponent ? "second" : "other";
        }
        std::vector<std::string> heard;
    };
    // The expected list has no "discarded" in it, so a load that succeeds must not send that call.
    CSink whole;
    buildertest::CBuildResult done =
        BuildTree(MakePresentation(), nullptr, CFBuilder::kDefaultMergedParamLimit, &whole);
    ASSERT_EQ(done.outcome, "ok");
    // The second uses the buffer through its source, so the merge gives it records.
    EXPECT_EQ(whole.heard, (std::vector<std::string>{"finished first", "finished second", "changing first records 2",
                                                     "changing second records 0"}));
    EXPECT_EQ(done.root->GetChild(1)->GetChild(1)->GetParamRecordCount(), 3);

    const Bytes file = MakePresentation();
    // Throws at the final report, where current equals total, so the load fails as late as its
    // progress allows, with both components already announced.
    struct CStopAtTheEnd : ILoadProgress {
        void OnParseProgress(int32_t current, int32_t total) override
        {
            if (current == total)
                ZV_THROW(kErrorGeneric);
        }
    } stop;
    // One sink for each way to fail: a stop at the last report, a file cut by three bytes, and a
    // merge limit of 1. The merge needs four records here, "label" for the first component and
    // three for the second, so the limit is passed part of the way through.
    CSink stopped, truncated, limited;
    EXPECT_NE(BuildTree(file, &stop, CFBuilder::kDefaultMergedParamLimit, &stopped).outcome, "ok");
    EXPECT_NE(BuildTree(Bytes(file.begin(), file.end() - 3), nullptr, CFBuilder::kDefaultMergedParamLimit, &truncated)
                  .outcome,
              "ok");
    EXPECT_NE(BuildTree(file, nullptr, 1, &limited).outcome, "ok");
    for (const CSink* failed : {&stopped, &truncated, &limited}) {
        // The calls between the two components and the end are left open, since a merge that fails
        // midway may already have announced changes. The assertion also keeps begin() + 2 and
        // back() within the vector.
        ASSERT_GE(failed->heard.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(failed->heard.begin(), failed->heard.begin() + 2),
                  (std::vector<std::string>{"finished first", "finished second"}));
        EXPECT_EQ(failed->heard.back(), "discarded");
        // Being last is not enough: a second "discarded" earlier in the list would still pass the
        // check above, so the count is taken as well.
        EXPECT_EQ(std::count(failed->heard.begin(), failed->heard.end(), "discarded"), 1);
    }
}

// Numbered ids that repeat name one object: a component whose buffer id
// repeats the buffer's number gets its parameters; a component whose source
// comes later in the file gets nothing through it.
TEST(CFBuilder, RepeatedNumberedIdsReferToOneObject)
{
    CZmFileBuilder f;
    f.Header(2, 6).OpenCounted(2517, 2).OpenCounted(2504, 3);
    // Component 7 names buffer 9, which has not been read yet; the container that carries 9 as its
    // own id follows after the list.
    f.OpenCounted(2505, 0).NumberId(3009, 7).Long(3006, kTypeBehavior).NumberId(3001, 9).Close();
    // Component 8 names 10 as its source, and 10 is the next component, so the source is not known
    // yet when 8 finishes and 8 ends with no records.
    f.OpenCounted(2505, 0).NumberId(3009, 8).NumberId(3003, 10).Close();
    f.OpenCounted(2505, 0).NumberId(3009, 10).NumberId(3001, 9).Close();
    f.Close();
    // The number 9 written here as the buffer's own id must match the 9 in the components above,
    // although each is written out separately.
    f.OpenCounted(2511, 0).NumberId(3009, 9).Long(3006, kTypeBehavior);
    f.Open(3500).Bytes(Written([](CDataOutputStream& out) { WriteScriptBufferPayload(MakeBehavior(), out); })).Close();
    f.Close().Close();
    buildertest::CBuildResult result = BuildTree(f.Data());
    ASSERT_EQ(result.outcome, "ok");
    const CCFNode& list = *result.root->GetChild(0);
    EXPECT_EQ(list.GetChild(0)->GetParamRecordCount(), 3);
    EXPECT_EQ(list.GetChild(1)->GetParamRecordCount(), 0);
    // The component that came too late to serve as a source still gets the three parameters from
    // the buffer it names itself.
    EXPECT_EQ(list.GetChild(2)->GetParamRecordCount(), 3);
}

// A source is found among the components finished before the one naming it,
// wherever they sit: here the first lookup comes after a nested component
// finished inside its parent.
TEST(CFBuilder, SourcesAreFoundAmongEarlierComponentsAtAnyDepth)
{
    CZmFileBuilder f;
    f.Header(2, 6).OpenCounted(2517, 2).OpenCounted(2504, 4);
    f.OpenCounted(2505, 0).NumberId(3009, 7).Long(3006, kTypeBehavior).NumberId(3001, 9);
    // Component 11 opens and closes while 7 is still open, so it finishes first, and the list of
    // finished components begins with one that is not a direct child of the component list.
    f.OpenCounted(2505, 0).NumberId(3009, 11).NumberId(3001, 9).Close();
    f.Close();
    // Its source is 11, which sits one level deeper, so a search limited to the children of the
    // component list would not find it.
    f.OpenCounted(2505, 0).NumberId(3009, 12).NumberId(3003, 11).Close();
    f.OpenCounted(2505, 0).NumberId(3009, 13).NumberId(3003, 7).Close();
    // Component 14 names 15, which follows it. Number 15 has a buffer of its own, so the 0 records
    // expected for 14 come from the order in the file and not from a source without parameters.
    f.OpenCounted(2505, 0).NumberId(3009, 14).NumberId(3003, 15).Close();
    f.OpenCounted(2505, 0).NumberId(3009, 15).NumberId(3001, 9).Close();
    f.Close();
    f.OpenCounted(2511, 0).NumberId(3009, 9).Long(3006, kTypeBehavior);
    f.Open(3500).Bytes(Written([](CDataOutputStream& out) { WriteScriptBufferPayload(MakeBehavior(), out); })).Close();
    f.Close().Close();
    buildertest::CBuildResult result = BuildTree(f.Data());
    ASSERT_EQ(result.outcome, "ok");
    const CCFNode& list = *result.root->GetChild(0);
    EXPECT_EQ(list.GetChild(0)->GetParamRecordCount(), 3) << "its own buffer";
    EXPECT_EQ(list.GetChild(0)->GetChild(0)->GetParamRecordCount(), 3) << "nested, its own buffer";
    EXPECT_EQ(list.GetChild(1)->GetParamRecordCount(), 3) << "source nested in an earlier component";
    EXPECT_EQ(list.GetChild(2)->GetParamRecordCount(), 3) << "source an earlier component";
    EXPECT_EQ(list.GetChild(3)->GetParamRecordCount(), 0) << "source a later component";
}

// A name's first record takes the description; a repeated name keeps its
// own record as it is. Every record the merge adds counts against the
// load's limit, and a file that asks for more fails whole.
TEST(CFBuilder, MergeFillsTheFirstRecordOfANameAndIsLimited)
{
    // The first component brings "speed" twice, as the text "2.5" and then as the number 7, and
    // the second brings no records. The buffer describes "speed", "count" and "label", so the
    // merge adds two records to the first and three to the second.
    CZmFileBuilder f;
    f.Header(1, 6).OpenCounted(2517, 2).OpenCounted(2504, 2);
    f.OpenCounted(2505, 0).GuidId(3009, kFirstComponent).Long(3006, kTypeBehavior).GuidId(3001, kBehaviorBuffer);
    Group(
        f, u"speed", [](CZmFileBuilder& b) { b.I8(7).Units(u"2.5"); }, 0);
    Group(
        f, u"speed", [](CZmFileBuilder& b) { b.I8(5).I32(7); }, 0);
    f.Close();
    f.OpenCounted(2505, 0).GuidId(3009, kSecondComponent).Long(3006, kTypeBehavior).GuidId(3001, kBehaviorBuffer);
    f.Close().Close();
    f.OpenCounted(2511, 0).GuidId(3009, kBehaviorBuffer).Long(3006, kTypeBehavior);
    f.Open(3500).Bytes(Written([](CDataOutputStream& out) { WriteScriptBufferPayload(MakeBehavior(), out); })).Close();
    f.Close().Close();

    // Two records added to the first component, three to the second.
    buildertest::CBuildResult result = BuildTree(f.Data(), nullptr, 5);
    ASSERT_EQ(result.outcome, "ok");
    const CCFNode& first = *result.root->GetChild(0)->GetChild(0);
    // The file's own records stay in front and the added ones follow in the buffer's order: speed,
    // speed, count, label.
    ASSERT_EQ(first.GetParamRecordCount(), 4);
    const CCFParamRecord& speed = *first.GetParamRecord(0);
    // The text "2.5" has been converted to the type in the buffer's description; the type is
    // checked because the text would read much the same.
    EXPECT_EQ(speed.m_Value.Get().GetType(), CCFValue::FLOAT);
    EXPECT_TRUE(speed.m_FormalName.Equals(CCFWideString(u"Speed")));
    const CCFParamRecord& again = *first.GetParamRecord(1);
    // The repeated "speed" keeps its number 7 and gains no formal name, so it was neither
    // converted nor described.
    EXPECT_EQ(again.m_Value.GetLong(), 7);
    EXPECT_TRUE(again.m_FormalName.HasNoText());
    EXPECT_TRUE(first.GetParamRecord(2)->m_Name.Equals(CCFWideString(u"count")));
    EXPECT_TRUE(first.GetParamRecord(3)->m_Name.Equals(CCFWideString(u"label")));
    EXPECT_EQ(result.root->GetChild(0)->GetChild(1)->GetParamRecordCount(), 3);

    // The same file needs five added records, so a limit of 4 fails at the last of them. The first
    // component's merge was complete by then, yet no part of the tree is returned.
    buildertest::CBuildResult limited = BuildTree(f.Data(), nullptr, 4);
    EXPECT_EQ(limited.outcome, "0x80004005: more merged parameters than a load allows");
    EXPECT_EQ(limited.root, nullptr);
}

// A payload of the given buffer kind: its header, then the records.
Bytes KindPayload(int32_t kind, int32_t revision, void (*records)(CZmFileBuilder&))
{
    // The records come from a plain function pointer, so callers can pass only lambdas that
    // capture nothing.
    CZmFileBuilder f;
    f.BufferHeader(kind, revision);
    records(f);
    return f.Data();
}

// Each case writes its fault into the same frame, a presentation with an open settings container,
// and must end in exactly the outcome listed. Most of these share the code 0x80004005, so the text
// after it is what shows that the intended check refused the input and not another one.
TEST(CFBuilder, BadInputFailsWithTheSystemsErrorAndLeavesNothing)
{
    // Made once and passed to each body, because the bodies are function pointers and cannot
    // capture it.
    const Bytes behavior = Written([](CDataOutputStream& out) { WriteScriptBufferPayload(MakeBehavior(), out); });
    struct Case {
        const char* name;
        void (*body)(CZmFileBuilder&, const Bytes&);
        const char* outcome;
    };
    // Each failure of the walker, the builder and the payload readers says
    // what was wrong, so failures of one code are told apart.
    const Case cases[] = {
        {"name outside a group", [](CZmFileBuilder& f, const Bytes&) { f.Text(4001, u"speed"); },
         "0x80004005: a name outside a parameter group"},
        {"value outside a group", [](CZmFileBuilder& f, const Bytes&) { f.Open(4003).I8(5).I32(1).Close(); },
         "0x80004005: a value outside a parameter group"},
        {"subtype outside a group", [](CZmFileBuilder& f, const Bytes&) { f.Long(4005, 1); },
         "0x80004005: a subtype outside a parameter group"},
        {"value tag that names no property", [](CZmFileBuilder& f, const Bytes&) { f.Long(3002, 1); },
         "0x80004005: a value tag without a property id"},
        {"payload before its class code",
         [](CZmFileBuilder& f, const Bytes& payload) {
             // Holds the same parts as a good buffer container in another order: the payload
             // arrives while no class code is known, and the class code is what tells which reader
             // it needs.
             f.OpenCounted(2511, 0).Open(3500).Bytes(payload).Close().Long(3006, kTypeBehavior).Close();
         },
         "canonical"},
        {"payload of a class without buffers",
         [](CZmFileBuilder& f, const Bytes& payload) {
             // Here the class code does come first, so the refusal is about the class itself.
             f.OpenCounted(2511, 0).Long(3006, kTypeScene).Open(3500).Bytes(payload).Close().Close();
         },
         "0x80004005: a payload of a class without buffers"},
        {"payload longer than its container",
         [](CZmFileBuilder& f, const Bytes&) {
             // Eight bytes are written but the container is closed with a length of 0x7FFFFF00.
             // That is 255 below the largest signed 32-bit value, so adding an offset above 255 to
             // it in 32 bits would overflow.
             f.OpenCounted(2511, 0).Long(3006, kTypeBehavior).Open(3500).Fill(8).CloseAs(0x7FFFFF00).Close();
         },
         "0x80004005: a payload that runs past its container"},
        {"payload of another kind than its class",
         [](CZmFileBuilder& f, const Bytes& payload) { Buffer(f, kModelBuffer, kTypeModel, payload); },
         "0x80004005: a model payload of another kind"},
        {"behaviour payload of a newer revision",
         [](CZmFileBuilder& f, const Bytes&) {
             // The payload has a header and no records, so revision 3 has to be refused from the
             // header alone.
             Buffer(f, kBehaviorBuffer, kTypeBehavior, KindPayload(2, 3, [](CZmFileBuilder&) {}));
         },
         "0x80004005: a behaviour payload of a newer revision"},
        {"animation record of no meaning",
         [](CZmFileBuilder& f, const Bytes&) {
             // The header fits the class here, so the reader gets as far as the records and fails
             // on the first one it does not know.
             Buffer(f, kAnimBuffer, kTypeAnimationTrack,
                    KindPayload(4, 2, [](CZmFileBuilder& p) { p.Record(4104, 0); }));
         },
         "0x80004005: an unknown animation record"},
        {"image of an unknown form",
         [](CZmFileBuilder& f, const Bytes&) {
             Buffer(f, kImageBuffer, kTypeImage, KindPayload(16, 2, [](CZmFileBuilder& p) { p.Long(8002, 3); }));
         },
         "0x80004005: an unknown image form"},
        {"font without its data",
         [](CZmFileBuilder& f, const Bytes&) {
             // The font container carries no class code and keeps its payload under 3501 instead
             // of 3500. Only the 16002 record is written, so the lack of data is noticed when the
             // records run out.
             f.OpenCounted(2525, 0).Open(3501).Bytes(KindPayload(1024, 1, [](CZmFileBuilder& p) { p.Long(16002, 8); }));
             f.Close().Close();
         },
         "0x80004005: a font without its data"},
        {"component without an id", [](CZmFileBuilder& f, const Bytes&) { f.OpenCounted(2505, 0).Close(); },
         "canonical"},
        {"parameter text that is no number",
         [](CZmFileBuilder& f, const Bytes& payload) {
             // The component is closed before its buffer appears, so "fast" is read without
             // complaint and fails only when the merge converts it to the buffer's FLOAT. It sits
             // in the settings container, which shows that the merge is not limited to the
             // component list.
             f.OpenCounted(2505, 0).GuidId(3009, kFirstComponent).GuidId(3001, kBehaviorBuffer);
             Group(
                 f, u"speed", [](CZmFileBuilder& b) { b.I8(7).Units(u"fast"); }, 0);
             f.Close();
             Buffer(f, kBehaviorBuffer, kTypeBehavior, payload);
         },
         "0x80004005: a parameter value that does not convert to its buffer's type"},
        {"list item of a kind that holds no value",
         [](CZmFileBuilder& f, const Bytes&) { f.Open(14000).I32(1).Open(10).I32(0).Close().Close(); },
         "0x80004005: a value of a kind that holds no value"},
        {"lists nested too deep",
         [](CZmFileBuilder& f, const Bytes&) {
             // Each list holds one item, which is again a list, a hundred times over, and the
             // innermost one is empty. The counts are all valid, so only the depth can be refused.
             f.Open(14000);
             for (int i = 0; i < 100; ++i)
                 f.I32(1).Open(15);
             f.I32(0);
             // Closes 101 containers: the hundred nested items and the outer 14000.
             for (int i = 0; i <= 100; ++i)
                 f.Close();
         },
         "0x80004005: values nested too deep"},
    };
    for (const Case& c : cases) {
        CZmFileBuilder f;
        // Two containers are opened here and closed after the body, so a body must close whatever
        // it opens itself.
        f.Header(1, 6).OpenCounted(2517, 1).OpenCounted(2507, 0);
        c.body(f, behavior);
        f.Close().Close();
        buildertest::CBuildResult result = BuildTree(f.Data());
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        // The outcome alone would not show a root that stayed behind after the error, so that is
        // checked apart from it.
        EXPECT_FALSE(result.rootLeftAfterFailure) << c.name;
    }
}

TEST(CFBuilder, PayloadsLeftShortByTheirReaderFailAtAnySize)
{
    // A model whose records end eight bytes before its payload does: the
    // reader stops at its end record and the eight bytes stay unread, whether
    // the payload fits in the walker's read-ahead or not.
    for (int32_t vertices : {335, 17060}) {
        // The coordinates alone take 12 bytes a vertex, so 4020 bytes for 335 vertices and 204720
        // for 17060, which puts the two payloads on either side of the read-ahead.
        CZmFileBuilder payload;
        payload.BufferHeader(1, 3).Long(10000, 0x10000000).Open(10201).I32(vertices).I32(1);
        for (int32_t i = 0; i < 3 * vertices; ++i)
            payload.F32(static_cast<float>(i));
        payload.Close().Record(3999, 0);
        // Copied before the filler is added, so this one ends exactly at its end record while
        // payload goes on for eight more bytes.
        const Bytes records = payload.Data();
        payload.Fill(8);
        // Adds the payload size to a failure message, since both sizes run through the same
        // checks.
        SCOPED_TRACE(std::to_string(payload.Size()) + " bytes");

        // The exact payload goes first as the control: it must load, so the failure of the longer
        // one can only come from the eight bytes left over.
        for (const Bytes& bytes : {records, payload.Data()}) {
            CZmFileBuilder f;
            f.Header(1, 6).OpenCounted(2517, 1);
            Buffer(f, kModelBuffer, kTypeModel, bytes);
            f.Close();
            buildertest::CBuildResult result = BuildTree(f.Data());
            // The size tells the two payloads apart, and the longer one must fail with the same
            // text at both vertex counts.
            EXPECT_EQ(result.outcome,
                      bytes.size() == records.size() ? "ok" : "0x80004005: a payload its reader left short");
        }
    }
}

}  // namespace
