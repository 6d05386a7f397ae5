/*
 * Captures live presentations into file trees and checks what the trees hold and that loading them
 * gives an equal presentation back. CLivePresentation is the live side and CCapture the saved one,
 * whose context the capture functions write through. Finish follows the captures wherever a tree
 * is then loaded or written to a file. Results are compared as descriptions, as trees or as bytes,
 * and the last tests cover very deep trees and parent links that form a loop.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../BufferKindsFixture.h"
#include "../PresentationDescription.h"
#include "../aspects/SlidesFixture.h"
#include "foundation/ThrownCode.h"
#include "playback/library/Library.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetCache.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/commands/PropertyIdentifier.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/CFBuilderSupport.h"
#include "zmfile/CFTreeCompare.h"
#include "zmfile/cf/CFSnapshotContext.h"

using playtest::Describe;
using slidesfixture::GroupInstance;
using slidesfixture::GroupSource;

namespace {

struct CLivePresentation {
    CLivePresentation() { presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr); }
    CVAsset* Find(const CGUID& id) { return presentation.GetAssetMediator().FindById(id); }
    // The root asset's id comes from a static call and is the same for each presentation, so the
    // root can be found without knowing the tree.
    CVAsset* Root() { return Find(CPresentation::GetRootAssetId()); }
    CPresentation presentation;
};

// A saved tree: a type-6 root holding the asset list, as a save writes it.
struct CCapture {
    explicit CCapture(CPresentation& presentation, uint8_t option = 0)
        : root(std::make_unique<CCFNode>(kCFNodePresentation)),
          context(presentation.GetLibrary(), &presentation, option, 0)
    {
        root->AddChild(std::make_unique<CCFNode>(kCFNodeComponentList));
        // The root owns the list node once it is added, so the plain pointer is fetched back from
        // the root.
        list = root->GetChild(0);
        context.SetRootNode(root.get());
        context.SetAssetListNode(list);
    }
    // Completes the tree after the captures: first the parent links, then the buffer nodes, which
    // become children of the root and not entries of the asset list.
    void Finish()
    {
        context.LinkParents();
        context.AppendBufferNodes();
    }
    // The list entry with the id, or null.
    CCFNode* Entry(const CGUID& id)
    {
        for (int32_t i = 0; i < list->GetChildCount(); ++i) {
            CCFNode* entry = list->GetChild(i);
            // Each entry is compared through a fresh value, so a read that writes nothing cannot
            // leave the id of the entry before it.
            CGUID found;
            entry->GetPropertyRef(kCFPropId).GetGuid(found);
            if (found == id)
                return entry;
        }
        return nullptr;
    }
    // This owns the whole tree, while list and the context only point into it. The context is
    // declared last and so is destroyed before the tree.
    std::unique_ptr<CCFNode> root;
    CCFNode* list;
    CCFSnapshotContext context;
};

// Keeps the order in which the node visits its properties, so comparing the result checks order as
// well as presence.
std::vector<int32_t> PropertyIds(const CCFNode& node)
{
    std::vector<int32_t> ids;
    node.ForEachProperty([&ids](int32_t id, const CCFValueHolder&) { ids.push_back(id); });
    return ids;
}

TEST(VAssetCapture, ALoadedPresentationRoundTripsThroughTheWriter)
{
    CLivePresentation original;
    slidesfixture::LoadInto(original.presentation, *slidesfixture::SlidesPresentationTree());
    // The text is taken before the capture, so the presentation loaded from the tree is compared
    // with the state before anything was captured.
    const std::string expected = Describe(original.presentation);
    // The fixture's content is really there before it is compared.
    EXPECT_NE(expected.find("'Group1' parent"), std::string::npos) << expected;
    EXPECT_NE(expected.find("label intro@500"), std::string::npos) << expected;
    EXPECT_NE(expected.find("100+2000 action 20008 onClick"), std::string::npos) << expected;
    EXPECT_NE(expected.find("(10 op-1 1 Visible(11 op0 1 Visible))"), std::string::npos) << expected;
    EXPECT_EQ(original.Root()->GetTimeContext()->GetSlideCount(), 2);

    CCapture capture(original.presentation);
    CaptureVAssetTree(original.Root(), capture.context, false);
    capture.Finish();
    // The bytes are written before the tree is loaded from, so both routes start from the tree as
    // it was captured.
    const std::vector<uint8_t> file = loadtest::WriteFile(*capture.root);

    // Instantiated from the captured tree itself: everything comes back.
    CLivePresentation fromTree;
    slidesfixture::LoadInto(fromTree.presentation, *capture.root);
    EXPECT_EQ(Describe(fromTree.presentation), expected);

    // Through the writer and the reader, which skips the condition containers.
    const buildertest::CBuildResult read = buildertest::BuildTree(file);
    // This must stop the test on failure, because the root of the result is dereferenced below.
    ASSERT_EQ(read.outcome, "ok");
    CLivePresentation reloaded;
    slidesfixture::LoadInto(reloaded.presentation, *read.root);
    // The file format's reader skips condition containers.
    EXPECT_EQ(Describe(reloaded.presentation, false), Describe(original.presentation, false));
}

TEST(VAssetCapture, AnInstanceEqualToItsSourceWritesOnlyItsIdentity)
{
    CLivePresentation live;
    slidesfixture::LoadInto(live.presentation, *slidesfixture::SlidesPresentationTree());
    CCapture capture(live.presentation);
    CaptureInstance(live.Find(GroupInstance()), capture.context, false);
    capture.Finish();

    const CCFNode* instance = capture.Entry(GroupInstance());
    ASSERT_NE(instance, nullptr);
    // The instance's own id, its source's id and the class code are written even when nothing
    // differs. Other values equal to the source's are left out, since the source entry holds them.
    EXPECT_EQ(PropertyIds(*instance), (std::vector<int32_t>{kCFPropId, kCFPropSourceId, kCFPropClassCode}));
    CGUID source;
    instance->GetPropertyRef(kCFPropSourceId).GetGuid(source);
    EXPECT_EQ(source, GroupSource());
    // Its source was captured beside it, once.
    ASSERT_NE(capture.Entry(GroupSource()), nullptr);
    // A changed value is written, and only that one.
    live.Find(GroupInstance())->GetTreeNode()->GetSlide(1)->GetMementoHandle()->SetLong(kPropertyAssetPriority, 9);
    // A second capture starts with an empty list, so Entry finds the node made after the change
    // and not the earlier one.
    CCapture changed(live.presentation);
    CaptureInstance(live.Find(GroupInstance()), changed.context, false);
    // The three identity properties and the changed priority make four.
    EXPECT_EQ(changed.Entry(GroupInstance())->GetPropertyCount(), 4);
}

TEST(VAssetCapture, AnAssetOnNoSlideMakesNoNodeAndANullAssetRaises)
{
    CLivePresentation live;
    slidesfixture::LoadInto(live.presentation, *slidesfixture::SlidesPresentationTree());
    CVAssetNode& group = *live.Find(GroupInstance())->GetTreeNode();
    // The group stays in the live presentation but is on no slide, so the capture of the root must
    // succeed and pass it over.
    for (int32_t i = 0; i < group.GetSlideCount(); ++i)
        group.GetSlide(i)->ClearPresent();  // absent, and kept while absent
    CCapture capture(live.presentation);
    // With true the capture goes on to the assets below the root, so the group is missing because
    // it was left out and not because it was never reached.
    CaptureInstance(live.Root(), capture.context, true);
    EXPECT_NE(capture.Entry(CPresentation::GetRootAssetId()), nullptr);
    EXPECT_EQ(capture.Entry(GroupInstance()), nullptr);

    EXPECT_EQ(ThrownCode([&] { CaptureInstance(nullptr, capture.context, true); }), kErrorGeneric);
}

// The node type each kind's buffer is written as.
int32_t BufferNodeType(int32_t typeCode)
{
    switch (typeCode) {
        case kTypeModel:
            return kCFNodeModelBuffer;
        case kTypeImage:
            return kCFNodeImageBuffer;
        case kTypeAnimationTrack:
            return kCFNodeAnimationBuffer;
        case kTypeBehavior:
            return kCFNodeScriptBuffer;
        case kTypeSound:
            return kCFNodeSoundBuffer;
        // Any kind not named above is expected as a text buffer, so a kind added to the fixture
        // with another node type needs a case of its own here.
        default:
            return kCFNodeTextBuffer;
    }
}

// Buffer nodes hang directly below the root, where CCapture::Entry, which searches the asset list,
// would not find them.
const CCFNode* RootChildWithId(const CCFNode& root, const CGUID& id)
{
    for (int32_t i = 0; i < root.GetChildCount(); ++i) {
        const CCFNode* child = root.GetChild(i);
        // The root also has children without an id, such as the asset list itself, so the property
        // is tested before it is read.
        if (!child->HasProperty(kCFPropId))
            continue;
        CGUID found;
        child->GetPropertyRef(kCFPropId).GetGuid(found);
        if (found == id)
            return child;
    }
    return nullptr;
}

// Each kind's converter writes its buffer and the saved tree reads back from
// the file node by node, with either pixel choice (pure pixels for the plain
// save, display pixels for the file writer's). The presentation loaded from
// the plain save saves the same file again, buffer payloads byte for byte.
TEST(VAssetCapture, EveryBufferKindSavesAndReadsBackToAnEqualTree)
{
    // Declared before the presentations, so that it is there while they load and is destroyed
    // after them.
    bufferkinds::CPlayerSoundSystem sound(1);
    CLivePresentation original;
    slidesfixture::LoadInto(original.presentation, *bufferkinds::BufferKindsTree());
    for (uint8_t option : {0, 1}) {
        SCOPED_TRACE(option);
        CCapture capture(original.presentation, option);
        CaptureVAssetTree(original.Root(), capture.context, false);
        capture.Finish();
        // The index ties the fixture together: the buffer with the id BufferId(i) belongs to the
        // kind kKinds[i].
        for (int32_t i = 0; i < static_cast<int32_t>(std::size(bufferkinds::kKinds)); ++i) {
            const CCFNode* buffer = RootChildWithId(*capture.root, bufferkinds::BufferId(i));
            ASSERT_NE(buffer, nullptr) << bufferkinds::kKinds[i];
            EXPECT_EQ(buffer->GetType(), BufferNodeType(bufferkinds::kKinds[i]));
            int32_t typeCode = 0;
            buffer->GetPropertyRef(kCFPropClassCode).GetLong(typeCode);
            EXPECT_EQ(typeCode, bufferkinds::kKinds[i]);
            EXPECT_TRUE(buffer->HasProperty(kAspectContentId));
        }
        // The 4 x 2 picture, or its display pixels (sides powers of two from 8).
        int32_t width = 0, height = 0;
        // The cast is unchecked. It relies on the kind at index 1 being the image, whose node type
        // the loop above has compared.
        static_cast<const CCFImageBufferNode*>(RootChildWithId(*capture.root, bufferkinds::BufferId(1)))
            ->GetSize(width, height);
        // Option 0 keeps the picture at 4 x 2. With option 1 both sides are below the smallest
        // display size, so each rises to 8.
        EXPECT_EQ(std::make_pair(width, height), option == 0 ? std::make_pair(4, 2) : std::make_pair(8, 8));
        const std::vector<uint8_t> file = loadtest::WriteFile(*capture.root);
        const buildertest::CBuildResult read = buildertest::BuildTree(file);
        ASSERT_EQ(read.outcome, "ok");
        // An empty string means that no difference was found.
        EXPECT_EQ(cftest::TreeDifference(*capture.root, *read.root), "");
        // The file writer's save leaves the first slide out (it keeps the
        // slides taken): only the plain save is a whole presentation again.
        if (option != 0)
            continue;

        // This second round starts from what was read from the file, so equal trees and bytes show
        // that saving and loading again changes nothing in the saved form.
        CLivePresentation reloaded;
        slidesfixture::LoadInto(reloaded.presentation, *read.root);
        CCapture again(reloaded.presentation, option);
        CaptureVAssetTree(reloaded.Root(), again.context, false);
        again.Finish();
        EXPECT_EQ(cftest::TreeDifference(*capture.root, *again.root), "");
        EXPECT_EQ(loadtest::WriteFile(*again.root), file);
    }
}

TEST(VAssetCapture, ABufferOfAKindWithoutAConverterRaises)
{
    CLivePresentation live;
    // The group source asset is valid in itself, so the failure below comes from its kind and not
    // from a missing asset.
    ASSERT_TRUE(live.presentation.GetLibrary()->AddSourceAssetFromMemento(CGUID(7, 7, 7, 7), CGUID(),
                                                                          CMemento::Create(kTypeGroup)));
    CCapture capture(live.presentation);
    EXPECT_EQ(ThrownCode([&] {
                  CaptureBuffer(CGUID(8, 8, 8, 8), live.presentation.GetLibrary()->FindById(CGUID(7, 7, 7, 7)),
                                capture.context);
              }),
              kErrorGeneric);
}

// A scene record and a chain of groups, each the parent of the next, every
// one on one slide.
std::unique_ptr<CPresentation::InstanceList> Chain(int32_t depth, const CGUID& source)
{
    auto list = std::make_unique<CPresentation::InstanceList>();
    CGUID parent = CPresentation::GetRootAssetId();
    // The bound is inclusive, so the list gets depth + 1 records: a depth of 2 gives the scene and
    // the groups 0x1001 and 0x1002.
    for (int32_t i = 0; i <= depth; ++i) {
        CCFNode node(kCFNodeComponent);
        node.SetProperty(kCFPropClassCode, CCFValueHolder(i == 0 ? kTypeScene : kTypeGroup));
        // The scene takes the fixed root id and group i takes 0x1000 + i, so a test can work out
        // the id of a group from its place in the chain.
        const CGUID id = i == 0 ? parent : CGUID(0x1000 + static_cast<uint32_t>(i), 0, 0, 1);
        node.SetProperty(kCFPropId, CCFValueHolder(id));
        node.SetProperty(kCFPropSourceId, CCFValueHolder(i == 0 ? CGUID() : source));
        CCFNode& scene = slidesfixture::Child(node, kCFNodePlacement);
        if (i > 0)
            scene.SetProperty(kAspectParentId, CCFValueHolder(parent));
        // Each record needs a slide to be on, because an asset on no slide makes no node when it
        // is captured.
        slidesfixture::SlideState(scene, 0, 0x7FFFFFFE);
        list->push_back(std::make_unique<CVAssetCache>(node));
        // The next record names this one as its parent, so parents stand before their children in
        // the list.
        parent = id;
    }
    return list;
}

TEST(VAssetCapture, AHundredThousandDeepChainIsInstantiatedAndCaptured)
{
    constexpr int32_t kDepth = 100000;
    CLivePresentation live;
    // The group records name this source only by its id, so it is put in the library before they
    // are instantiated.
    ASSERT_TRUE(live.presentation.GetLibrary()->AddSourceAssetFromMemento(GroupSource(), CGUID(),
                                                                          CMemento::Create(kTypeGroup)));
    live.presentation.SetInstanceList(Chain(kDepth, GroupSource()));
    // SetInstanceList only hands the records over, and the assets are made here. At 100000 levels,
    // a walk that recursed once per level could run out of stack, and the same holds for the
    // capture below.
    live.presentation.InstantiateWithVersion(6);
    CVAsset* deepest = live.Find(CGUID(0x1000 + kDepth, 0, 0, 1));
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->GetTreeNode()->GetParent(), live.Find(CGUID(0x1000 + kDepth - 1, 0, 0, 1)));

    CCapture capture(live.presentation);
    CaptureInstance(live.Root(), capture.context, true);
    capture.Finish();
    // Records 0 to 100000 make 100001 entries. The source shared by the groups is captured once
    // and brings the count to 100002.
    EXPECT_EQ(capture.list->GetChildCount(), kDepth + 2);  // the chain, the root and the one source
}

TEST(VAssetCapture, ParentLinksThatMakeALoopAreRefused)
{
    CLivePresentation live;
    ASSERT_TRUE(live.presentation.GetLibrary()->AddSourceAssetFromMemento(GroupSource(), CGUID(),
                                                                          CMemento::Create(kTypeGroup)));
    // As built, 0x1001 stands under the root and 0x1002 under 0x1001.
    auto list = Chain(2, GroupSource());
    // The first group's parent becomes the second group, below it.
    CCFNode node(kCFNodeComponent);
    node.SetProperty(kCFPropClassCode, CCFValueHolder(kTypeGroup));
    // The replacement keeps the id 0x1001 but names 0x1002 as its parent, so each of the two
    // groups stands above the other and neither leads up to the root.
    node.SetProperty(kCFPropId, CCFValueHolder(CGUID(0x1001, 0, 0, 1)));
    node.SetProperty(kCFPropSourceId, CCFValueHolder(GroupSource()));
    slidesfixture::Child(node, kCFNodePlacement).SetProperty(kAspectParentId, CCFValueHolder(CGUID(0x1002, 0, 0, 1)));
    (*list)[1] = std::make_unique<CVAssetCache>(node);
    live.presentation.SetInstanceList(std::move(list));
    // The loop is found when the records are instantiated and not when the list is handed over, so
    // only this call is expected to throw.
    EXPECT_EQ(ThrownCode([&] { live.presentation.InstantiateWithVersion(6); }), kErrorGeneric);
}

}  // namespace
