/*
 * Checks how CActionParameter finds a named value on a target and reduces it to one component. The
 * fixture registers a model by path and a material by id in a test resolver, and ValueOf builds a
 * parameter for one of them and reads it at once. Lookups that find nothing give an empty value,
 * while a target without a memento or an unusable reference raises an error. The client mode flag
 * is shared state outside the fixture and is reset after each test.
 */
#include "properties/commands/ActionParameter.h"

#include <cmath>

#include <gtest/gtest.h>

#include "properties/PropertyTestSupport.h"
#include "properties/VAssetTestDoubles.h"
#include "properties/containers/ClientMode.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/ids/PropertyLookup.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The resolver holds raw pointers to the two targets, so they are declared before it and outlive
// it.
class ActionParameterTest : public ::testing::Test {
protected:
    ActionParameterTest() : m_Model(CMemento::Create(kTypeModel)), m_Material(CMemento::Create(kTypeMaterial))
    {
        m_Resolver.m_ByPath[CString(u"model")] = &m_Model;
        m_Resolver.m_ById[CGUID(1, 2, 3, 4)] = &m_Material;
        m_Model.m_Memento->SetVector3Property(kPropertyPosition, CSharedVector3::Make(1.0f, 2.0f, 3.0f));
        // The same 90 is expected back from component x, so the value is read in the unit it is
        // made in.
        m_Model.m_Memento->SetRotationProperty(kPropertyRotation, CSharedRotation::Make(90.0f, 0.0f, 0.0f));
        m_Material.m_Memento->SetColorProperty(kPropertyMaterialDiffuse, CSharedColor::Make(0.1f, 0.6f, 0.3f, 1.0f));
    }
    // The flag outlives the test object; left set, it would let later tests read unattached
    // targets.
    ~ActionParameterTest() override { ResetClientModeFlag(); }

    CAttribute ValueOf(const CAttribute& target, const char16_t* name, const char16_t* component = u"")
    {
        return CActionParameter(&m_Resolver, target, CString(name), CString(component)).GetValue();
    }

    CTestCommandTarget m_Model;
    CTestCommandTarget m_Material;
    CTestResolver m_Resolver;
};

TEST_F(ActionParameterTest, ReducesSharedValuesToTheSelectedComponent)
{
    const CAttribute model(u"model"), material(CGUID(1, 2, 3, 4));
    struct Row {
        // A reference, not a copy: model and material must stay alive as long as the rows.
        const CAttribute& target;
        const char16_t* name;
        const char16_t* component;
        float expected;
    };
    // One row spells the name in lower case and still finds Position, so property names match
    // without regard to case.
    const Row rows[] = {
        {model, u"Position", u"x", 1.0f},  {model, u"position", u"y", 2.0f},   {model, u"Position", u"z", 3.0f},
        {model, u"Rotation", u"x", 90.0f}, {material, u"Diffuse", u"g", 0.6f}, {material, u"Diffuse", u"b", 0.3f},
    };
    for (const Row& row : rows) {
        const CAttribute value = ValueOf(row.target, row.name, row.component);
        ASSERT_EQ(value.GetType(), EFLOAT);
        EXPECT_NEAR(value.GetFloat(), row.expected, 1e-4f);
    }
}

TEST_F(ActionParameterTest, OtherComponentsLeaveTheValueWholeAndShared)
{
    // Kept to prove identity: the values read below must share this very object, not just equal
    // it.
    const CSharedVector3& stored = m_Model.m_Memento->GetSharedVector3(kPropertyPosition);
    // The upper-case X selects nothing, so components are case-sensitive although names are not. A
    // component of another kind, such as r, and a text longer than one letter are ignored too,
    // without an error.
    for (const char16_t* component : {u"", u"w", u"X", u"r", u"xy"}) {
        const CAttribute value = ValueOf(CAttribute(u"model"), u"Position", component);
        ASSERT_EQ(value.GetType(), ESHAREDVECTOR3);
        EXPECT_TRUE(value.RefSharedVector3().SharesWith(stored));
    }
    // Values of unshared kinds have no components to select.
    EXPECT_EQ(ValueOf(CAttribute(u"model"), u"Name", u"x").GetType(), ESTRING);
}

TEST_F(ActionParameterTest, FindsParametersAndClockSettingsAfterClassProperties)
{
    CBVSParam speed;
    speed.SetName(CString(u"speed"));
    speed.SetType(EFLOAT);
    speed.SetValue(CAttribute(4.5f));
    // Neither name is a class property of the model: speed is a dynamic parameter, and Rate comes
    // from the settings of the target.
    m_Model.m_Memento->GetDynamicParams().Add(speed);
    m_Model.m_Settings[CString(u"Rate")] = CAttribute(2.0f);

    EXPECT_EQ(ValueOf(CAttribute(u"model"), u"speed").GetFloat(), 4.5f);
    EXPECT_EQ(ValueOf(CAttribute(u"model"), u"Rate").GetFloat(), 2.0f);
    // Class defaults count as values.
    EXPECT_EQ(ValueOf(CAttribute(u"model"), u"Clickable").GetBool(), true);
}

TEST_F(ActionParameterTest, GivesNothingForMissingTargetsNamesAndUnattachedComponents)
{
    const CActionParameter lost(&m_Resolver, CAttribute(u"nobody"), CString(u"Position"), CString());
    EXPECT_EQ(lost.GetValue().GetType(), EEMPTY);
    EXPECT_EQ(lost.GetValueType(), EEMPTY);
    EXPECT_EQ(ValueOf(CAttribute(u"model"), u"NoSuchName").GetType(), EEMPTY);
    // A missing resolver counts as a missing target and gives the empty kind.
    EXPECT_EQ(CActionParameter(nullptr, CAttribute(u"model"), CString(u"Position"), CString()).GetValueType(), EEMPTY);

    // The target still resolves and still has its position; being unattached alone hides the
    // value, until the flag below lifts that.
    m_Model.m_Attached = false;
    EXPECT_EQ(ValueOf(CAttribute(u"model"), u"Position", u"x").GetType(), EEMPTY);
    // A client host shows values of assets that are not in the live scene.
    SetClientModeFlag(kClientModeFlagBit);
    EXPECT_EQ(ValueOf(CAttribute(u"model"), u"Position", u"x").GetFloat(), 1.0f);
}

TEST_F(ActionParameterTest, FailsForATargetWithoutMementoOrAReferenceWithoutText)
{
    CTestCommandTarget bare;
    m_Resolver.m_ByPath[CString(u"bare")] = &bare;
    // An existing target with no memento is an error, unlike a path that leads to no target.
    EXPECT_EQ(ThrownCode([&] { ValueOf(CAttribute(u"bare"), u"Position"); }), kErrorGeneric);
    // The reference must be a text or an id. An empty value and a number both fail before any
    // property is looked up.
    EXPECT_EQ(ThrownCode([&] { ValueOf(CAttribute(), u"Position"); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { ValueOf(CAttribute(7), u"Position"); }), kErrorGeneric);
}

}  // namespace
