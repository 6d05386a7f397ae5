// "Vertex": three value objects of their own, kept by reference; assigning
// one of the wrong class fails with the error of that property.
#include "dom/components/VertexScriptObject.h"

#include <gtest/gtest.h>

#include "dom/DomScriptTestSupport.h"

namespace {

class VertexScriptObjectTest : public DomScriptTest {
protected:
    void SetUp() override
    {
        InstallScriptClassRegistration(CVertexScriptObject::ClassId, ScriptClassRegistrationOf<CVertexScriptObject>());
        DomScriptTest::SetUp();
    }
};

}  // namespace

TEST_F(VertexScriptObjectTest, HoldsItsValueObjectsByReference)
{
    RunRows({
        {u"var v = new Vertex(); v.position === v.position", u"true"},
        {u"[typeof v.position.z, typeof v.normal.z, typeof v.texture.y, typeof v.texture.z].join()",
         u"number,number,number,undefined"},
        {u"v.position !== v.normal && v.position.x === 0 && v.texture.y === 0", u"true"},
        {u"var p = new Vector(1, 2, 3); v.position = p; p.x = 7; v.position === p && v.position.x", u"7"},
        {u"var t = new Vector2(); v.texture = t; v.texture === t", u"true"},
        {u"v.position = new Vector2()", u"error: Invalid Argument"},
        {u"v.normal = new Rotation()", u"error: Invalid Argument"},
        // Values that are no objects leave an object property as it is.
        {u"var n = v.normal; v.normal = 5; v.normal === n", u"true"},
        {u"v.texture = new Vector()", u"error: Invalid Type Assignment"},
        {u"v.position === p", u"true"},
    });
}
