/*
 * Checks the script vectors, rotations and matrices, first as values of their own and then as
 * windows on values that a component holds. Tables of script and expected text run in order in one
 * engine, so variables carry over from row to row and from one RunRows call to the next within a
 * test. The later tests bind script objects to C++ values and look from both sides: a write by
 * script must reach the component, a change by the component must show in script, and a view must
 * drop its value once the owner is gone.
 */
#include "dom/values/VectorScriptObjects.h"

#include <memory>

#include "components/ComponentDoubles.h"
#include "components/node/Group.h"
#include "dom/DomScriptTestSupport.h"
#include "dom/values/MatrixScriptObject.h"

namespace {

constexpr const char16_t* kCountError = u"error: Incorrect Number of Arguments";
constexpr const char16_t* kTypeError = u"error: Invalid Type Assignment";
constexpr const char16_t* kArgumentError = u"error: Invalid Argument";

using VectorScript = DomScriptTest;

TEST_F(VectorScript, ConstructionTextFormAndArithmetic)
{
    // Absent components are 0 and surplus constructor arguments are ignored, yet set insists on
    // exactly three although its length says 4. A vector as short as 1e-7 is not normalized, and
    // its x shows the nearest single-precision number. fromString replaces only the components it
    // can read, so '1 2' leaves z at 9. The weight of linear is the argument's share, the reverse
    // of a colour's: a quarter of the way from 0 to 4 is 1.
    RunRows({
        {u"new Vector(11, 2, 3).toString()", u"11.000000 2.000000 3.000000"},
        {u"new Vector().toString()", u"0.000000 0.000000 0.000000"},
        {u"new Vector(1, '2').toString()", u"1.000000 2.000000 0.000000"},
        {u"new Vector(null, 5, 6, 7).toString()", u"0.000000 5.000000 6.000000"},
        {u"new Vector2(1, 2, 3).toString()", u"1.000000 2.000000"},
        {u"var v = new Vector(); v.set(1, 2, 3); v.toString()", u"1.000000 2.000000 3.000000"},
        {u"v.set.length + ',' + v.linear.length + ',' + v.copy.length", u"4,2,0"},
        {u"v.set(1, 2, 3, 4)", kCountError},
        {u"v = new Vector(); v.normalize(); v.toString()", u"0.000000 0.000000 0.000000"},
        {u"v = new Vector(1e-7, 0, 0); v.normalize(); v.x", u"1.0000000116860974e-7"},
        {u"v = new Vector(3, 0, 4); v.normalize(); v.toString()", u"0.600000 0.000000 0.800000"},
        // Number results are rounded to single precision.
        {u"new Vector(1, 1, 0).length() == Math.fround(Math.SQRT2)", u"true"},
        {u"v = new Vector(9, 9, 9); v.fromString('1 2'); v.toString()", u"1.000000 2.000000 9.000000"},
        {u"v.fromString('none'); v.toString()", u"1.000000 2.000000 9.000000"},
        {u"v = new Vector(); v.linear(new Vector(4, 8, 0), 0.25); v.toString()", u"1.000000 2.000000 0.000000"},
        {u"v = new Vector(1, 0, 0); v.cross(new Vector(0, 1, 0)); v.toString()", u"0.000000 0.000000 1.000000"},
        {u"v = new Vector(1, 5, 3); v.maxVector(new Vector(2, 4, 3)); v.toString()", u"2.000000 5.000000 3.000000"},
        {u"v.minVector(new Vector(0, 9, 9)); v.toString()", u"0.000000 5.000000 3.000000"},
        {u"new Vector(1, 2, 3).dot(new Vector(4, 5, 6))", u"32"},
        {u"new Vector(0, 0, 0).distance(new Vector(3, 4, 0))", u"5"},
        {u"new Vector(1, 2, 3).equals(new Vector(1, 2, 3))", u"true"},
        {u"var m = new Matrix(); m.translate(10, 0, 0); v = new Vector(1, 2, 3); v.transform(m); v.toString()",
         u"11.000000 2.000000 3.000000"},
        {u"var w = new Vector2(3, 4); w.length()", u"5"},
        {u"w.add(new Vector2(1, 1)); w.setVector(new Vector2(w.y, w.x)); w.toString()", u"5.000000 4.000000"},
    });
}

TEST_F(VectorScript, CopyIsIndependentAndInheritsFromTheSource)
{
    // copy ignores a surplus argument here, whereas a colour's copy rejects it.
    RunRows({
        {u"var s = new Vector(1, 2, 3); var k = s.copy(5); k.x = 9; s.x + ',' + k.x", u"1,9"},
        {u"Object.getPrototypeOf(k) === s && k instanceof Vector", u"true"},
        {u"var s2 = new Vector2(1, 2); var k2 = s2.copy(); k2.y = 7; s2.y + ',' + k2.y", u"2,7"},
    });
}

TEST_F(VectorScript, BadArgumentsAreScriptErrorsAndLeaveTheValue)
{
    // null passes the kind check and changes nothing, a number is a type error, and an object of
    // the wrong class, even a Vector given to a Vector2, is an argument error.
    RunRows({
        {u"var v = new Vector(1, 2, 3); v.add(5)", kTypeError},
        {u"v.add(new Color())", kArgumentError},
        {u"v.add(null); v.toString()", u"1.000000 2.000000 3.000000"},
        {u"v.add()", kCountError},
        {u"v.transform(new Vector())", kArgumentError},
        {u"new Vector2().add(new Vector())", kArgumentError},
        {u"v.set(1, 2)", kCountError},
        // Called on an object of another class a method does nothing, after
        // its count and argument kinds are checked.
        {u"typeof Vector.prototype.add.call(new Vector2(), v)", u"undefined"},
        {u"Vector.prototype.add.call(new Vector2(), 5)", kTypeError},
        {u"Vector.prototype.add.call(new Vector2())", kCountError},
        {u"v.toString()", u"1.000000 2.000000 3.000000"},
        // A text that is not a number converts to NaN, which the component keeps.
        {u"v.scale('x'); v.x", u"NaN"},
        {u"new ReadOnlyVector()", u"error: TypeError: ReadOnlyVector is not a constructor"},
    });
}

TEST_F(VectorScript, RotationReadsDegreesAndDoesArithmeticOnRadians)
{
    // Angles are kept in radians and converted to degrees at the properties and in the text.
    // Adding a rotation to a plain vector therefore adds 1.5708 for 90 degrees, and adding
    // 3.14159265 to a rotation at 180 degrees brings it to 360.
    RunRows({
        {u"var r = new Rotation(0, 90, 0); r.y", u"90"},
        {u"r.toString()", u"0.000000 90.000000 0.000000"},
        {u"r.x = 45; Math.round(r.x * 1000) / 1000", u"45"},
        {u"var v = new Vector(); v.add(r); v.y.toFixed(4)", u"1.5708"},
        {u"r = new Rotation(0, 90, 0); r.scale(2); r.y.toFixed(3)", u"180.000"},
        {u"r.add(new Vector(0, 3.14159265, 0)); Math.round(r.y)", u"360"},
        // Degrees pass through single-precision radians.
        {u"r.fromString('10 20 30'); r.toString()", u"10.000000 20.000000 30.000002"},
        {u"var c = r.copy(); c.x = 0; r.x.toFixed(3) + ',' + (Object.getPrototypeOf(c) === r)", u"10.000,true"},
        // The copy holds the same angles, not the degrees taken for radians.
        {u"c = new Rotation(90, 45, 0).copy(); [c.x, c.y, c.z].map(Math.round).join()", u"90,45,0"},
        {u"c = new Rotation(90, 45, 0).copy(1, 2); Math.round(c.x)", u"90"},
        {u"r.lookAt(new Vector(1, 0, 0)); [r.x, r.y, r.z].map(Math.round).join()", u"0,90,0"},
        {u"r.add(new Color())", kArgumentError},
        {u"typeof r.set", u"undefined"},
    });
}

TEST_F(VectorScript, MatrixOperations)
{
    // Constructor arguments are ignored. Vectors multiply from the left, so the translation sits
    // in _41 to _43 and a later operation acts on the result of the earlier ones: scaling by 2 and
    // then moving by 1 gives _41 = 1, the other order gives 2. invert returns 1, or 0 with the
    // matrix untouched; it refuses a matrix with _14 = 0.5 although the determinant is 1, as well
    // as a scale of 0. multiply must cope with the matrix itself as argument: 3 * 3 gives 9.
    RunRows({
        {u"var m = new Matrix(1, 2); [m.isIdentity(), m._11, m._12, m._44].join()", u"true,1,0,1"},
        {u"m.translate(1, 2, 3); [m._41, m._42, m._43].join()", u"1,2,3"},
        {u"m.invert() + ':' + [m._41, m._42, m._43].join()", u"1:-1,-2,-3"},
        {u"m = new Matrix(); m.scale(2, 2, 2); m.translate(1, 0, 0); m._11 + ',' + m._41", u"2,1"},
        {u"m = new Matrix(); m.translate(1, 0, 0); m.scale(2, 2, 2); m._41", u"2"},
        {u"m = new Matrix(); m.rotate(0, 90, 0); Math.round(m._13) + ',' + Math.round(m._31)", u"-1,1"},
        {u"var v = new Vector(1, 0, 0); v.transform(m); [v.x, v.y, v.z].map(Math.round).join()", u"0,0,-1"},
        {u"m = new Matrix(); m._14 = 0.5; m.invert() + ',' + m._14", u"0,0.5"},
        {u"m = new Matrix(); m.scale(0, 1, 1); m.invert() + ',' + m._11", u"0,0"},
        {u"m = new Matrix(); m.scale(3, 3, 3); m.multiply(m); m._22", u"9"},
        {u"m.multiply(new Vector())", kArgumentError},
        {u"m.multiply(4)", kTypeError},
        {u"m.multiply(null); m._22", u"9"},
        {u"var n = new Matrix(); n.set(m); n._33 + ',' + n.isIdentity()", u"9,false"},
        {u"var k = m.copy(); k.identity(); m._33 + ',' + (Object.getPrototypeOf(k) === m)", u"9,true"},
        {u"m.transpose(); m.scale(1, 1)", kCountError},
    });
}

// A vector bound to a node's shared position: writes through it reach the
// component's value in place, and reading after the component changed it
// shows the change.
TEST_F(VectorScript, AVectorBoundToAComponentsValueWritesItInPlace)
{
    CAttribute position(CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    // Each attribute(0) call makes a script object on the same shared vector, which is why q
    // prints what was done through p.
    ScriptVisibleAttributes().push_back(&position);
    RunRows({{u"var p = attribute(0), q = attribute(0); p.x = 10; p.add(new Vector(0, 1, 0)); q.toString()",
              u"10.000000 3.000000 3.000000"}});
    // x was set to 10, y went from 2 to 3 by the add, and z was left at 3.
    EXPECT_EQ(*position.RefSharedVector3(), CVector3(10, 3, 3));
    position.RefSharedVector3()->z = -1;
    RunRows({{u"p.z", u"-1"}, {u"var c = p.copy(); c.x = 0; p.x", u"10"}});
}

// A node's position as scripts get it: the shared vector the node holds, so a
// write through the script's vector moves the node; and a script's vector
// handed to the node as its position keeps moving it.
TEST_F(VectorScript, AVectorTakenFromANodesPositionMovesTheNode)
{
    // Declared before the node so that it is still there when the node is destroyed.
    CNullHost host;
    CGroup node;
    node.Initialize(&host);
    node.SetPosition(CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    // Holds the node's shared vector itself, not a copy of its numbers; otherwise the script's
    // writes would not reach the node.
    CAttribute position(node.GetPosition());
    ScriptVisibleAttributes().push_back(&position);
    RunRows({{u"var p = attribute(0); p.x = 5; p.scale(2); p.toString()", u"10.000000 4.000000 6.000000"}});
    EXPECT_EQ(*node.GetPosition(), CVector3(10, 4, 6));

    // The node takes the script's vector as its position (the node script
    // object does this when a script assigns a Vector to "position").
    CVector3ScriptObject* own = CVector3ScriptObject::NewObject(engine.GetGlobalContext(), nullptr);
    ASSERT_NE(own, nullptr);
    // As a property of the global object the vector can be named by scripts and is kept from being
    // collected.
    engine.GetGlobalObject()->SetNamedProperty(CString(u"assigned"), own);
    // Hands over the holder rather than the three numbers, so the node and the script object share
    // one value from here on.
    node.SetPosition(own->GetValueHolder());
    RunRows({{u"assigned.set(1, 1, 1); assigned.y = -4; assigned.y", u"-4"}});
    EXPECT_EQ(*node.GetPosition(), CVector3(1, -4, 1));
}

// A read-only vector and a matrix that view a component's value let go of it
// once the component is gone, rather than reading freed memory.
TEST_F(VectorScript, ViewsOfAComponentsValueForgetItWhenTheComponentGoes)
{
    RunRows({{u"ReadOnlyVector.x + ',' + ReadOnlyVector.toString()", u"error: General Script Error"}});
    // Only the lifetime of this object matters, not the number in it: it plays the component that
    // owns the two values below.
    auto owner = std::make_shared<int>(0);
    auto corner = std::make_unique<CVector3>(4.0f, 5.0f, 6.0f);
    auto transform = std::make_unique<CMatrix44>();
    transform->TranslateXYZ(7, 0, 0);

    CReadOnlyVectorScriptObject* box = CReadOnlyVectorScriptObject::NewObject(engine.GetGlobalContext(), nullptr);
    CMatrixScriptObject* global = CMatrixScriptObject::NewObject(engine.GetGlobalContext(), nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(global, nullptr);
    // The view gets a plain pointer together with the owner whose life it depends on. It must not
    // keep the owner alive, or the reset further down would go unnoticed.
    box->SetVectorRef(corner.get(), owner);
    global->SetMatrixRef(transform.get(), owner);
    engine.GetGlobalObject()->SetNamedProperty(CString(u"box"), box);
    engine.GetGlobalObject()->SetNamedProperty(CString(u"globalTransform"), global);

    // Assigning to the read-only vector is ignored without an error, while its copy is an ordinary
    // Vector that can be written. The matrix view does accept writes.
    RunRows({
        {u"box.toString()", u"4.000000 5.000000 6.000000"},
        {u"box.x = 9; box.x", u"4"},
        {u"var c = box.copy(); c.x = 0; (c instanceof Vector) + ',' + box.x", u"true,4"},
        {u"globalTransform._41", u"7"},
        {u"globalTransform._42 = 3; globalTransform._42", u"3"},
    });
    // Elements count from 0, so row 3, column 1 is what scripts call _42.
    EXPECT_EQ(transform->GetElement(3, 1), 3.0f);
    corner->x = 8;
    RunRows({{u"box.x", u"8"}});

    // The owner goes first and the values after it, so at no time does a live owner vouch for
    // freed memory.
    owner.reset();
    corner.reset();
    transform.reset();
    // Without a value, components read 0 and the matrix reports itself as identity even though _41
    // is also 0 by the same rule. The text form fails, and the empty view is no longer accepted as
    // a vector argument.
    RunRows({
        {u"box.x", u"0"},
        {u"box.toString()", u"error: General Script Error"},
        {u"new Vector().add(box)", kArgumentError},
        {u"globalTransform.isIdentity() + ',' + globalTransform._41", u"true,0"},
    });
}

// The memory report counts live vectors and rotations; collected objects
// give their count back.
TEST_F(VectorScript, LiveObjectsAreCountedForTheMemoryReport)
{
    // Collecting first clears out earlier garbage, which could otherwise be freed during the test
    // and lower the counts. The counters belong to the classes, so only differences from this
    // starting point are compared.
    engine.GetGlobalContext()->DoGarbageCollection(false);
    const uint32_t vectors = g_ClassInfo_CVector3ScriptObject.GetLiveCount();
    const uint32_t rotations = g_ClassInfo_CRotationScriptObject.GetLiveCount();
    RunRows({{u"var kept = [new Vector(), new Vector(), new Rotation()]; kept.length", u"3"}});
    EXPECT_EQ(g_ClassInfo_CVector3ScriptObject.GetLiveCount(), vectors + 2);
    EXPECT_EQ(g_ClassInfo_CRotationScriptObject.GetLiveCount(), rotations + 1);
    // Overwriting kept drops the one reference to the array and so to its three objects; the count
    // falls only when the collection runs.
    RunRows({{u"kept = 0", u"0"}});
    engine.GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_EQ(g_ClassInfo_CVector3ScriptObject.GetLiveCount(), vectors);
}

}  // namespace
