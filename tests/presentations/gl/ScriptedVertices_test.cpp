// A behaviour moves a model's vertices through its script object: the frame
// drawn by OpenGL shows the moved mesh once the script commits its edits,
// and the old mesh while it has not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dom/components/ModelScriptObject.h"
#include "dom/components/VertexScriptObject.h"
#include "playback/presentation/ScriptManager.h"
#include "presentations/PrimitivePresentations.h"
#include "presentations/ScriptFixtures.h"
#include "presentations/gl/GLPlayerRun.h"
#include "script/asset/TestComponentClasses.h"
#include "script/dom/DOMManager.h"

namespace {

using imagecheck::Near;
using imagecheck::Show;

// The red box of the primitive scene, and a behaviour that pushes every
// vertex of it far to the side once the box has been drawn, then commits or
// not.
std::vector<uint8_t> BoxMovedByScript(bool commit)
{
    auto root = primitivetest::PrimitiveTree(64, kPrimitiveBox, CRotation(), {255, 0, 0, 255});
    CCFNode* list = nullptr;
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        if (root->GetChild(i)->GetType() == kCFNodeComponentList)
            list = root->GetChild(i);
    const std::u16string script = std::u16string(
                                      u"var updates = 0;\n"
                                      u"function onUpdate() {\n"
                                      u"  if (++updates != 3) return;\n"
                                      u"  var box = scene.layers[0].models[0];\n"
                                      u"  var p = new Vector();\n"
                                      u"  for (var i = 0; i < box.getNumVertices(); ++i) {\n"
                                      u"    box.getVertexPosition(i, p);\n"
                                      u"    p.x += 1000;\n"
                                      u"    box.setVertexPosition(i, p);\n"
                                      u"  }\n") +
                                  (commit ? u"  box.applyChanges();\n" : u"") + u"}\n";
    tracetest::AddScriptedBehavior(*root, *list, 0, script.c_str());
    return loadtest::WriteFile(*root);
}

class ScriptedVertices : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallScriptClassRegistration(kTypeModel, ScriptClassRegistrationOf<CModelScriptObject>());
        InstallScriptClassRegistration(CVertexScriptObject::ClassId, ScriptClassRegistrationOf<CVertexScriptObject>());
    }

    testclasses::CScopedComponentClasses m_Classes;
    CScopedScriptManagerFactory m_Scripts{[] { return std::make_unique<CDOMManager>(); }};
};

}  // namespace

TEST_F(ScriptedVertices, TheDrawnBoxMovesOnceTheScriptAppliesItsChanges)
{
    const struct {
        bool commit;
        imagecheck::Rgb centre;
    } rows[] = {{false, {255, 0, 0}}, {true, {0, 0, 255}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.commit);
        const gltest::CGLRun run = gltest::RunGLPlayer(BoxMovedByScript(row.commit), 64, 64, 6);
        ASSERT_TRUE(run.loaded);
        ASSERT_EQ(run.frame.width, 64);
        EXPECT_TRUE(Near(run.frame.At(32, 32), row.centre)) << Show(run.frame.At(32, 32));
    }
}
