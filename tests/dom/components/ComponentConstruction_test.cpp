// Components made by scripts with new.
#include <gtest/gtest.h>

#include "components/asset/Asset.h"
#include "components/node/Group.h"
#include "dom/components/ComponentScriptFixture.h"
#include "dom/values/VectorScriptObjects.h"
#include "playback/library/Library.h"
#include "playback/presentation/PresentationComponentFactory.h"
#include "playback/vasset/DynamicObjectHelper.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "script/asset/AssetScriptObject.h"
#include "script/engine/GlobalScriptObject.h"

namespace {

class ComponentConstructionTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        Attach(*m_Scene, *m_Layer);
    }
    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
};

}  // namespace

// new answers the new component's own script object: one component, one object.
TEST_F(ComponentConstructionTest, NewAnswersTheComponentsOwnObject)
{
    struct Row {
        const char16_t* script;
        const char16_t* expected;
    };
    const Row rows[] = {
        {u"var c = new Camera(); [c.name, c.parent === null, c instanceof Camera, c.fov].join()", u",true,true,60"},
        {u"var c = new Camera(5); c.name", u"5"},
        {u"var c = new Camera(true); c.name", u"true"},
        {u"var c = new Camera({}); c.name", u""},
        {u"var g = new Group('Crowd', {}); [g.name, g.parent === null, g.type].join()", u"Crowd,true,Group"},
        // A new model is drawn in an unnamed opaque white material of its own.
        {u"var m = new Model('Box'); var d = m.materials[0].diffuse;"
         u"[m.name, m.materials.length, m.materials[0].parent === m, d.r, d.g, d.b, d.a].join()",
         u"Box,1,true,255,255,255,255"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.script, row.script + std::char_traits<char16_t>::length(row.script)));
        EXPECT_EQ(Run(row.script), row.expected);
    }
}

// The parent argument attaches the new component under it.
TEST_F(ComponentConstructionTest, ParentArgumentAttaches)
{
    EXPECT_EQ(Run(u"var l = scene.layers[0]; var g = new Group('Crowd', l); [g.parent === l, l.Crowd === g].join()"),
              u"true,true");
    ASSERT_EQ(m_Layer->GetTreeNode()->GetChildCount(), 1);
    EXPECT_EQ(m_Layer->GetTreeNode()->GetChild(0)->GetName(), CString(u"Crowd"));
    // Detached, the group is the script object's again, which disposes of it with scripting.
    EXPECT_EQ(Run(u"l.detach(g); g.parent === null"), u"true");
    EXPECT_EQ(m_Layer->GetTreeNode()->GetChildCount(), 0);
}

// "library://" instantiates the library's asset of that name, in any case of
// the prefix; a name the library lacks is an invalid argument.
TEST_F(ComponentConstructionTest, LibraryTextInstantiatesTheLibrarysAsset)
{
    CAsset* made = nullptr;
    CreateFromPresentation(&m_Presentation, kTypeGroup, &made);
    ASSERT_NE(made, nullptr);
    made->SetName(CString(u"Door"));
    static_cast<CGroup*>(made)->SetDistanceFadeFar(123);
    ASSERT_NE(m_Presentation.GetLibrary()->AddSourceAsset(made), nullptr);

    EXPECT_EQ(Run(u"var d = new Group('LIBRARY://Door'); [d.name, d.fadeFar].join()"), u"Door,123");
    EXPECT_EQ(Run(u"try { new Group('library://Window'); 'made' } catch (e) { e.message }"), u"Invalid Argument");
    // A behaviour comes only from the library: anything else is no behaviour.
    EXPECT_EQ(Run(u"try { new Behavior('Doer'); 'made' } catch (e) { e.message }"),
              u"An empty Behavior Asset is not valid. Please create an Behavior from a base library Asset.");
    EXPECT_EQ(Run(u"try { new Behavior('library://Doer'); 'made' } catch (e) { e.message }"), u"Invalid Argument");
}

// Objects made by new and dropped are collected with their assets handed to
// the mediator; one kept stays whole across a forced collection.
TEST_F(ComponentConstructionTest, DroppedObjectsAreCollectedCleanly)
{
    EXPECT_EQ(Run(u"for (var i = 0; i < 20; ++i) new Camera('c' + i); var kept = new Camera('k'); kept.fov = 33; 1"),
              u"1");
    CollectGarbage();
    CollectGarbage();
    EXPECT_EQ(Run(u"[kept.name, kept.fov, kept.fogColor.a].join()"), u"k,33,0");
    m_Presentation.GetAssetMediator().ProcessPendingDisposals();
}

// What scripts make counts against the presentation's script memory, the
// native beside its engine object: components with their assets (refused
// before anything is made), copies and value objects alike. At the
// cap the script gets its out-of-memory failure (which compiled code cannot
// catch), and once it lets go the memory serves again. Still at the cap, a
// script that would let go may be refused too: the cap is lifted for that.
TEST_F(ComponentConstructionTest, WhatScriptsMakeCountsAgainstTheScriptMemoryCap)
{
    constexpr uint64_t kCap = uint64_t{8} << 20;
    CGlobalScriptObject& global = *m_Dom.GetEngine()->GetGlobalObject();
    ASSERT_TRUE(global.SetMemoryCap(kCap));
    const struct {
        const char16_t* make;
        size_t nativeBytes;  // what each one holds at least
    } rows[] = {
        {u"new Group('g')", CAssetScriptObject::kScriptMadeComponentBytes + sizeof(CAssetScriptObject)},
        {u"new Vector(1, 2, 3)", sizeof(CVector3ScriptObject)},
        {u"proto.copy()", CAssetScriptObject::kScriptMadeComponentBytes + sizeof(CAssetScriptObject)},
    };
    EXPECT_EQ(Run(u"var proto = new Group('p'), made = 0, kept = null; 1"), u"1");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.make, row.make + std::char_traits<char16_t>::length(row.make)));
        const std::u16string script =
            u"made = 0; kept = []; for (;;) { kept.push(" + std::u16string(row.make) + u"); ++made; }";
        EXPECT_NE(Run(script).find(u"out of memory"), std::u16string::npos);
        ASSERT_TRUE(global.SetMemoryCap(0));
        EXPECT_EQ(Run(u"kept = null; 1"), u"1");
        CollectGarbage();
        ASSERT_TRUE(global.SetMemoryCap(kCap));
        const std::u16string count = Run(u"made");
        const int64_t made = std::stoll(std::string(count.begin(), count.end()));
        EXPECT_GT(made, 1000);
        EXPECT_LE(static_cast<uint64_t>(made) * row.nativeBytes, kCap);
        CollectGarbage();
        m_Presentation.GetAssetMediator().ProcessPendingDisposals();
    }
}

// copy makes a script-made copy of the component with its subtree, each copy
// with its own object; the copies go cleanly when dropped and collected.
TEST_F(ComponentConstructionTest, CopyMakesAnOwnedCopyWithItsSubtree)
{
    EXPECT_EQ(Run(u"var g = new Group('Crowd'); g.fadeFar = 77; var c = new Camera('Eye', g);"
                  u" var k = g.copy(); [k === g, k.name, k.fadeFar, k.parent === null, k.Eye !== c,"
                  u" k.Eye.name, k.cameras.length].join()"),
              u"false,Crowd,77,true,true,Eye,1");
    EXPECT_EQ(Run(u"k.fadeFar = 5; g.fadeFar"), u"77");
    EXPECT_EQ(Run(u"k = null; for (var i = 0; i < 5; ++i) g.copy(); 1"), u"1");
    CollectGarbage();
    CollectGarbage();
    m_Presentation.GetAssetMediator().ProcessPendingDisposals();
    EXPECT_EQ(Run(u"[g.name, g.Eye.name].join()"), u"Crowd,Eye");
}

// The properties a script set on the source's objects are set on the copy's,
// down the subtree child by child; the class's own properties and children
// are not among them, and the copies' values are their own.
TEST_F(ComponentConstructionTest, CopyCarriesTheScriptsOwnPropertiesDownTheSubtree)
{
    EXPECT_EQ(Run(u"var g = new Group('Crowd'); var eye = new Camera('Eye', g); var inner = new Group('Inner', g);"
                  u" var deep = new Camera('Deep', inner); var shared = {n: 1};"
                  u" g.tag = 7; g.shared = shared; eye.label = 'eye'; deep.depth = 3; g.fadeFar = 40;"
                  u" var k = g.copy(); [k.tag, k.shared === shared, k.Eye.label, k.Inner.Deep.depth,"
                  u" k.Inner.tag, k.Eye.depth, k.Inner.Deep !== deep, k.fadeFar].join()"),
              u"7,true,eye,3,,,true,40");
    // The names are the copy's own too: a copy of the copy carries them.
    EXPECT_EQ(Run(u"k.tag = 8; var kk = k.copy(); [g.tag, kk.tag, kk.Inner.Deep.depth, kk.Eye.label].join()"),
              u"7,8,3,eye");
    CollectGarbage();
    EXPECT_EQ(Run(u"[k.tag, k.Eye.label, k.Inner.Deep.depth].join()"), u"8,eye,3");
}

// A copy that fails raises its error, which the script may catch; a
// "throw" function of the object's is never asked.
TEST_F(ComponentConstructionTest, FailedCopyRaisesItsError)
{
    CTestVAsset& lost = MakeComponent<CGroup>(u"Lost", kTypeGroup);
    Attach(*m_Layer, lost);
    EXPECT_EQ(Run(u"var lost = scene.layers[0].Lost; var thrown = 0;"
                  u" lost['throw'] = function () { ++thrown; return 'handled'; }; lost.copy() !== lost"),
              u"true");
    // Its component removed, the object is left without one.
    lost.SetRealAssetComponent(nullptr, true);
    EXPECT_EQ(Run(u"var made = 'none'; try { made = lost.copy(); } catch (e) { made = e.message; }"
                  u" [made, thrown].join()"),
              u"General Script Error,0");
    EXPECT_EQ(Run(u"lost.copy(); 'went on'"), u"error: General Script Error");
}

// The copy keeps its slide ranges when a parent takes it, instead of the
// parent's current range, and fits into the parent's slides from the slide
// its source stood on.
TEST_F(ComponentConstructionTest, CopyKeepsItsRangesAndTheSourcesSlide)
{
    CVAssetNode& layer = *m_Layer->GetTreeNode();
    layer.EnsureSlideState(0);
    layer.EnsureSlideState(1);
    layer.SetCurrentSlideIndex(1);
    layer.SetCurrentStart(300);
    CTestVAsset& box = MakeComponent<CGroup>(u"Box", kTypeGroup);
    Attach(*m_Layer, box);
    box.GetTreeNode()->EnsureSlideState(0);
    box.GetTreeNode()->EnsureSlideState(1);
    box.GetTreeNode()->SetCurrentSlideIndex(1);
    box.GetTreeNode()->SetCurrentStart(40);
    EXPECT_EQ(Run(u"var l = scene.layers[0]; var k = l.Box.copy(); l.attach(k); k.parent === l"), u"true");
    ASSERT_EQ(layer.GetChildCount(), 2);
    CVAsset* copy = layer.GetChild(1);
    ASSERT_NE(copy, &box);
    EXPECT_TRUE(copy->GetTreeNode()->GetKeepRange());
    EXPECT_FALSE(box.GetTreeNode()->GetKeepRange());
    ASSERT_NE(copy->GetTreeNode()->GetSlide(1), nullptr);
    EXPECT_EQ(copy->GetTreeNode()->GetSlide(1)->GetStart(), 40);
    DynamicObjectHelper* helper = copy->GetDynamicObjectHelper(false, nullptr);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->GetTemplateSlide(), 1);
}

// The new component itself carries the name given.
TEST_F(ComponentConstructionTest, NewComponentTakesTheName)
{
    ASSERT_EQ(Run(u"var c = new Camera('Eye'); c.name"), u"Eye");
    CVAsset* asset = m_Presentation.GetAssetMediator().FindByNameAndType(CString(u"Eye"), kTypeCamera);
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(asset->GetRealAsset(), nullptr);
    EXPECT_EQ(asset->GetRealAsset()->GetName(), CString(u"Eye"));
    EXPECT_TRUE(asset->IsDynamic());
}
