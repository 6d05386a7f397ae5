/*
 * Activates a small hand-built node tree into a presentation's library and checks what the library
 * then holds. The target is afterwards called directly to set and read a buffer id. A second
 * activator then runs against the same library with a tree that cannot be linked.
 */
#include "playback/library/LibraryActivationTarget.h"

#include <gtest/gtest.h>

#include "foundation/ThrownCode.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/AssetActivator.h"
#include "playback/library/Library.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetCache.h"
#include "zmfile/cf/CFNode.h"

namespace {

CGUID Id(uint32_t n)
{
    return CGUID(n, 7, 7, 7);
}

// The parent owns the new node, so the reference is good only while the parent lives.
CCFNode& Add(CCFNode& parent, int32_t type)
{
    parent.AddChild(std::make_unique<CCFNode>(type));
    return *parent.GetChild(parent.GetChildCount() - 1);
}

CCFNode& AddComponent(CCFNode& list, int32_t typeCode, const CGUID& id)
{
    CCFNode& node = Add(list, kCFNodeComponent);
    node.SetProperty(kCFPropClassCode, CCFValueHolder(typeCode));
    node.SetProperty(kCFPropId, CCFValueHolder(id));
    return node;
}

}  // namespace

TEST(LibraryActivationTarget, ATreeActivatesIntoThePresentationsLibrary)
{
    CPresentation presentation;
    CLibrary& library = *presentation.GetLibrary();
    CLibraryActivationTarget target(library);
    CVAssetCacheMaker records;
    CAssetActivator activator(presentation.GetActivationHost(), &target, &records, false);

    CCFNode root(kCFNodePresentation);
    CCFNode& list = Add(root, kCFNodeComponentList);
    AddComponent(list, kTypeGroup, Id(1));
    AddComponent(list, kTypeGroup, Id(2)).SetProperty(kCFPropParentId, CCFValueHolder(Id(1)));
    AddComponent(list, kTypeGroup, Id(3)).SetProperty(kCFPropSourceId, CCFValueHolder(Id(1)));
    // Id 2 is already taken by the group above, so the text gets another id, which the activator's
    // remap records under 2.
    AddComponent(list, kTypeText, Id(2));
    activator.Activate(root);

    // Four component nodes give three sources: groups 1 and 2 and the renumbered text. The node
    // that names a source id adds none.
    EXPECT_EQ(library.GetSourceAssets().size(), 3u);
    ASSERT_NE(library.FindById(Id(1)), nullptr);
    EXPECT_EQ(library.GetSourceChildCount(Id(1)), 1);
    EXPECT_EQ(library.GetSourceChildId(Id(1), 0), Id(2));
    // The lookup with at() throws if no new id was recorded, so it is a check in itself.
    const CGUID text = activator.GetIdRemap().at(Id(2));
    ASSERT_NE(library.FindById(text), nullptr);
    EXPECT_EQ(library.FindById(text)->GetTypeCode(), kTypeText);

    target.SetSourceBufferId(Id(1), Id(40));
    EXPECT_EQ(target.GetSourceBufferId(Id(1)), Id(40));
    EXPECT_EQ(ThrownCode([&] { target.SetSourceBufferId(Id(99), Id(40)); }), kErrorLibraryNotFound);

    // Parents that name no source fail the link, and what came before stays.
    CCFNode orphan(kCFNodePresentation);
    AddComponent(Add(orphan, kCFNodeComponentList), kTypeGroup, Id(5))
        .SetProperty(kCFPropParentId, CCFValueHolder(Id(77)));
    CAssetActivator second(presentation.GetActivationHost(), &target, &records, false);
    EXPECT_EQ(ThrownCode([&] { second.Activate(orphan); }), kErrorLibraryNotFound);
    EXPECT_NE(library.FindById(Id(5)), nullptr);
}
