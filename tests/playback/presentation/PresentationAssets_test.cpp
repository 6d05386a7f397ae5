/*
 * Tests how a presentation makes, finds, links and removes its assets, and how these relate to the
 * source assets in its library. The fixture initialises a presentation without a scene, so a test
 * that needs a live tree first calls CreateDefaultScene(true). Library sources are made from
 * mementos, while live assets are mostly test doubles that a test ties to a source by giving them
 * its id as node id. The asset mediator finds registered assets by id, and several tests use it to
 * see what was added or disposed of.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../PlaybackDoubles.h"
#include "components/media/Image.h"
#include "components/node/Material.h"
#include "components/node/Scene.h"
#include "foundation/ThrownCode.h"
#include "foundation/threads/TimeSource.h"
#include "playback/library/Library.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/containers/ClientMode.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Does nothing and has no engine, so the presentation can be initialised without running scripts.
class CQuietScriptManager : public IScriptManager {
public:
    void InitializeScripting(const CScriptingSetup&) override {}
    void ShutdownScripting() override {}
    void HandleScriptCommand(const CString&, const CString&) override {}
    void CollectGarbage(int32_t) override {}
    CScriptEngine* GetEngine() override { return nullptr; }
};

// An initialised presentation on a manual clock, with a library to fill.
class PresentationAssets : public ::testing::Test {
protected:
    PresentationAssets() { presentation.Initialize(3, nullptr, nullptr, nullptr, nullptr, nullptr); }
    // The client mode flag is set through a free function, not on the presentation, so it is reset
    // here as well in case a test ends before doing so.
    ~PresentationAssets() override { ResetClientModeFlag(); }

    // A library source asset of the type, named, under a new id.
    CGUID AddSource(int32_t typeCode, const char16_t* name)
    {
        // A fresh id for each call keeps sources apart even when they share a name.
        CGUID id;
        id.Create();
        CMementoPtr memento = CMemento::Create(typeCode);
        memento->SetString(kPropertyAssetName, CString(name));
        EXPECT_TRUE(Library().AddSourceAssetFromMemento(id, CGUID(), memento));
        return id;
    }
    CLibrary& Library() { return *presentation.GetLibrary(); }
    CPresentationData* Host() { return presentation.GetActivationHost(); }
    CVAsset* Root() { return presentation.GetAssetMediator().FindById(CPresentation::GetRootAssetId()); }

    // Member order matters: the script manager factory and the clock are in place before the
    // presentation is constructed, and go only after it is destroyed.
    CScopedScriptManagerFactory scripts{[] { return std::make_unique<CQuietScriptManager>(); }};
    CManualTimeSource time;
    CTestPresentation presentation;
};

TEST_F(PresentationAssets, DefaultSceneIsAFrozenRootOverTheRootScene)
{
    presentation.CreateDefaultScene(false);
    // With false no root asset is registered; only the call with true below makes one.
    EXPECT_EQ(Root(), nullptr);
    presentation.CreateDefaultScene(true);
    CVAsset* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, presentation.GetDefaultRootAsset());
    // The root does not get a component of its own kind made for it: it stands for the scene the
    // presentation already holds.
    EXPECT_EQ(root->GetRealAssetHandle().Get(), presentation.GetScene());
    EXPECT_EQ(root->GetNodeId(), CPresentation::GetRootAssetId());
    ASSERT_NE(root->GetTimeContext(), nullptr);
    EXPECT_EQ(root->GetTimeContext()->GetSlideCount(), 1);
    EXPECT_EQ(root->GetMediator(), presentation.GetMediator());
    EXPECT_TRUE(presentation.IsReady());
    EXPECT_EQ(presentation.GetPlayState(), CPresentation::kFrozen);
}

TEST_F(PresentationAssets, NewAssetsAreRegisteredWithTheirOwnComponent)
{
    presentation.SetBaseURL(CString(u"http://example.test/show/"));
    std::unique_ptr<CVAsset> asset(presentation.CreateAsset(kTypeGroup));
    ASSERT_TRUE(asset->HasRealAsset());
    EXPECT_EQ(asset->GetTypeCode(), kTypeGroup);
    EXPECT_EQ(presentation.GetAssetMediator().FindById(asset->GetId()), asset.get());
    EXPECT_EQ(asset->GetName(), asset->GetRealAssetHandle()->GetName());
    EXPECT_EQ(asset->GetRealAssetHandle()->GetBaseURL(), CString(u"http://example.test/show/"));
    std::unique_ptr<CVAsset> other(presentation.CreateAssetFromSource(kTypeGroup));  // no shared buffer
    EXPECT_NE(other->GetId(), asset->GetId());
    EXPECT_TRUE(Library().GetSourceAssets().empty());
    // An unknown type code throws instead of returning null, and the count checked below shows
    // that it leaves no asset registered.
    EXPECT_EQ(ThrownCode([&] { presentation.CreateAsset(0x12345); }), CPresentation::kErrorNoRootScene);
    // The unique_ptr gives the asset up first, so that it does not delete what Dispose has dealt
    // with. No default scene was made, so of the two registered assets only the second is left and
    // the count is 1.
    asset.release()->Dispose(false);
    EXPECT_EQ(presentation.GetAssetMediator().GetAssetCount(), 1);

    // A new image hears its buffer's downloads.
    std::unique_ptr<CVAsset> picture(presentation.CreateAsset(kTypeImage));
    auto* image = dynamic_cast<CImage*>(picture->GetRealAsset());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageBuffer()->GetSinkCount(), 1);
    picture.release()->Dispose(false);
}

TEST_F(PresentationAssets, PrimitivesEnterTheLibraryWithTheirMaterial)
{
    CVAsset* model = presentation.CreatePrimitive(5, 10, 10);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetTypeCode(), kTypeModel);
    // The material is not returned by the call; it is reached through the library as the model's
    // only source child.
    ASSERT_EQ(Library().GetSourceChildCount(model->GetId()), 1);
    CVAsset* material = Library().FindById(Library().GetSourceChildId(model->GetId(), 0));
    ASSERT_NE(material, nullptr);
    auto* component = dynamic_cast<CMaterial*>(material->GetRealAsset());
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetSubsetIndex(), 0);
    // 9 is not a primitive the presentation can make, and it is reported with the same code as an
    // unknown asset type.
    EXPECT_EQ(ThrownCode([&] { presentation.CreatePrimitive(9, 1, 1); }), CPresentation::kErrorNoRootScene);
}

TEST_F(PresentationAssets, RemovingASourceAssetRespectsItsLiveDescendants)
{
    presentation.CreateDefaultScene(true);
    const CGUID parent = AddSource(kTypeGroup, u"parent");
    const CGUID first = AddSource(kTypeGroup, u"first");
    const CGUID second = AddSource(kTypeGroup, u"second");
    Library().LinkSourceAssets(parent, first);
    Library().LinkSourceAssets(parent, second);
    CTestVAsset live(kTypeGroup, Host(), u"live");
    // The node id is what makes this asset the live instance of the second source; its own id
    // plays no part here.
    live.SetNodeId(second);
    Root()->GetTreeNode()->AddChild(&live);

    EXPECT_TRUE(presentation.IsInLiveTree(second));
    EXPECT_FALSE(presentation.IsInLiveTree(parent));
    // The parent has no live instance itself, but its child "second" has one, so its subtree
    // counts as live. "first" has neither, which is why it alone can be removed below.
    EXPECT_TRUE(presentation.IsSubtreeLive(parent));
    EXPECT_FALSE(presentation.IsSubtreeLive(first));
    // A refused removal changes nothing: all three sources are still there, including "first",
    // which is not live.
    EXPECT_FALSE(presentation.RemoveSourceAsset(parent, true));
    EXPECT_EQ(Library().GetSourceAssets().size(), 3u);
    EXPECT_TRUE(presentation.RemoveSourceAsset(first, true));
    EXPECT_EQ(Library().FindById(first), nullptr);

    // Taking the live asset out of the tree lifts the refusal, and also keeps the root from
    // holding a child that lives on this test's stack.
    Root()->GetTreeNode()->RemoveChild(&live);
    EXPECT_TRUE(presentation.RemoveSourceAsset(parent, true));
    // Only the parent was named, so "second" went with it; "first" had been removed before.
    EXPECT_TRUE(Library().GetSourceAssets().empty());
}

TEST_F(PresentationAssets, MediaActivationPrefersLiveVideoThenMusicThenSound)
{
    NoteLog log;
    CTestVAsset sound(kTypeSound, Host(), u"clip", &log), music(kTypeMusic, Host(), u"clip", &log),
        video(kTypeVideo, Host(), u"clip", &log);
    AddSource(kTypeVideo, u"clip");  // a library video loses to any live one
    for (CTestVAsset* asset : {&sound, &music, &video}) {
        // The three assets share a name, so their ids are built from their type codes to keep them
        // distinct in the mediator.
        asset->SetId(CGUID(0, 0, 0, static_cast<uint32_t>(asset->GetTypeCode())));
        asset->m_Complete = false;
        presentation.GetAssetMediator().Register(asset);
    }
    // Nothing is complete yet. Each step below unregisters the preferred asset, so the next kind
    // in the order is the one that answers.
    EXPECT_FALSE(presentation.CompleteMediaActivation(CString(u"clip")));
    presentation.GetAssetMediator().Unregister(&video);
    EXPECT_FALSE(presentation.CompleteMediaActivation(CString(u"clip")));
    presentation.GetAssetMediator().Unregister(&music);
    sound.m_Complete = true;
    // Sound is now the only live "clip" and has been set complete, so the answer turns true; the
    // library video of that name is still passed over.
    EXPECT_TRUE(presentation.CompleteMediaActivation(CString(u"clip")));
    EXPECT_EQ(log, (NoteLog{"clip: complete", "clip: complete"}));
    EXPECT_EQ(video.GetTypeCode(), kTypeVideo);
    // Names are matched with their case, so "Clip" does not find the sound named "clip".
    EXPECT_FALSE(presentation.CompleteMediaActivation(CString(u"Clip")));
}

TEST_F(PresentationAssets, ComponentsComeFromTheLibraryAndFollowItInClientMode)
{
    const CGUID sourceId = AddSource(kTypeGroup, u"definition");
    CTestVAsset parent(kTypeGroup, Host(), u"parent"), child(kTypeGroup, Host(), u"child");
    parent.SetNodeId(sourceId);
    child.SetNodeId(sourceId);
    // The flag is on only while the assets are linked. Neither has been given a component by the
    // test, so linking has to load both from the library source before it can join them.
    SetClientModeFlag(kClientModeFlagBit);
    presentation.LinkRealAssets(&parent, &child);
    ResetClientModeFlag();
    ASSERT_TRUE(parent.HasRealAsset());
    ASSERT_TRUE(child.HasRealAsset());
    CAsset* parentComponent = parent.GetRealAssetHandle().Get();
    CAsset* childComponent = child.GetRealAssetHandle().Get();
    EXPECT_EQ(childComponent->GetParent(), parentComponent);
    // This is the client mode part: the child also takes the library's asset as its subject.
    EXPECT_EQ(child.GetSubject(), Library().FindById(sourceId));

    // Unlinking separates the two components but does not destroy them, so the child's can still
    // be asked for its parent.
    EXPECT_TRUE(presentation.UnlinkRealAssets(&parent, &child));
    EXPECT_EQ(childComponent->GetParent(), nullptr);
    // The orphan was never given a node id, so no library source matches it. The load throws and
    // must not leave the asset attached.
    CTestVAsset orphan(kTypeGroup, Host(), u"orphan");
    EXPECT_EQ(ThrownCode([&] { presentation.LoadRealAsset(&orphan, true); }), kErrorLibraryNotFound);
    EXPECT_FALSE(orphan.IsAttached());
}

TEST_F(PresentationAssets, DumpsOneLinePerLibrarySource)
{
    // An empty library still gives the two heading lines.
    EXPECT_EQ(presentation.DumpLibrary(), CString(u"Library Dump\r\n------------\r\n"));
    const CGUID id = AddSource(kTypeGroup, u"box");
    CAsset* component = Library().FindById(id)->GetRealAsset();
    // A source's line is the component's asset id, its type name and the name from the memento,
    // ended by a carriage return and line feed. The id is read from the component because the test
    // cannot know it beforehand.
    const std::string expected = "Library Dump\r\n------------\r\n" + std::to_string(component->GetAssetId()) + " - " +
                                 component->GetTypeName().ToUtf8() + ": box\r\n";
    EXPECT_EQ(presentation.DumpLibrary().ToUtf8(), expected);
}

}  // namespace
