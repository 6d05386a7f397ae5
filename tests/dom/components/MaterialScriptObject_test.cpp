/*
 * Checks a material's script object against the CMaterial component behind it: plain properties,
 * shared colours, the image methods and binding. The fixture puts the material and an image side
 * by side under a model and leaves their script objects in m and pic. The tests then run scripts
 * on those two names and look at the component directly, which shows whether a change stayed in
 * the script's tree or reached the material.
 */
#include "dom/components/MaterialScriptObject.h"

#include <gtest/gtest.h>

#include "components/media/Image.h"
#include "components/node/Material.h"
#include "dom/components/ComponentPropertyRows.h"
#include "dom/components/ComponentScriptFixture.h"
#include "foundation/ThrownCode.h"

namespace {

class MaterialScriptObjectTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        CTestVAsset& scene = Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        CTestVAsset& box = Make(u"Box", kTypeModel);
        m_Material = &MakeComponent<CMaterial>(u"Shiny", kTypeMaterial);
        // An image that is not the material's child yet.
        CTestVAsset& image = MakeComponent<CImage>(u"Pic", kTypeImage);
        Attach(scene, *m_Layer);
        // The material and the image become siblings under the box, so pic starts with the box as
        // its parent and addImage has to move it.
        Attach(*m_Layer, box);
        Attach(box, *m_Material);
        Attach(box, image);
        // Declares m and pic for the tests' scripts; the joined names, "Shiny" and "Pic", prove
        // that both lookups found the intended assets.
        ASSERT_EQ(Run(u"var m = scene.layers[0].Box.Shiny; var pic = scene.layers[0].Box.Pic; m.name + pic.name"),
                  u"ShinyPic");
    }
    CMaterial& Material() { return ComponentOf<CMaterial>(*m_Material); }
    ScriptRunner Runner()
    {
        return [this](const std::u16string& script) { return Run(script); };
    }

    CTestVAsset* m_Layer = nullptr;
    CTestVAsset* m_Material = nullptr;
};

using Row = PropertyRow<CMaterial>;

}  // namespace

TEST_F(MaterialScriptObjectTest, PropertiesAreTheMaterials)
{
    const Row rows[] = {
        {u"m.specularEnable = true; m.specularEnable", u"true",
         [](CMaterial& c) -> double { return c.GetSpecularEnable(); }, 1},
        {u"m.specularPower = 20; m.specularPower", u"20", [](CMaterial& c) -> double { return c.GetSpecularPower(); },
         20},
        {u"m.opacity = 40; m.opacity", u"40", [](CMaterial& c) -> double { return c.GetOpacity(); }, 40},
        {u"m.culling = 1; m.culling", u"1", [](CMaterial& c) -> double { return c.GetCulling(); }, 1},
        {u"m.emissivePower = 0.75; m.emissivePower", u"0.75",
         [](CMaterial& c) -> double { return c.GetEmissivePower(); }, 0.75},
        {u"m.fillMode = 2; m.fillMode", u"2", [](CMaterial& c) -> double { return c.GetFillMode(); }, 2},
        {u"m.blendMode = 3; m.blendMode", u"3", [](CMaterial& c) -> double { return c.GetBlendMode(); }, 3},
    };
    ExpectPropertyRows<CMaterial>(Runner(), Material(), rows);
}

TEST_F(MaterialScriptObjectTest, ColorsAreSharedWithTheMaterial)
{
    ExpectSharedColor(Runner(), u"m", u"specular",
                      [this]() -> const CSharedColor& { return Material().GetSpecular(); });
    ExpectSharedColor(Runner(), u"m", u"diffuse", [this]() -> const CSharedColor& { return Material().GetDiffuse(); });
    ExpectSharedColor(Runner(), u"m", u"ambient", [this]() -> const CSharedColor& { return Material().GetAmbient(); });
}

// addImage makes the image a script child of the material (in "maps",
// under its name, with the material as parent); removeImage undoes all
// three. Neither touches the material's own textures.
TEST_F(MaterialScriptObjectTest, AddAndRemoveImageChangeOnlyTheScriptSide)
{
    // Strict comparison shows that the name and the collection lead to the very object passed in,
    // not to a copy.
    EXPECT_EQ(Run(u"m.addImage(0, pic); [m.Pic === pic, m.maps[0] === pic, m.maps.length, pic.parent === m].join()"),
              u"true,true,1,true");
    EXPECT_EQ(Material().GetImageCount(), 0);
    // join writes a null or undefined parent as an empty string, which is why the expected text
    // ends in a comma.
    EXPECT_EQ(Run(u"m.removeImage(pic); [typeof m.Pic, m.maps.length, pic.parent].join()"), u"undefined,0,");
    EXPECT_EQ(Material().GetImageCount(), 0);
}

TEST_F(MaterialScriptObjectTest, ImageArgumentsAreChecked)
{
    // The message depends on what was passed: a number, a string or a layer gives a type error, a
    // plain object an argument error, and a wrong count is reported as such. Null is accepted and
    // does nothing.
    const struct {
        const char16_t* script;
        const char16_t* expected;
    } rows[] = {
        {u"m.addImage(pic)", u"error: Incorrect Number of Arguments"},
        {u"m.addImage(0, pic, 1)", u"error: Incorrect Number of Arguments"},
        {u"m.addImage(0, 5)", u"error: Invalid Type Assignment"},
        {u"m.addImage(0, {})", u"error: Invalid Argument"},
        {u"m.addImage(0, scene.layers[0])", u"error: Invalid Type Assignment"},
        {u"m.addImage(0, null); m.maps.length", u"0"},
        {u"m.removeImage()", u"error: Incorrect Number of Arguments"},
        {u"m.removeImage('Pic')", u"error: Invalid Type Assignment"},
        {u"m.removeImage({})", u"error: Invalid Argument"},
        {u"m.removeImage(scene.layers[0])", u"error: Invalid Type Assignment"},
        {u"m.removeImage(null); typeof m.removeImage", u"function"},
    };
    // The rows run in order on the same m, so the null row's length of 0 also proves that the
    // refused addImage calls before it added nothing.
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.script));
        EXPECT_EQ(Run(row.script), row.expected);
    }
}

TEST_F(MaterialScriptObjectTest, UnboundAndForeignBindings)
{
    auto* object = static_cast<CMaterialScriptObject*>(m_Material->GetScriptObject(0));
    ASSERT_NE(object, nullptr);
    // Without an asset, both a method call and a property read must fail in the script instead of
    // answering a default.
    object->Bind(nullptr);
    EXPECT_TRUE(Fails(u"m.addImage(0, pic)"));
    EXPECT_TRUE(Fails(u"m.culling"));
    EXPECT_EQ(ThrownCode([&] { object->Bind(m_Layer); }), kErrorGeneric);
    // The refused layer must not stay bound, or the read below would not reach the material.
    object->Bind(m_Material);
    // 2 is what the material holds without any write: the row that sets culling to 1 belongs to
    // another test, which has its own fixture.
    EXPECT_EQ(Run(u"m.culling"), u"2");
}
