// The DOM manager's script objects for components: made when a component is
// bound, adopted by the parent's object when attached, released when the
// component goes; a script that keeps one never reaches a freed component.
#include <gtest/gtest.h>

#include <set>

#include "dom/xml/XmlClasses.h"
#include "playback/presentation/EventPoster.h"
#include "playback/vasset/VAssetNode.h"
#include "script/asset/AssetScriptFixture.h"
#include "script/engine/ScriptEngine.h"

namespace {

class DOMManagerObjectsTest : public AssetScriptTest {
protected:
    void SetUp() override
    {
        AssetScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        Attach(*m_Scene, *m_Layer);
    }
    // The asset goes the way a presentation disposes of it.
    void Dispose(CVAsset& asset)
    {
        for (auto& owned : m_Assets) {
            if (owned.get() == &asset)
                owned.release();
        }
        asset.Dispose(false);
    }
    void CollectGarbage() { m_Dom.GetEngine()->GetGlobalContext()->DoGarbageCollection(false); }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
};

// The event targets background loads registered and have not yet removed.
class CTargetCountingPoster : public IEventPoster {
public:
    void PostLoadEvent(const CEvent&, int32_t) override {}
    int32_t AddEventListener(const CGUID& target, const CString&, IEventListener*, int32_t) override
    {
        targets.insert(target);
        return 1;
    }
    void RemoveEventTarget(const CGUID& target, int32_t) override { targets.erase(target); }
    std::set<CGUID> targets;
};

class ScriptingEndTest : public DOMManagerObjectsTest {
protected:
    void SetUp() override
    {
        DOMManagerObjectsTest::SetUp();
        m_Presentation.SetPlayerServices(nullptr, &m_Poster);
    }
    struct XmlClasses {
        XmlClasses() { InstallXmlScriptClasses(); }
    } m_Xml;
    CTargetCountingPoster m_Poster;
};

}  // namespace

// Scripting's end lets go of everything the presentation's scripts made,
// also what only a component's object or a global variable still reaches:
// documents with their loads under way end there, while the presentation
// and the poster their loaders report to still exist, not whenever the
// thread's engine goes.
TEST_F(ScriptingEndTest, EndsWhatComponentsAndVariablesStillHeld)
{
    ASSERT_EQ(Run(u"var kept = new XML(); kept.async = true; kept.load('http://127.0.0.1:9/a.xml');"
                  u" scene.doc = new XML(); scene.doc.async = true; scene.doc.load('http://127.0.0.1:9/b.xml');"
                  u" typeof scene.doc"),
              u"object");
    EXPECT_EQ(m_Poster.targets.size(), 2u);
    m_Dom.ShutdownScripting();
    EXPECT_TRUE(m_Poster.targets.empty());
    m_Presentation.SetPlayerServices(nullptr, nullptr);
}

TEST_F(DOMManagerObjectsTest, EveryComponentGetsOneBoundObject)
{
    CTestVAsset& box = Make(u"Box", kTypeModel);
    CAssetScriptObject* object = m_Dom.GetScriptObject(&box);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetBoundAsset(), &box);
    // Announced again: still the one object.
    Dispatch()->NotifyAssetAdded(kTypeModel, &box);
    EXPECT_EQ(m_Dom.GetScriptObject(&box), object);
    // Adopted once however often the attachment is told.
    Attach(*m_Layer, box);
    Dispatch()->NotifyAssetAttached(m_Layer, &box);
    EXPECT_EQ(Run(u"scene.layers[0].models.length"), u"1");
    // A kind without a registered class has none, and nothing fails.
    CTestVAsset& light = Make(u"Lamp", kTypeLight);
    Attach(*m_Layer, light);
    EXPECT_EQ(m_Dom.GetScriptObject(&light), nullptr);
    EXPECT_EQ(Run(u"typeof scene.layers[0].lights.Lamp"), u"undefined");
}

// A removed component's object, kept by a script, answers every access with
// a script error; its parent no longer lists it. After collections nothing
// of it reaches freed memory.
TEST_F(DOMManagerObjectsTest, AKeptObjectOfARemovedComponentFailsSafely)
{
    CTestVAsset& box = Make(u"Box", kTypeModel);
    CTestVAsset& other = Make(u"Other", kTypeModel);
    Attach(*m_Layer, box);
    Attach(*m_Layer, other);
    ASSERT_EQ(Run(u"var kept = scene.layers[0].Box; var pos = kept.position; var world = kept.lastGlobalTransform;"
                  u" var low = kept.boxMin; var models = scene.layers[0].models; kept.name"),
              u"Box");
    Dispose(box);
    CollectGarbage();
    EXPECT_TRUE(Fails(u"kept.name"));
    EXPECT_TRUE(Fails(u"kept.position"));
    EXPECT_TRUE(Fails(u"kept.parent"));
    EXPECT_TRUE(Fails(u"kept.attach(scene.layers[0].Other)"));
    EXPECT_EQ(Run(u"[models.length, models[0].name, typeof models[1], typeof scene.layers[0].Box].join()"),
              u"1,Other,undefined,undefined");
    // The value objects it handed out stay usable values of their own.
    EXPECT_EQ(Run(u"pos.x = 3; pos.x"), u"3");
    Run(u"world._11 + low.x");
    CollectGarbage();
    EXPECT_TRUE(Fails(u"kept.name"));
}

// A collection kept by a script after its owner and the owner's children
// went still answers: empty, as the children left it.
TEST_F(DOMManagerObjectsTest, AKeptCollectionOfARemovedSubtreeFailsSafely)
{
    CTestVAsset& group = Make(u"Arm", kTypeGroup);
    CTestVAsset& box = Make(u"Box", kTypeModel);
    Attach(*m_Layer, group);
    Attach(group, box);
    ASSERT_EQ(Run(u"var arm = scene.layers[0].Arm; var models = arm.models; models[0].name"), u"Box");
    Dispose(group);
    Dispose(box);
    CollectGarbage();
    EXPECT_EQ(Run(u"[models.length, typeof models[0], typeof models.Box].join()"), u"0,undefined,undefined");
    EXPECT_TRUE(Fails(u"arm.models.length + arm.name"));
    EXPECT_EQ(Run(u"scene.layers[0].groups.length"), u"0");
}

// attach and detach move components between parents and their objects
// between collections; wrong arguments are script errors of their own.
TEST_F(DOMManagerObjectsTest, AttachAndDetachMoveChildren)
{
    CTestVAsset& group = Make(u"Arm", kTypeGroup);
    CTestVAsset& box = Make(u"Box", kTypeModel);
    Attach(*m_Layer, group);
    Attach(*m_Layer, box);
    EXPECT_EQ(Run(u"var l = scene.layers[0]; l.Arm.attach(l.Box); [l.models.length, l.Arm.models[0].name,"
                  u" l.Arm.Box.parent === l.Arm].join()"),
              u"0,Box,true");
    EXPECT_EQ(box.GetTreeNode()->GetParent(), &group);
    EXPECT_EQ(Run(u"var b = l.Arm.Box; l.Arm.detach(b); [l.Arm.models.length, b.parent].join()"), u"0,");
    EXPECT_EQ(box.GetTreeNode()->GetParent(), nullptr);

    struct Case {
        const char16_t* call;
        const char16_t* error;
    };
    const Case cases[] = {
        {u"l.attach()", u"Incorrect Number of Arguments"},
        {u"l.attach(b, b)", u"Incorrect Number of Arguments"},
        {u"l.attach(5)", u"Invalid Type Assignment"},
        {u"l.attach({})", u"Invalid Argument"},
        {u"l.attach(new Vector())", u"Invalid Argument"},
        {u"l.dump(1)", u"Incorrect Number of Arguments"},
        {u"l.registerMeltOnce()", u"Incorrect Number of Arguments"},
        {u"l.windowToLocal(1, 2)", u"Incorrect Number of Arguments"},
        {u"l.windowToLocal(1, 2, 3)", u"Invalid Type Assignment"},
        {u"l.windowToLocal(1, 2, new Color())", u"Invalid Argument"},
    };
    for (const Case& c : cases) {
        const std::u16string result = Run(c.call);
        EXPECT_NE(result.find(c.error), std::u16string::npos)
            << std::string(result.begin(), result.end()) << " for " << std::string(c.call, c.call + 20);
    }
    // Null asks for nothing, and nothing fails.
    EXPECT_EQ(Run(u"l.attach(null); l.windowToLocal(1, 2, null); l.dump(); 'fine'"), u"fine");
}

// load(url [, flag]) starts an asynchronous load into the asset; the flag
// passed on is the negation of the second argument, true without one.
TEST_F(DOMManagerObjectsTest, LoadStartsAnAsynchronousLoadIntoTheAsset)
{
    CTestVAsset& box = Make(u"Box", kTypeModel);
    Attach(*m_Layer, box);
    Run(u"var b = scene.layers[0].Box; b.load('a.zm'); b.load('b.zm', true); b.load('c.zm', false);");
    ASSERT_EQ(m_Presentation.m_Loads.size(), 3u);
    EXPECT_EQ(m_Presentation.m_Loads[0].asset, &box);
    EXPECT_EQ(m_Presentation.m_Loads[0].source.ToU16String(), u"a.zm");
    EXPECT_TRUE(m_Presentation.m_Loads[0].flag);
    EXPECT_FALSE(m_Presentation.m_Loads[1].flag);
    EXPECT_TRUE(m_Presentation.m_Loads[2].flag);
    for (const char16_t* call : {u"b.load()", u"b.load('a', true, 3)"})
        EXPECT_NE(Run(call).find(u"Incorrect Number of Arguments"), std::u16string::npos);
    EXPECT_EQ(m_Presentation.m_Loads.size(), 3u);
}
