/*
 * Takes the component factory through its three jobs: making an initialised component from a type
 * code, making the wrapper that fits a component, and filling a component from a source through
 * the host's interpreter coordinator. CreateComponent reports failure by raising, while
 * CreateViaInterpreter mostly returns kErrorComponentInt and lets only certain raises through.
 * After a failure the out pointer is null and the component made on the way is deleted, which the
 * live counts confirm. What succeeds belongs to the caller, so the tests delete it or hand it to a
 * unique_ptr.
 */
#include "components/asset/ComponentFactory.h"

#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/wrappers/InterfaceWrappers.h"
#include "foundation/ThrownCode.h"
#include "foundation/net/URL.h"
#include "properties/commands/InterpreterCoordinator.h"
#include "zmfile/behavior/XmlException.h"

namespace {

TEST(ComponentFactory, MakesNothingForATypeCodeWithoutAClass)
{
    CNullHost host;
    CAsset* out = reinterpret_cast<CAsset*>(&host);  // must be cleared
    // Zero, the end of the type table and a code beyond it all lack a class. The out pointer has
    // to be null even though the call leaves by a raise.
    for (uint32_t typeCode : {0u, kComponentTypeTableEnd, 0x12345u}) {
        EXPECT_EQ(ThrownCode([&] {
                      CComponentFactory::Instance().CreateComponent(&host, static_cast<int32_t>(typeCode), &out);
                  }),
                  kErrorComponent)
            << std::hex << typeCode;
        EXPECT_EQ(out, nullptr);
    }
    // The type code is valid here, so the raise can only come from the null out pointer.
    EXPECT_EQ(ThrownCode([&] { CComponentFactory::Instance().CreateComponent(&host, kTypeGroup, nullptr); }),
              kErrorComponent);
}

TEST(ComponentFactory, MakesLayersGroupsLightsAndMaterialsAndCountsThemLive)
{
    CNullHost host;
    // Each type code is paired with the class record whose count must move. That shows which
    // concrete class was built, which the type code reported by the component alone would not.
    const std::pair<int32_t, CClassInfo*> rows[] = {
        {kTypeLayer, &g_ClassInfo_CLayer},
        {kTypeGroup, &g_ClassInfo_CGroup},
        {kTypeLight, &g_ClassInfo_CLight},
        {kTypeMaterial, &g_ClassInfo_CMaterial},
    };
    for (const auto& [typeCode, info] : rows) {
        const uint32_t live = info->GetLiveCount();
        CAsset* made = nullptr;
        CComponentFactory::Instance().CreateComponent(&host, typeCode, &made);
        // Ownership is taken before the checks, so the component is deleted even when a failed
        // ASSERT leaves the test early.
        std::unique_ptr<CAsset> owned(made);
        ASSERT_NE(made, nullptr) << std::hex << typeCode;
        EXPECT_EQ(made->GetTypeCode(), typeCode);
        EXPECT_EQ(made->GetPresentation(), &host);
        EXPECT_EQ(info->GetLiveCount(), live + 1) << info->GetName();
        // Deleted inside the pass, so that the count can be checked to return to its starting
        // value.
        owned.reset();
        EXPECT_EQ(info->GetLiveCount(), live) << info->GetName();
    }
}

TEST(ComponentFactory, AStandInServesWhileItsScopeLasts)
{
    // Taken before any scope opens, to prove at the end that exactly this factory is back.
    CComponentFactory& builtIn = CComponentFactory::Instance();
    CTestComponentFactory outer, inner;
    {
        // Each scope installs its factory and on leaving puts back the one it replaced, so scopes
        // nest like a stack: built-in, outer, inner, outer, built-in. Going straight back to the
        // built-in factory would fail the check after the inner scope.
        CScopedComponentFactory useOuter(outer);
        {
            CScopedComponentFactory useInner(inner);
            EXPECT_EQ(&CComponentFactory::Instance(), &inner);
        }
        EXPECT_EQ(&CComponentFactory::Instance(), &outer);
    }
    EXPECT_EQ(&CComponentFactory::Instance(), &builtIn);
}

TEST(ComponentFactory, MakesEveryKindInitialisedWithTheWrapperOfItsKind)
{
    CNullHost host;
    // The check of each row is a lambda without captures, which converts to the plain function
    // pointer in the pair. The image row also rules out IVideo, so that a video's wrapper cannot
    // pass for an image's.
    const std::pair<int32_t, bool (*)(CPropertyAccessorBase*)> rows[] = {
        {kTypeScene, [](CPropertyAccessorBase* w) { return dynamic_cast<IScene*>(w) != nullptr; }},
        {kTypeMaterial, [](CPropertyAccessorBase* w) { return dynamic_cast<IMaterial*>(w) != nullptr; }},
        {kTypeImage, [](CPropertyAccessorBase* w) { return dynamic_cast<IImage*>(w) && !dynamic_cast<IVideo*>(w); }},
        {kTypeMusic, [](CPropertyAccessorBase* w) { return dynamic_cast<IMusic*>(w) != nullptr; }},
        {kTypeAnimationTrack, [](CPropertyAccessorBase* w) { return dynamic_cast<IAnimationTrack*>(w) != nullptr; }},
        {kTypeBehavior, [](CPropertyAccessorBase* w) { return dynamic_cast<IBehavior*>(w) != nullptr; }},
        {kTypeVideo, [](CPropertyAccessorBase* w) { return dynamic_cast<IVideo*>(w) != nullptr; }},
        {kTypeLayer, [](CPropertyAccessorBase* w) { return dynamic_cast<ILayer*>(w) != nullptr; }},
        {kTypeGroup, [](CPropertyAccessorBase* w) { return dynamic_cast<IGroup*>(w) != nullptr; }},
        {kTypeModel, [](CPropertyAccessorBase* w) { return dynamic_cast<IModel*>(w) != nullptr; }},
        {kTypeLight, [](CPropertyAccessorBase* w) { return dynamic_cast<ILight*>(w) != nullptr; }},
        {kTypeCamera, [](CPropertyAccessorBase* w) { return dynamic_cast<ICamera*>(w) != nullptr; }},
        {kTypeSound, [](CPropertyAccessorBase* w) { return dynamic_cast<ISound*>(w) != nullptr; }},
        {kTypeText, [](CPropertyAccessorBase* w) { return dynamic_cast<IText*>(w) != nullptr; }},
    };
    for (const auto& [typeCode, isItsWrapper] : rows) {
        CAsset* made = nullptr;
        EXPECT_EQ(CComponentFactory::Instance().CreateComponent(&host, typeCode, &made), 0);
        std::unique_ptr<CAsset> owned(made);
        ASSERT_NE(made, nullptr) << std::hex << typeCode;
        EXPECT_EQ(made->GetTypeCode(), typeCode);
        EXPECT_EQ(made->GetPresentation(), &host);
        CPropertyAccessorBase* wrapper = nullptr;
        EXPECT_EQ(CComponentFactory::Instance().CreateInterface(made, &wrapper), 0);
        // Declared after the component's owner and so destroyed before it: the wrapper never
        // outlives the component it was made for.
        std::unique_ptr<CPropertyAccessorBase> ownedWrapper(wrapper);
        EXPECT_TRUE(isItsWrapper(wrapper)) << std::hex << typeCode;
    }

    CAsset* model = nullptr;
    CComponentFactory::Instance().CreateComponent(&host, kTypeModel, &model);
    std::unique_ptr<CAsset> ownedModel(model);
    // A component has an empty name until Initialize runs, so a name of kind plus id, such as
    // Model7 for id 7, shows that the factory initialised it.
    EXPECT_EQ(model->GetName(), CString(FormatWide(u"Model%d", model->GetAssetId()).c_str()));

    CPropertyAccessorBase* untouched = nullptr;
    EXPECT_EQ(ThrownCode([&] { CComponentFactory::Instance().CreateInterface(nullptr, &untouched); }), kErrorComponent);
}

// Answers what it is told, or raises, and keeps the sources it was asked for.
class CTestCoordinator : public IInterpreterCoordinator {
public:
    int32_t CreateComponentFromURL(const CURL& url, CAsset* component, int32_t flags) override
    {
        // Recorded before any raise, so a source counts as asked for even when reading it fails.
        m_Sources.push_back(url.GetURL());
        EXPECT_NE(component, nullptr);
        EXPECT_EQ(flags, 0);
        // This flag wins over the other one. The test depends on that order, as it sets m_ThrowXml
        // while m_ThrowOther is still true.
        if (m_ThrowXml)
            throw CXMLException("bad document", 3);
        if (m_ThrowOther)
            ZV_THROW(kErrorGeneric, "read failed");
        return m_Result;
    }
    std::vector<CString> m_Sources;
    int32_t m_Result = 0;
    bool m_ThrowXml = false;
    bool m_ThrowOther = false;
};

// A host that hands out whatever coordinator the test plugs in. It does not own it, and hands out
// null until one is set.
class CCoordinatorHost : public CNullHost {
public:
    IInterpreterCoordinator* GetInterpreterCoordinator() override { return coordinator; }
    IInterpreterCoordinator* coordinator = nullptr;
};

TEST(ComponentFactory, CreateViaInterpreterReadsTheSourceOrLeavesNothing)
{
    CTestCoordinator coordinator;
    CCoordinatorHost host;
    host.coordinator = &coordinator;
    CComponentFactory& factory = CComponentFactory::Instance();
    const uint32_t live = g_ClassInfo_CGroup.GetLiveCount();

    CAsset* out = nullptr;
    // An empty source still yields a component, but the coordinator is not asked to read anything.
    EXPECT_EQ(factory.CreateViaInterpreter(&host, kTypeGroup, u"", &out), 0);
    EXPECT_TRUE(coordinator.m_Sources.empty());
    delete out;

    EXPECT_EQ(factory.CreateViaInterpreter(&host, kTypeGroup, u"a.obj", &out), 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(coordinator.m_Sources.size(), 1u);
    // The coordinator receives a parsed URL, so the expected text goes through CURL as well and is
    // not compared with the raw string.
    EXPECT_EQ(coordinator.m_Sources[0], CURL(CString(u"a.obj")).GetURL());
    delete out;

    coordinator.m_Result = -5;
    // out still holds the address deleted just above, so finding null here shows that the failing
    // call cleared it.
    EXPECT_EQ(factory.CreateViaInterpreter(&host, kTypeGroup, u"b.obj", &out), CComponentFactory::kErrorComponentInt);
    EXPECT_EQ(out, nullptr);
    coordinator.m_Result = 0;
    // An ordinary raise from the coordinator is turned into the error code and does not reach the
    // caller.
    coordinator.m_ThrowOther = true;
    EXPECT_EQ(factory.CreateViaInterpreter(&host, kTypeGroup, u"c.obj", &out), CComponentFactory::kErrorComponentInt);
    EXPECT_EQ(out, nullptr);
    // An XML exception is the exception to that: it passes through to the caller, yet the
    // component must still be deleted and the out pointer cleared.
    coordinator.m_ThrowXml = true;
    EXPECT_THROW(factory.CreateViaInterpreter(&host, kTypeGroup, u"d.xml", &out), CXMLException);
    EXPECT_EQ(out, nullptr);

    // No coordinator, or no class for the type code: a failure, not a raise.
    CNullHost bare;
    EXPECT_EQ(factory.CreateViaInterpreter(&bare, kTypeGroup, u"e.obj", &out), CComponentFactory::kErrorComponentInt);
    EXPECT_EQ(factory.CreateViaInterpreter(&host, 0x12345, nullptr, &out), CComponentFactory::kErrorComponentInt);
    EXPECT_EQ(out, nullptr);
    // Without an out pointer there is nowhere to put a result, and this case raises where the
    // failures above return a code.
    EXPECT_EQ(ThrownCode([&] { factory.CreateViaInterpreter(&host, kTypeGroup, nullptr, nullptr); }), kErrorComponent);
    // Both components that were made successfully were deleted by the test, so a count above the
    // starting value would mean that a failed call kept its component.
    EXPECT_EQ(g_ClassInfo_CGroup.GetLiveCount(), live);  // every failed component deleted
}

// A kind whose initialisation raises.
class CFailingGroup : public CAsset {
public:
    // Counted by constructor and destructor, so the test can tell whether the object was destroyed
    // after Initialize raised. By then construction is complete, and only an explicit delete or an
    // owner can release it.
    CFailingGroup() : CAsset(CString(u"Group"), kTypeGroup) { ++s_Live; }
    ~CFailingGroup() override { --s_Live; }
    void Initialize(IActivationHost*) override { ZV_THROW(kErrorGeneric, "initialise failed"); }
    static inline int s_Live = 0;
};

class CFailingFactory : public CComponentFactory {
public:
    // Replacing the maker for groups is enough, because CreateComponent reaches it for kTypeGroup.
    // CreateInitialized then constructs the failing kind and calls its Initialize.
    int32_t CreateGroup(IActivationHost* host, CAsset** out) override
    {
        return CreateInitialized<CFailingGroup>(host, out);
    }
};

TEST(ComponentFactory, AComponentThatFailsToInitialiseIsDeleted)
{
    CFailingFactory factory;
    CNullHost host;
    CAsset* out = nullptr;
    // The code raised by Initialize arrives unchanged and is not replaced by kErrorComponent.
    EXPECT_EQ(ThrownCode([&] { factory.CreateComponent(&host, kTypeGroup, &out); }), kErrorGeneric);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CFailingGroup::s_Live, 0);
}

}  // namespace
