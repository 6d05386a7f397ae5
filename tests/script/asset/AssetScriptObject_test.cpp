#include "script/asset/AssetScriptObject.h"

#include <gtest/gtest.h>

#include "components/node/Node.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"
#include "script/asset/AssetScriptFixture.h"

namespace {

class AssetScriptObjectTest : public AssetScriptTest {
protected:
    void SetUp() override
    {
        AssetScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        Attach(*m_Scene, *m_Layer);
    }
    CNode& NodeOf(CVAsset& asset) { return *asset.GetRealAsset()->AsNode(); }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
};

}  // namespace

// The scene is published; its children are found in their collection by
// position and by name, under their names on the parent, and know their
// parent.
TEST_F(AssetScriptObjectTest, ChildrenAreReachedByPositionNameAndParent)
{
    CTestVAsset& box = Make(u"Box", kTypeModel);
    CTestVAsset& group = Make(u"Arm", kTypeGroup);
    Attach(*m_Layer, box);
    Attach(*m_Layer, group);
    EXPECT_EQ(Run(u"scene === Scene"), u"true");
    EXPECT_EQ(Run(u"scene.layers.length + ' ' + scene.layers[0].name + ' ' + scene.layers.Front.name"),
              u"1 Front Front");
    EXPECT_EQ(Run(u"var l = scene.layers[0]; [l.models[0].name, l.models.Box === l.Box, l.groups[0].name,"
                  u" l.Box.parent === l, l.parent === scene, scene.parent].join()"),
              u"Box,true,Arm,true,true,");
    // Positions past the end hold nothing, and using what they give is a script error.
    EXPECT_EQ(Run(u"typeof scene.layers[1] + typeof scene.layers[-1]"), u"undefinedundefined");
    EXPECT_TRUE(Fails(u"scene.layers[1].name"));
}

// A child's name never hides a member of its parent: a child named like a
// collection or a property is reached through its collection only.
TEST_F(AssetScriptObjectTest, AChildsNameNeverHidesAMember)
{
    CTestVAsset& models = Make(u"models", kTypeModel);
    CTestVAsset& position = Make(u"position", kTypeGroup);
    Attach(*m_Layer, models);
    Attach(*m_Layer, position);
    EXPECT_EQ(Run(u"var l = scene.layers[0]; [l.models.length, l.models[0].name, typeof l.position.x,"
                  u" l.groups.position.name].join()"),
              u"1,models,number,position");
}

// Properties of every node kind read and write the component's own values.
TEST_F(AssetScriptObjectTest, PropertiesReadAndWriteTheComponent)
{
    struct Case {
        const char16_t* name;
        int32_t typeCode;
        const char16_t* collection;
    };
    const Case cases[] = {{u"G", kTypeGroup, u"groups"}, {u"M", kTypeModel, u"models"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeCode);
        CTestVAsset& asset = Make(c.name, c.typeCode);
        Attach(*m_Layer, asset);
        CNode& node = NodeOf(asset);
        const std::u16string self = u"scene.layers[0]." + std::u16string(c.collection) + u"[0]";
        EXPECT_EQ(Run(self + u".id"), CString::Formatted(u"%d", node.GetAssetId()).ToU16String());
        EXPECT_EQ(Run(self + u".type"), node.GetTypeName().ToU16String());
        EXPECT_EQ(Run(self + u".opacity"), u"100");

        Run(self + u".name = 'Renamed'; " + self + u".active = false; " + self + u".clickable = true;" + self +
            u".frozen = true;");
        EXPECT_EQ(node.GetName().ToU16String(), u"Renamed");
        EXPECT_FALSE(node.GetActive());
        EXPECT_TRUE(*node.GetClickable());
        EXPECT_TRUE(node.IsFrozen());
        EXPECT_EQ(Run(u"var o = scene.layers[0]." + std::u16string(c.collection) +
                      u"[0];"
                      u"[o.name, o.active, o.clickable, o.frozen].join()"),
                  u"Renamed,false,true,true");

        Run(u"var o = scene.layers[0]." + std::u16string(c.collection) +
            u"[0]; o.position.x = 4; o.scale.y = 2; o.pivot.z = 3;"
            u" o.positionVelocity.x = 5; o.rotationVelocity.y = 6; o.rotation.z = 90;");
        EXPECT_FLOAT_EQ(node.GetPosition()->x, 4.0f);
        EXPECT_FLOAT_EQ(node.GetScale()->y, 2.0f);
        EXPECT_FLOAT_EQ(node.GetPivot()->z, 3.0f);
        EXPECT_FLOAT_EQ(node.GetPositionVelocity()->x, 5.0f);
        EXPECT_FLOAT_EQ(node.GetRotationVelocity()->y, 6.0f);
        EXPECT_NEAR(node.GetRotation()->z, 1.5707964f, 1e-5f);
        // The component's own changes show through the same objects.
        node.GetPosition()->y = 7;
        EXPECT_EQ(Run(u"scene.layers[0]." + std::u16string(c.collection) + u"[0].position.y"), u"7");
        // Read-only properties ignore writes.
        EXPECT_EQ(Run(u"var o = scene.layers[0]." + std::u16string(c.collection) + u"[0]; o.id = -5; o.id > 0"),
                  u"true");
    }
}

// A new Vector given to "position" becomes the node's position: changing
// it later moves the node. Values of the wrong class are script errors and
// leave the property as it was.
TEST_F(AssetScriptObjectTest, AssignedValueObjectsShareTheNodesValue)
{
    CTestVAsset& box = Make(u"Box", kTypeModel);
    Attach(*m_Layer, box);
    CNode& node = NodeOf(box);
    EXPECT_EQ(Run(u"var b = scene.layers[0].Box; var p = b.position; b.position = p; b.position === p"), u"true");
    EXPECT_EQ(Run(u"var v = new Vector(1, 2, 3); b.position = v; v.x = 9; b.position === v"), u"true");
    EXPECT_FLOAT_EQ(node.GetPosition()->x, 9.0f);
    EXPECT_FLOAT_EQ(node.GetPosition()->z, 3.0f);

    const std::u16string badPosition = Run(u"b.position = new Color(1, 0, 0);");
    EXPECT_NE(badPosition.find(u"Invalid Argument"), std::u16string::npos)
        << std::string(badPosition.begin(), badPosition.end());
    const std::u16string badRotation = Run(u"b.rotation = new Vector(1, 0, 0);");
    EXPECT_NE(badRotation.find(u"Invalid Type Assignment"), std::u16string::npos);
    EXPECT_EQ(Run(u"b.position === v"), u"true");
}

// Behaviour parameters are properties of the object: plain values read and
// write the parameter, shared values are objects that change it in place
// and cannot be replaced.
TEST_F(AssetScriptObjectTest, ParametersArePropertiesOfTheObject)
{
    CTestVAsset& arm = Make(u"Arm", kTypeGroup);
    CPropertyContainer& container = *arm.GetMemento();
    auto add = [&container](const char16_t* name, const CAttribute& value) {
        CBVSParam parameter;
        parameter.SetName(CString(name));
        parameter.SetType(value.GetType());
        parameter.SetValue(value);
        container.GetDynamicParams().Add(parameter);
    };
    add(u"speed", CAttribute(2.5f));
    add(u"count", CAttribute(int32_t{3}));
    add(u"label", CAttribute(u"left"));
    add(u"offset", CAttribute(ZVSharedPtr<CVector3>::Make()));
    Attach(*m_Layer, arm);
    Dispatch()->NotifyAssetChanged(&arm);

    EXPECT_EQ(Run(u"var a = scene.layers[0].Arm; [a.speed, a.count, a.label, typeof a.offset.x].join()"),
              u"2.5,3,left,number");
    Run(u"a.speed = 4; a.count = 7.4; a.label = 'right'; a.offset.y = 6;");
    const CDynamicParamHolder& held = *container.FindDynamicParams();
    EXPECT_FLOAT_EQ(held.FindByName(CString(u"speed"))->GetValue().GetFloat(), 4.0f);
    EXPECT_EQ(held.FindByName(CString(u"count"))->GetValue().GetLong(), 7);
    EXPECT_EQ(held.FindByName(CString(u"label"))->GetValue().RefString().ToU16String(), u"right");
    EXPECT_FLOAT_EQ(held.FindByName(CString(u"offset"))->GetValue().RefSharedVector3()->y, 6.0f);
    EXPECT_TRUE(Fails(u"a.offset = new Vector(1, 1, 1);"));
    EXPECT_EQ(Run(u"a.offset.y"), u"6");
}

// The withdrawn "Asset" class is still named, and constructing it says why
// it fails.
TEST_F(AssetScriptObjectTest, ConstructingTheWithdrawnAssetClassFails)
{
    EXPECT_EQ(Run(u"typeof Asset"), u"function");
    const std::u16string failure = Run(u"new Asset()");
    EXPECT_NE(failure.find(u"deprecated"), std::u16string::npos) << CString(failure).ToUtf8();
}
