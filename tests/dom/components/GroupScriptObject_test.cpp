#include "dom/components/GroupScriptObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "components/node/Group.h"
#include "dom/components/ComponentScriptFixture.h"

namespace {

class GroupScriptObjectTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        m_Group = &MakeComponent<CGroup>(u"Crowd", kTypeGroup);
        Attach(*m_Scene, *m_Layer);
        Attach(*m_Layer, *m_Group);
        ASSERT_EQ(Run(u"var g = scene.layers[0].Crowd; g.name"), u"Crowd");
    }
    CGroup& Group() { return ComponentOf<CGroup>(*m_Group); }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
    CTestVAsset* m_Group = nullptr;
};

}  // namespace

// Each plain property written from a script is what the group's own accessor reads.
TEST_F(GroupScriptObjectTest, PropertiesAreTheComponents)
{
    struct Row {
        const char16_t* script;
        const char16_t* expected;
        std::function<double(CGroup&)> read;
        double componentValue;
    };
    const Row rows[] = {
        {u"g.distanceFade = true; g.distanceFade", u"true", [](CGroup& c) { return c.GetDistanceFade(); }, 1},
        {u"g.fadeNear = 2.5; g.fadeNear", u"2.5", [](CGroup& c) { return c.GetDistanceFadeNear(); }, 2.5},
        {u"g.fadeFar = 40; g.fadeFar", u"40", [](CGroup& c) { return c.GetDistanceFadeFar(); }, 40},
        {u"g.opacity = 25; g.opacity", u"25", [](CGroup& c) { return c.GetOpacity(); }, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.script, row.script + std::char_traits<char16_t>::length(row.script)));
        EXPECT_EQ(Run(row.script), row.expected);
        EXPECT_DOUBLE_EQ(row.read(Group()), row.componentValue);
    }
    Group().SetDistanceFadeNear(7);
    EXPECT_EQ(Run(u"g.fadeNear"), u"7");
}

// "type" is "Component" for a group with a timeline of its own, else the
// group's type name; the read-only id ignores assignment.
TEST_F(GroupScriptObjectTest, TypeTellsAComponentFromAPlainGroup)
{
    EXPECT_EQ(Run(u"g.type"), Group().GetTypeName().ToU16String());
    m_Group->SetHasTimeContext(true);
    EXPECT_EQ(Run(u"g.type"), u"Component");
    EXPECT_EQ(Run(u"var before = g.id; g.id = before + 1; g.id === before"), u"true");
}

// An object bound to an asset of another kind keeps the binding and raises.
TEST_F(GroupScriptObjectTest, BindingToAnotherKindRaises)
{
    auto* object = static_cast<CGroupScriptObject*>(m_Group->GetScriptObject(0));
    ASSERT_NE(object, nullptr);
    EXPECT_THROW(object->Bind(m_Layer), CZVExceptionClass);
    EXPECT_EQ(object->GetBoundAsset(), m_Layer);
    object->Bind(m_Group);
}

// Unbound, the generic accessors fail the script's access.
TEST_F(GroupScriptObjectTest, UnboundAccessFails)
{
    auto* object = static_cast<CGroupScriptObject*>(m_Group->GetScriptObject(0));
    object->Bind(nullptr);
    EXPECT_TRUE(Fails(u"g.fadeNear = 3"));
    EXPECT_TRUE(Fails(u"g.distanceFade"));
    object->Bind(m_Group);
}
