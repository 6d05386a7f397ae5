// "Model": vertices read and written through "Vertex" and "Vector" objects,
// morphing towards another model, primitives replacing the geometry, rays,
// and material swaps; bad indexes and arguments of the wrong class are
// script errors, never reach the geometry.
#include "dom/components/ModelScriptObject.h"

#include <gtest/gtest.h>

#include "components/model/PrimitiveModels.h"
#include "components/node/Material.h"
#include "dom/components/VertexScriptObject.h"
#include "playback/vasset/VAssetNode.h"
#include "script/asset/AssetScriptFixture.h"

namespace {

// A stand-in "Material" class: the model only needs its objects' class and
// their component.
class CMaterialStandIn : public CComponentScriptClass<CMaterialStandIn, CAssetScriptObject> {
public:
    static constexpr const char* ClassName = "Material";
    // The same kind that SetUp installs this class under and that MakeMaterial gives its assets,
    // so a material asset's script object comes from this class.
    static constexpr int32_t ClassId = kTypeMaterial;
};

// One line of script and the text Run must give for it; a script error shows as "error: " followed
// by its message.
struct ScriptRow {
    const char16_t* script;
    const char16_t* expected;
};

class ModelScriptObjectTest : public AssetScriptTest {
protected:
    void SetUp() override
    {
        // The class table is shared beyond this fixture, so the three entries are saved before
        // they are replaced and TearDown can put them back.
        m_Saved[0] = GetScriptClassRegistration(kTypeModel);
        m_Saved[1] = GetScriptClassRegistration(kTypeMaterial);
        m_Saved[2] = GetScriptClassRegistration(CVertexScriptObject::ClassId);
        InstallScriptClassRegistration(kTypeModel, ScriptClassRegistrationOf<CModelScriptObject>());
        InstallScriptClassRegistration(kTypeMaterial, ScriptClassRegistrationOf<CMaterialStandIn>());
        InstallScriptClassRegistration(CVertexScriptObject::ClassId, ScriptClassRegistrationOf<CVertexScriptObject>());
        // Comes after the installs, so whatever the base sets up already finds these classes in
        // the table.
        AssetScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        Attach(*m_Scene, *m_Layer);
        m_Box = &MakeBox(u"Box");
        Attach(*m_Layer, *m_Box);
        Attach(*m_Layer, MakeBox(u"Other"));
        // Declares m for the box under test and o for the second box, which serves as morph target
        // and as an argument of the wrong class.
        ASSERT_EQ(Run(u"var m = scene.layers[0].Box; var o = scene.layers[0].Other; m.name"), u"Box");
    }
    void TearDown() override
    {
        // The base is torn down first, while the classes its objects were made from are still
        // registered.
        AssetScriptTest::TearDown();
        InstallScriptClassRegistration(kTypeModel, m_Saved[0]);
        InstallScriptClassRegistration(kTypeMaterial, m_Saved[1]);
        InstallScriptClassRegistration(CVertexScriptObject::ClassId, m_Saved[2]);
    }

    CTestVAsset& MakeBox(const char16_t* name)
    {
        auto* box = new CBoxModel();
        box->Initialize(m_Presentation.GetActivationHost());
        // Both boxes are generated from the same numbers, so a vertex index means the same corner
        // in each, which the morph test relies on.
        box->Generate(1, 0, 0);
        return Adopt(name, kTypeModel, box);
    }
    // Makes a material asset without a place in the tree; the caller attaches it. The subset index
    // is the one swapMaterial is expected to overwrite.
    CTestVAsset& MakeMaterial(const char16_t* name, int32_t subset)
    {
        auto* material = new CMaterial();
        material->Initialize(m_Presentation.GetActivationHost());
        CTestVAsset& asset = Adopt(name, kTypeMaterial, material);
        material->SetSubsetIndex(subset);
        return asset;
    }
    // Wraps a finished component in a test asset that m_Assets keeps alive. Each asset has its own
    // allocation, so the returned reference stays valid when the vector grows.
    CTestVAsset& Adopt(const char16_t* name, int32_t typeCode, CAsset* component)
    {
        m_Assets.push_back(std::make_unique<CTestVAsset>(typeCode, m_Presentation.GetActivationHost(), name));
        CTestVAsset& asset = *m_Assets.back();
        asset.SetMediator(&m_Mediator);
        asset.SetRealAssetComponent(component, true);
        return asset;
    }
    CModel& BoxModel() { return *dynamic_cast<CModel*>(m_Box->GetRealAsset()); }
    // Runs the rows in order in one script engine, so a variable declared in one row can be used
    // by later rows and by later calls of RunRows.
    void RunRows(std::initializer_list<ScriptRow> rows)
    {
        for (const ScriptRow& row : rows) {
            SCOPED_TRACE(CString(row.script).ToUtf8());
            EXPECT_EQ(Run(row.script), row.expected);
        }
    }

    // Holds the model, material and vertex entries in that order; SetUp and TearDown must use the
    // same indexes.
    CScriptClassRegistration m_Saved[3] = {};
    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
    CTestVAsset* m_Box = nullptr;
};

}  // namespace

TEST_F(ModelScriptObjectTest, VerticesTravelThroughVertexAndVectorObjects)
{
    const int32_t count = BoxModel().GetBuffer()->GetModelData().GetCount();
    ASSERT_GT(count, 0);
    const std::u16string last = std::u16string(u"m.getNumVertices() - 1");
    // The rows build on each other. Vertex 1 is written through v and read back into w as 5, 1 and
    // 0.5. Then q becomes the position object of w, so reading vertex 2 into w fills q with 7, 8,
    // 9. The calls with index -1 or the vertex count leave s.x at 1 and q.x at 7. Null is accepted
    // silently, while objects of the wrong class raise errors.
    RunRows({
        {u"m.getNumVertices() > 0", u"true"},
        {u"var v = new Vertex(); var p = new Vector(); v.position = p;"
         u" v.position.x = 5; v.normal.y = 1; v.texture.x = 0.5; m.setVertex(1, v); m.getVertex(1, new Vertex()); 0",
         u"0"},
        {u"var w = new Vertex(); m.getVertex(1, w); [w.position.x, w.normal.y, w.texture.x].join()", u"5,1,0.5"},
        // A shared value object sees what a later read writes.
        {u"var q = new Vector(); w.position = q; m.setVertexPosition(2, new Vector(7, 8, 9)); m.getVertex(2, w);"
         u" [q.x, q.y, q.z].join()",
         u"7,8,9"},
        {u"var r = new Vector(); m.getVertexPosition(2, r); r.z", u"9"},
        // Outside the vertices nothing is read or written.
        {u"var s = new Vector(1, 1, 1); m.getVertexPosition(m.getNumVertices(), s);"
         u" m.setVertexPosition(-1, new Vector(3, 3, 3)); m.getVertex(m.getNumVertices(), w); [s.x, q.x].join()",
         u"1,7"},
        {u"m.getVertex(0, null); m.setVertexPosition(0, null); 'done'", u"done"},
        {u"m.getVertex(0, new Vector())", u"error: Invalid Type Assignment"},
        {u"m.setVertex(0, 4)", u"error: Invalid Argument"},
        {u"m.getVertexPosition(0, new Vertex())", u"error: Invalid Argument"},
        {u"m.setVertexPosition(0, new Vector2())", u"error: Invalid Argument"},
        {u"m.getVertex(0)", u"error: Incorrect Number of Arguments"},
    });
    // Reads the component directly: the 9 that the script gave vertex 2 is in the model's own
    // data, not just in script objects.
    EXPECT_EQ(BoxModel().GetBuffer()->GetModelData().GetAt(2).Position.z, 9.0f);
    // Neither the calls outside the range nor the refused ones may have grown or shrunk the vertex
    // list.
    EXPECT_EQ(BoxModel().GetBuffer()->GetModelData().GetCount(), count);
}

TEST_F(ModelScriptObjectTest, MorphBlendsFromTheBaseSavedForItsTarget)
{
    // Weight 1 puts vertex 0 on the target's 10, 20, 30. Weight 0 must then bring back start,
    // which works only if the blend uses the saved base and not the current position. Weight 0.5
    // gives the midpoint: a start.x of -50 would become (-50 + 10) / 2 = -20.
    RunRows({
        {u"var start = new Vector(); m.getVertexPosition(0, start); o.setVertexPosition(0, new Vector(10, 20, 30));"
         u" m.morph(o, 1); var p = new Vector(); m.getVertexPosition(0, p); [p.x, p.y, p.z].join()",
         u"10,20,30"},
        {u"m.morph(o, 0); m.getVertexPosition(0, p); p.x === start.x && p.y === start.y", u"true"},
        {u"m.morph(o, 0.5); m.getVertexPosition(0, p); p.x === (start.x + 10) / 2", u"true"},
        {u"m.morph(null, 1); 'done'", u"done"},
        {u"m.morph(new Vector(), 1)", u"error: Invalid Type Assignment"},
        {u"m.morph(7, 1)", u"error: Invalid Type Assignment"},
        {u"m.morph(o)", u"error: Incorrect Number of Arguments"},
    });
}

TEST_F(ModelScriptObjectTest, PrimitivesReplaceTheGeometryOnlyForKnownKinds)
{
    // Kept to compare addresses: kinds 0 and 6 and the call with three arguments must leave the
    // buffer itself in place, not replace it by one of equal size.
    CModelBuffer* before = BoxModel().GetBuffer();
    RunRows({
        {u"var n = m.getNumVertices(); m.createPrimitive(0, 8, 0, 0); m.createPrimitive(6, 8, 0, 0);"
         u" m.getNumVertices() === n",
         u"true"},
        {u"m.createPrimitive(1, 4, 0)", u"error: Incorrect Number of Arguments"},
    });
    EXPECT_EQ(BoxModel().GetBuffer(), before);
    // n still holds the box's vertex count from the first row, so a different count above zero
    // shows that kind 2 built new geometry.
    RunRows({{u"m.createPrimitive(2, 0, 8, 0); m.getNumVertices() !== n && m.getNumVertices() > 0", u"true"}});
    // The mask tests one flag and ignores other bits that Kind may carry.
    EXPECT_EQ(BoxModel().GetSourceInfo().Kind & kSourcePrimitive, kSourcePrimitive);
}

// The hit lies 100 - 50 = 50 units away, so the answer is 50 * 50 = 2500. The fourth argument
// limits the plain distance, not its square: 1000 lets this hit through, while 50 refuses one at
// exactly 50. A miss answers -1 and leaves hit as it was, at 1, 1, 1. The counter in thrown stays
// 0 because the replaced throw method is not called.
TEST_F(ModelScriptObjectTest, IntersectAnswersTheSquaredDistanceOrRaisesItsError)
{
    // The box spans 100 units around the origin: a ray from z = 100 meets it at z = 50.
    RunRows({
        {u"var hit = new Vector(1, 1, 1), normal = new Vector();"
         u" m.intersect(true, new Vector(0, 0, 100), new Vector(0, 0, -1), 1000, hit, normal)",
         u"2500"},
        {u"[hit.x, hit.y, hit.z].join()", u"0,0,50"},
        {u"hit.set(1, 1, 1); m.intersect(true, new Vector(0, 0, 100), new Vector(0, 0, -1), 50, hit, normal)", u"-1"},
        {u"[hit.x, hit.y, hit.z].join()", u"1,1,1"},
        // Its failures raise their errors; the object's "throw" is never asked.
        {u"var thrown = 0; m.throw = function () { ++thrown; return 1; };"
         u" m.intersect(true, new Vector(), new Vector(), 5, hit)",
         u"error: Incorrect Number of Arguments"},
        {u"m.intersect(true, 1, new Vector(), 5, hit, normal)", u"error: Invalid Argument"},
        {u"m.intersect(true, new Vector(), new Vector(), 5, hit, null)", u"error: Invalid Argument"},
        {u"thrown", u"0"},
    });
}

TEST_F(ModelScriptObjectTest, SwapMaterialChecksTheSubsetAndTheMaterial)
{
    CTestVAsset& old = MakeMaterial(u"Old", 0);
    Attach(*m_Box, old);
    // The mediator double links no components: the model learns of its material here.
    BoxModel().AddChild(old.GetRealAsset());
    // Starts under the layer with subset 3, so the swap has to change both its parent and its
    // index.
    CTestVAsset& fresh = MakeMaterial(u"Fresh", 3);
    Attach(*m_Layer, fresh);
    // None of these calls may change anything: the null swap answers undefined, and the real swap
    // below still finds Old in subset 0.
    RunRows({
        {u"var fresh = scene.layers[0].Fresh; m.swapMaterial(0, fresh, 1)", u"error: Incorrect Number of Arguments"},
        {u"m.swapMaterial(0, o)", u"error: Invalid Type Assignment"},
        {u"m.swapMaterial(0, 3)", u"error: Invalid Type Assignment"},
        {u"m.swapMaterial(-1, fresh)", u"error: Invalid Argument"},
        {u"m.swapMaterial(m.materials.length + 99, fresh)", u"error: Invalid Argument"},
        {u"m.swapMaterial(0, null) === undefined", u"true"},
    });
    // The refused calls named fresh as well, so its index must still be the original 3.
    EXPECT_EQ(dynamic_cast<CMaterial*>(fresh.GetRealAsset())->GetSubsetIndex(), 3);
    // The swap answers the material it replaced. That one has no parent any more, which join
    // writes as an empty string after the last comma.
    EXPECT_EQ(Run(u"var was = m.swapMaterial(0, fresh); [was.name, fresh.parent === m, was.parent].join()"),
              u"Old,true,");
    // The new material takes the subset it was swapped into, so 3 becomes 0.
    EXPECT_EQ(dynamic_cast<CMaterial*>(fresh.GetRealAsset())->GetSubsetIndex(), 0);
    // The asset tree must agree with what the script saw: fresh moved from the layer to the box,
    // and old hangs nowhere.
    EXPECT_EQ(fresh.GetTreeNode()->GetParent(), m_Box);
    EXPECT_EQ(old.GetTreeNode()->GetParent(), nullptr);
}
