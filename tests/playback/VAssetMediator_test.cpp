/*
 * Checks how a presentation's mediator registers virtual assets by id and finds them again. The
 * assets get their ids first and are then registered by hand, because the id is the key of the
 * entry. One test gives two assets the same id, the other links a copy to its source and searches
 * for both.
 */
#include "playback/VAssetMediator.h"

#include <gtest/gtest.h>

#include "PlaybackDoubles.h"
#include "foundation/ThrownCode.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/PresentationData.h"
#include "playback/VAssetNode.h"

namespace {

TEST(VAssetMediator, KeepsTheFirstAssetOfAnIdUntilThatOneLeaves)
{
    CTestPresentation presentation;
    CVAssetMediator& mediator = presentation.GetAssetMediator();
    EXPECT_EQ(presentation.GetMediator(), &mediator);
    EXPECT_EQ(mediator.GetHost(), &presentation);
    // Declared after the presentation, so both assets are destroyed before the host they were made
    // with.
    CTestVAsset first(kTypeGroup, presentation.GetActivationHost(), u"first");
    CTestVAsset second(kTypeGroup, presentation.GetActivationHost(), u"second");
    first.SetId(CGUID(5, 5, 5, 5));
    second.SetId(CGUID(5, 5, 5, 5));

    mediator.Register(&first);
    mediator.Register(&second);
    EXPECT_EQ(mediator.FindById(CGUID(5, 5, 5, 5)), &first);
    mediator.Unregister(&second);  // not the one registered: the entry stays
    EXPECT_EQ(mediator.FindById(CGUID(5, 5, 5, 5)), &first);
    mediator.Unregister(&first);
    EXPECT_EQ(mediator.FindById(CGUID(5, 5, 5, 5)), nullptr);
    // The second asset does not move up when the first leaves: its registration was dropped, not
    // queued.
    EXPECT_EQ(mediator.GetAssetCount(), 0);
}

TEST(VAssetMediator, FindsTheInstancesMadeFromAnAsset)
{
    CTestPresentation presentation;
    CVAssetMediator& mediator = presentation.GetAssetMediator();
    CPresentationData* host = presentation.GetActivationHost();
    CTestVAsset source(kTypeGroup, host, u"source"), copy(kTypeGroup, host, u"copy"), other(kTypeGroup, host, u"other");
    source.SetId(CGUID(1, 0, 0, 0));
    copy.SetId(CGUID(3, 0, 0, 0));
    other.SetId(CGUID(2, 0, 0, 0));
    copy.SetNodeId(source.GetId());
    // Registered as 3, 2, 1, so the ascending result below cannot come from insertion order.
    for (CVAsset* asset : std::initializer_list<CVAsset*>{&copy, &other, &source})
        mediator.Register(asset);

    // An asset matches by its own id or by its node id: source has id 1, copy has node id 1, and
    // other matches neither.
    EXPECT_EQ(mediator.FindAssets(source.GetId()), (std::vector<CVAsset*>{&source, &copy}));  // in id order
    EXPECT_EQ(mediator.GetAssetMemento(&other), other.GetMemento());
    EXPECT_EQ(mediator.LoadRealAsset(&other), nullptr);  // nothing to load from yet
    EXPECT_EQ(ThrownFailure([&] { mediator.LoadRealAsset(nullptr); }), "0x80004005: a component loaded for no asset");
    mediator.Clear();
    EXPECT_EQ(mediator.FindById(source.GetId()), nullptr);
}

}  // namespace
