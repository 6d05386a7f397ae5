/*
 * Tests the script object of a camera by running script text against a scene with one layer and
 * one camera, then reading the component directly. Plain properties are checked from a table.
 * Colours and vectors are handed to scripts as objects tied to the camera's own values, so the
 * tests follow which object is tied before and after an assignment. The rest covers refused values
 * and an object without a binding.
 */
#include "dom/components/CameraScriptObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "components/node/Camera.h"
#include "dom/components/ComponentScriptFixture.h"

namespace {

class CameraScriptObjectTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        m_Camera = &MakeComponent<CCamera>(u"Eye", kTypeCamera);
        Attach(*m_Scene, *m_Layer);
        Attach(*m_Layer, *m_Camera);
        // Finds the camera by its name on the layer and keeps it in the global c, which the
        // scripts of each test rely on.
        ASSERT_EQ(Run(u"var c = scene.layers[0].Eye; c.name"), u"Eye");
    }
    CCamera& Camera() { return ComponentOf<CCamera>(*m_Camera); }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
    CTestVAsset* m_Camera = nullptr;
};

}  // namespace

// Each plain property written from a script is what the camera's own accessor reads.
TEST_F(CameraScriptObjectTest, PropertiesAreTheComponents)
{
    struct Row {
        const char16_t* script;
        const char16_t* expected;
        // Numbers and flags are both converted to double, so true is expected as 1.
        std::function<double(CCamera&)> read;
        double componentValue;
    };
    const Row rows[] = {
        {u"c.clipNear = 2; c.clipNear", u"2", [](CCamera& k) { return k.GetClipNear(); }, 2},
        {u"c.clipFar = 900; c.clipFar", u"900", [](CCamera& k) { return k.GetClipFar(); }, 900},
        {u"c.fov = 45.5; c.fov", u"45.5", [](CCamera& k) { return k.GetFov(); }, 45.5},
        {u"c.orthographic = true; c.orthographic", u"true", [](CCamera& k) { return k.GetOrthographic(); }, 1},
        {u"c.fogNear = 12; c.fogNear", u"12", [](CCamera& k) { return k.GetFogNear(); }, 12},
        {u"c.fogFar = 300; c.fogFar", u"300", [](CCamera& k) { return k.GetFogFar(); }, 300},
        {u"c.fogMode = 2; c.fogMode", u"2", [](CCamera& k) { return k.GetFogMode(); }, 2},
        {u"c.fogEnable = true; c.fogEnable", u"true", [](CCamera& k) { return k.GetFogEnable(); }, 1},
        {u"c.lookAtLock = true; c.lookAtLock", u"true", [](CCamera& k) { return k.GetLookAtLock(); }, 1},
    };
    for (const Row& row : rows) {
        // Narrows the script to plain characters for the trace, which loses nothing because these
        // scripts are ASCII.
        SCOPED_TRACE(std::string(row.script, row.script + std::char_traits<char16_t>::length(row.script)));
        EXPECT_EQ(Run(row.script), row.expected);
        // The script's own answer is not enough, since the object could be echoing what was
        // assigned; the component has to hold the value too.
        EXPECT_DOUBLE_EQ(row.read(Camera()), row.componentValue);
    }
    // The other direction: a value set on the component shows in the script without any assignment
    // there.
    Camera().SetFov(30);
    EXPECT_EQ(Run(u"c.fov"), u"30");
}

// The fog colour and look-at objects share the camera's values, before and
// after a new object is assigned.
TEST_F(CameraScriptObjectTest, ValueObjectsShareTheCamerasValues)
{
    Camera().GetFogColor()->SetInts(10, 20, 30, 255);
    // The identity test requires two reads of the property to give the same object, not two that
    // are merely equal.
    EXPECT_EQ(Run(u"var f = c.fogColor; [f === c.fogColor, f.r, f.g, f.b, f.a].join()"), u"true,10,20,30,255");
    EXPECT_EQ(Run(u"f.g = 99; 'ok'"), u"ok");
    EXPECT_EQ(Camera().GetFogColor()->GetGreenInt(), 99);

    // The assigned object itself becomes the property's object, so changing n after the assignment
    // still reaches the camera: red goes from 1 to 200.
    EXPECT_EQ(Run(u"var n = new Color(1, 2, 3, 4); c.fogColor = n; n.r = 200; c.fogColor === n"), u"true");
    EXPECT_EQ(Camera().GetFogColor()->GetRedInt(), 200);
    // The replaced object f is cut off from the camera. It can still be written to, but red stays
    // 200 and does not become 7.
    EXPECT_EQ(Run(u"f.r = 7; 'ok'"), u"ok");
    EXPECT_EQ(Camera().GetFogColor()->GetRedInt(), 200);

    // The write to p lands before the replacement, so the z of 3 can only come from the newly
    // assigned vector.
    EXPECT_EQ(Run(u"var p = c.lookAtPoint; p.x = 5; c.lookAtPoint = new Vector(1, 2, 3); c.lookAtPoint.z"), u"3");
    EXPECT_FLOAT_EQ(Camera().GetLookAtPoint()->z, 3);
}

// A value object of the wrong class fails the assignment with the
// property's error and leaves the camera's value alone.
TEST_F(CameraScriptObjectTest, WrongValueClassesFail)
{
    Camera().GetFogColor()->SetInts(10, 20, 30, 255);
    // The script would end in "taken" if the assignment went through, so the message proves both
    // the failure and its text.
    EXPECT_EQ(Run(u"try { c.lookAtPoint = new Color(1, 2, 3, 4); 'taken' } catch (e) { e.message }"),
              u"Invalid Argument");
    // Not caught by the script here, so the error's text is searched for within the result. The
    // two properties also differ in the error they give for a wrong class.
    const std::u16string typeError = Run(u"c.fogColor = new Vector(1, 2, 3); 'taken'");
    EXPECT_NE(typeError.find(u"Invalid Type Assignment"), std::u16string::npos)
        << std::string(typeError.begin(), typeError.end());
    // Still the 10 set at the start, not the 1 of the refused vector.
    EXPECT_EQ(Camera().GetFogColor()->GetRedInt(), 10);
}

// Unbound, an assignment fails; the object still hands out its value objects.
TEST_F(CameraScriptObjectTest, UnboundAssignmentFails)
{
    // The script's c refers to this same object, so unbinding it here takes effect in the next
    // script.
    auto* object = static_cast<CCameraScriptObject*>(m_Camera->GetScriptObject(0));
    object->Bind(nullptr);
    EXPECT_TRUE(Fails(u"c.fov = 10"));
    object->Bind(m_Camera);
    // Binding to the camera again is enough to recover: the same script variable works without
    // being looked up anew.
    EXPECT_EQ(Run(u"c.fov = 10; c.fov"), u"10");
}
