/*
 * Checks the wrappers that stand in front of components: which wrapper a component gets, what a
 * wrapper passes on to its component, and who frees what. Each test puts wrappers round counted
 * test components, acts through the wrapper and then looks at the component, its call log or the
 * live counts. The fixture compares those counts with zero after each test, so a copy that nobody
 * destroyed fails the test that made it.
 */
#include "components/PropertyAccessorBase.h"

#include <typeinfo>

#include <gtest/gtest.h>

#include "ComponentDoubles.h"
#include "components/ComponentPropertyAccessor.h"
#include "components/InterfaceWrappers.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/commands/ActivationHost.h"

namespace {

class WrapperTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, so components on its stack are gone by now and what
    // still counts as live was leaked.
    void TearDown() override
    {
        EXPECT_EQ(CTestAsset::s_Live, 0);
        EXPECT_EQ(CTestNode::s_Live, 0);
    }
};

// Only handed back, never called.
class CNullHost : public IActivationHost {
public:
    void AddTrackedListener(ITrackedObjectListener*) override {}
    CEventController* GetEventRegistry() override { return nullptr; }
    CTimeManager* GetTimeManager() override { return nullptr; }
    void* GetCreationObject() override { return nullptr; }
    CFontCache* GetFontCache() override { return nullptr; }
    int32_t GetPresentationId() override { return 0; }
    IPlayerScriptHost* GetRegistrationObject() override { return nullptr; }
    bool IsClientModeSet() override { return false; }
};

bool IsNodeKind(int32_t typeCode)
{
    // Both bits of the mask must be set, so comparing with the mask is stricter than testing for
    // nonzero. A code with just 0x1000000 set is no node kind, and neither is 0x1234, which masks
    // to 0.
    return (typeCode & 0x3000000) == 0x3000000;
}

TEST_F(WrapperTest, CloneWrapsTheCopyInTheWrapperOfItsKind)
{
    // The reference member can bind to typeid results because type_info objects live until the
    // program ends.
    struct Row {
        int32_t typeCode;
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
        // The object has to match its code: a node kind on a plain asset gets no wrapper, as the
        // next test shows. The cast gives both arms of the conditional one type.
        CAsset* component = IsNodeKind(row.typeCode) ? static_cast<CAsset*>(new CTestNode(CString(u"c"), row.typeCode))
                                                     : new CTestAsset(CString(u"c"), row.typeCode);
        CPropertyAccessorBase* wrapper = CreateInterfaceForComponent(component);
        ASSERT_TRUE(wrapper);
        CPropertyAccessorBase* copy = wrapper->Clone(true);
        ASSERT_TRUE(copy) << std::hex << row.typeCode;
        // typeid of the dereferenced pointer gives the dynamic type, so this tells an IScene from
        // an IImage behind the same base pointer. The assertion above keeps a null pointer from
        // reaching it.
        EXPECT_EQ(typeid(*copy), row.wrapper) << std::hex << row.typeCode;
        EXPECT_NE(copy->GetComponent(), component);
        EXPECT_EQ(copy->GetComponent()->GetTypeCode(), row.typeCode);
        // Destroy takes the wrapped component along, so these two calls free four objects and each
        // row starts with nothing live.
        copy->Destroy();
        wrapper->Destroy();
    }
}

TEST_F(WrapperTest, CloneGivesNullWithoutComponentOrWrapperAndKeepsNoOrphan)
{
    IImage empty(nullptr);
    EXPECT_EQ(empty.Clone(false), nullptr);

    // A kind without a wrapper: the copy is dropped again.
    CTestAsset unknown(CString(u"u"), 0x1234);
    // The wrapper's own kind does not matter here: Clone picks the new wrapper by the copy's type
    // code, and 0x1234 has none.
    IScene wrapsUnknown(&unknown);
    EXPECT_EQ(wrapsUnknown.Clone(false), nullptr);
    EXPECT_EQ(unknown.m_Log, std::vector<std::string>{"clone"});
    // The one live asset is the local itself. The log shows that a copy was made, so a count of 2
    // would mean that copy was left behind.
    EXPECT_EQ(CTestAsset::s_Live, 1);

    // A node kind whose object is no node.
    CTestAsset fakeLayer(CString(u"f"), kTypeLayer);
    EXPECT_EQ(CreateInterfaceForComponent(&fakeLayer), nullptr);
    EXPECT_EQ(CreateInterfaceForComponent(nullptr), nullptr);
}

TEST_F(WrapperTest, ForwardsNameAssignChildrenAndPresentation)
{
    CTestAsset scene(CString(u"scene"), kTypeScene);
    CTestNode layer(CString(u"layer"), kTypeLayer);
    IScene sceneWrapper(&scene);
    ILayer layerWrapper(&layer);

    EXPECT_EQ(CString(sceneWrapper.GetName()), CString(u"scene"));
    sceneWrapper.SetName(u"renamed");
    EXPECT_EQ(scene.GetName(), CString(u"renamed"));

    // The differing results 11 and 12 tell an add from a remove, and the log below shows that each
    // call reached the scene with the layer, not with its wrapper.
    EXPECT_EQ(sceneWrapper.AddChild(&layerWrapper), 11);
    EXPECT_EQ(sceneWrapper.RemoveChild(&layerWrapper), 12);
    sceneWrapper.Assign(&layerWrapper);
    EXPECT_EQ(scene.m_Log, (std::vector<std::string>{"add layer", "remove layer", "assign layer"}));

    // The presentation is null until Initialize hands the component its host, after which the
    // wrapper gives back that same pointer.
    EXPECT_EQ(sceneWrapper.GetPresentation(), nullptr);
    CNullHost host;
    scene.Initialize(&host);
    EXPECT_EQ(sceneWrapper.GetPresentation(), &host);

    // Without a component: assignment and naming do nothing, children are refused.
    IScene empty(nullptr);
    empty.Assign(&sceneWrapper);
    sceneWrapper.Assign(&empty);
    empty.SetName(u"x");
    EXPECT_EQ(CString(empty.GetName()), CString());
    // Still the three entries from above: assigning from an empty wrapper never reaches the scene.
    EXPECT_EQ(scene.m_Log.size(), 3u);
    EXPECT_THROW(empty.AddChild(&layerWrapper), CZVExceptionClass);
    // The receiver has a component here and the argument has none, so both sides of a child call
    // are checked for one.
    EXPECT_THROW(sceneWrapper.RemoveChild(&empty), CZVExceptionClass);
}

TEST_F(WrapperTest, NodeWrapperCopiesTheTransformInAndOut)
{
    CTestNode model(CString(u"m"), kTypeModel);
    IModel wrapper(&model);
    EXPECT_EQ(wrapper.GetScale(), CVector3(1, 1, 1));  // the class default

    CVector3 position(1, 2, 3);
    wrapper.SetPosition(position);
    // Changing the caller's vector after the call would show in the next read if the node had kept
    // a reference to it instead of a copy.
    position.x = 99;
    EXPECT_EQ(wrapper.GetPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(model.GetPosition().GetShareCount(), 1);  // the node holds the only reference

    wrapper.SetRotation(CRotation(90, 0, 0));
    wrapper.SetScale(CVector3(2, 2, 2));
    wrapper.SetPivot(CVector3(0, 1, 0));
    EXPECT_NEAR(wrapper.GetRotation().GetXDegrees(), 90.0f, 1e-4f);
    EXPECT_EQ(*model.GetScale(), CVector3(2, 2, 2));
    EXPECT_EQ(wrapper.GetPivot(), CVector3(0, 1, 0));

    EXPECT_TRUE(wrapper.GetClickable());
    wrapper.SetClickable(false);
    EXPECT_FALSE(*model.GetClickable());
}

TEST_F(WrapperTest, DeletingAWrapperLeavesTheComponentDestroyTakesBoth)
{
    auto* component = new CTestNode(CString(u"s"), kTypeSound);
    // Deleting frees the wrapper alone, so the count stays at 1 and the same component can be
    // wrapped again. The second wrapper has to go through Destroy, or the sound would outlive the
    // test.
    delete new ISound(component);
    EXPECT_EQ(CTestNode::s_Live, 1);
    (new ISound(component))->Destroy();
    EXPECT_EQ(CTestNode::s_Live, 0);
}

}  // namespace
