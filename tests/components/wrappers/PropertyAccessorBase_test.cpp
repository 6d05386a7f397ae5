/*
 * Tests what the component wrappers have in common: choosing the wrapper class for a component,
 * cloning, naming, parenting, assignment, the node transform and lifetime. Most tests use
 * component doubles that count their live instances, and the fixture checks after each test that
 * both counts are back at zero. Wrappers and components have separate lifetimes: deleting a
 * wrapper leaves its component alive, while Destroy takes both.
 */
#include "components/wrappers/PropertyAccessorBase.h"

#include <typeinfo>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/wrappers/ComponentPropertyAccessor.h"
#include "components/wrappers/InterfaceWrappers.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"

namespace {

class WrapperTest : public ::testing::Test {
protected:
    // Runs once the test body's locals are gone, so a component still counted here was left behind
    // by the test.
    void TearDown() override
    {
        EXPECT_EQ(CTestComponent::s_Live.load(), 0);
        EXPECT_EQ(CTestNodeComponent::s_Live.load(), 0);
    }

    CNullHost m_Host;
    CTestComponentFactory m_Factory;
    // Declared after the factory it is built on, so that it is destroyed first.
    CScopedComponentFactory m_UseFactory{m_Factory};
};

TEST_F(WrapperTest, CloneWrapsTheCopyInTheWrapperOfItsKind)
{
    struct Row {
        int32_t typeCode;
        // A type_info cannot be copied, so the row keeps a reference; the object it refers to
        // lasts as long as the program.
        const std::type_info& wrapper;
    };
    const Row rows[] = {
        {kTypeScene, typeid(IScene)},
        {kTypeMaterial, typeid(IMaterial)},
        {kTypeImage, typeid(IImage)},
        {kTypeMusic, typeid(IMusic)},
        {kTypeAnimationTrack, typeid(IAnimationTrack)},
        {kTypeBehavior, typeid(IBehavior)},
        {kTypeVideo, typeid(IVideo)},
        {kTypeLayer, typeid(ILayer)},
        {kTypeGroup, typeid(IGroup)},
        {kTypeModel, typeid(IModel)},
        {kTypeLight, typeid(ILight)},
        {kTypeCamera, typeid(ICamera)},
        {kTypeSound, typeid(ISound)},
        {kTypeText, typeid(IText)},
    };
    for (const Row& row : rows) {
        CAsset* component = MakeComponent(m_Host, row.typeCode, u"c");
        CPropertyAccessorBase* wrapper = CreateInterfaceForComponent(component);
        ASSERT_TRUE(wrapper);
        CPropertyAccessorBase* copy = wrapper->Clone(true);
        ASSERT_TRUE(copy) << std::hex << row.typeCode;
        // Applied to the object behind the base pointer, typeid gives its runtime class, so a
        // wrapper of the wrong kind fails even though it has the same base.
        EXPECT_EQ(typeid(*copy), row.wrapper) << std::hex << row.typeCode;
        EXPECT_NE(copy->GetComponent(), component);
        EXPECT_EQ(copy->GetComponent()->GetTypeCode(), row.typeCode);
        EXPECT_EQ(CString(copy->GetName()), CString(u"c"));
        // Destroy frees the component along with its wrapper, so each row ends with neither the
        // original nor the copy alive.
        copy->Destroy();
        wrapper->Destroy();
    }
}

TEST_F(WrapperTest, CloneGivesNullWithoutComponentOrWrapperAndKeepsNoOrphan)
{
    IImage empty(nullptr);
    EXPECT_EQ(empty.Clone(false), nullptr);

    // A kind without a wrapper: the copy is dropped again.
    std::unique_ptr<CAsset> unknown(MakeComponent(m_Host, 0x1234));
    IScene wrapsUnknown(unknown.get());
    EXPECT_EQ(wrapsUnknown.Clone(false), nullptr);
    // The two made are the original and its copy, so the clone did get as far as copying. With one
    // still alive, the copy was deleted once no wrapper could be found for it.
    EXPECT_EQ(m_Factory.made, 2);
    EXPECT_EQ(CTestComponent::s_Live.load(), 1);

    // A node kind whose object is no node.
    CTestComponent fakeLayer(kTypeLayer);
    EXPECT_EQ(CreateInterfaceForComponent(&fakeLayer), nullptr);
    EXPECT_EQ(CreateInterfaceForComponent(nullptr), nullptr);
}

TEST_F(WrapperTest, ForwardsNameAssignChildrenAndPresentation)
{
    CTestComponent scene(kTypeScene), other(kTypeScene);
    CTestNodeComponent layer(kTypeLayer);
    IScene sceneWrapper(&scene), otherWrapper(&other);
    ILayer layerWrapper(&layer);
    // Before Initialize the component has no host and the wrapper answers null; afterwards it
    // answers the host itself.
    EXPECT_EQ(sceneWrapper.GetPresentation(), nullptr);
    for (CAsset* component : {static_cast<CAsset*>(&scene), static_cast<CAsset*>(&other), static_cast<CAsset*>(&layer)})
        component->Initialize(&m_Host);
    EXPECT_EQ(sceneWrapper.GetPresentation(), &m_Host);

    sceneWrapper.SetName(u"renamed");
    EXPECT_EQ(scene.GetName(), CString(u"renamed"));
    EXPECT_EQ(CString(sceneWrapper.GetName()), CString(u"renamed"));

    EXPECT_EQ(sceneWrapper.AddChild(&layerWrapper), 0);
    EXPECT_EQ(layer.GetParent(), &scene);
    EXPECT_EQ(sceneWrapper.RemoveChild(&layerWrapper), 0);
    EXPECT_EQ(layer.GetParent(), nullptr);
    // The target is the wrapper that Assign is called on: the name goes from scene to other.
    otherWrapper.Assign(&sceneWrapper);
    EXPECT_EQ(other.GetName(), CString(u"renamed"));

    // Without a component: assignment and naming do nothing, children are refused.
    IScene empty(nullptr);
    empty.Assign(&sceneWrapper);
    // An empty source must not wipe the target, so the scene is still called "renamed" below.
    sceneWrapper.Assign(&empty);
    empty.SetName(u"x");
    EXPECT_EQ(CString(empty.GetName()), CString());
    EXPECT_EQ(scene.GetName(), CString(u"renamed"));
    // Refused on either side: here the parent's wrapper is empty, in the next line the child's.
    EXPECT_THROW(empty.AddChild(&layerWrapper), CZVExceptionClass);
    EXPECT_THROW(sceneWrapper.RemoveChild(&empty), CZVExceptionClass);
}

TEST_F(WrapperTest, NodeWrapperCopiesTheTransformInAndOut)
{
    CTestNodeComponent model(kTypeModel);
    model.Initialize(&m_Host);
    IModel wrapper(&model);
    EXPECT_EQ(wrapper.GetScale(), CVector3(1, 1, 1));  // the class default

    CVector3 position(1, 2, 3);
    wrapper.SetPosition(position);
    // Changes the caller's vector only; the node must still read (1, 2, 3).
    position.x = 99;
    EXPECT_EQ(wrapper.GetPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(model.GetPosition().GetShareCount(), 1);  // the node holds the only reference

    wrapper.SetRotation(CRotation(90, 0, 0));
    wrapper.SetScale(CVector3(2, 2, 2));
    wrapper.SetPivot(CVector3(0, 1, 0));
    // The tolerance allows for rounding as the angle is stored and converted back to degrees.
    EXPECT_NEAR(wrapper.GetRotation().GetXDegrees(), 90.0f, 1e-4f);
    EXPECT_EQ(*model.GetScale(), CVector3(2, 2, 2));
    EXPECT_EQ(wrapper.GetPivot(), CVector3(0, 1, 0));

    EXPECT_TRUE(wrapper.GetClickable());
    wrapper.SetClickable(false);
    EXPECT_FALSE(*model.GetClickable());
}

TEST_F(WrapperTest, DeletingAWrapperLeavesTheComponentDestroyTakesBoth)
{
    auto* component = new CTestNodeComponent(kTypeSound);
    // A plain delete frees the wrapper alone. The count stays at 1, so the same component can be
    // wrapped again below.
    delete new ISound(component);
    EXPECT_EQ(CTestNodeComponent::s_Live.load(), 1);
    (new ISound(component))->Destroy();
    // The count falls from 1 to 0, so the test must not touch or delete the component after this.
    EXPECT_EQ(CTestNodeComponent::s_Live.load(), 0);
}

}  // namespace
