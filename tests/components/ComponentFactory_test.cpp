#include "components/ComponentFactory.h"

#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "ComponentDoubles.h"
#include "foundation/ThrownCode.h"

namespace {

TEST(ComponentFactory, MakesNothingForATypeCodeWithoutAClass)
{
    CNullHost host;
    CAsset* out = reinterpret_cast<CAsset*>(&host);  // must be cleared
    for (uint32_t typeCode : {0u, kComponentTypeTableEnd, 0x12345u}) {
        EXPECT_EQ(ThrownCode([&] {
                      CComponentFactory::Instance().CreateComponent(&host, static_cast<int32_t>(typeCode), &out);
                  }),
                  kErrorComponent)
            << std::hex << typeCode;
        EXPECT_EQ(out, nullptr);
    }
    // The type code is a valid one here, so the null out pointer alone must bring the error.
    EXPECT_EQ(ThrownCode([&] { CComponentFactory::Instance().CreateComponent(&host, kTypeGroup, nullptr); }),
              kErrorComponent);
}

TEST(ComponentFactory, MakesLayersGroupsLightsAndMaterialsAndCountsThemLive)
{
    CNullHost host;
    const std::pair<int32_t, CClassInfo*> rows[] = {
        {kTypeLayer, &g_ClassInfo_CLayer},
        {kTypeGroup, &g_ClassInfo_CGroup},
        {kTypeLight, &g_ClassInfo_CLight},
        {kTypeMaterial, &g_ClassInfo_CMaterial},
    };
    for (const auto& [typeCode, info] : rows) {
        // Counts are compared with this start value: if 2 are live already, 3 are expected while
        // the component lives and 2 after.
        const uint32_t live = info->GetLiveCount();
        CAsset* made = nullptr;
        CComponentFactory::Instance().CreateComponent(&host, typeCode, &made);
        std::unique_ptr<CAsset> owned(made);
        ASSERT_NE(made, nullptr) << std::hex << typeCode;
        EXPECT_EQ(made->GetTypeCode(), typeCode);
        EXPECT_EQ(made->GetPresentation(), &host);
        EXPECT_EQ(info->GetLiveCount(), live + 1) << info->GetName();
        // Deleted before the last count; the pointer's own scope would end only after it.
        owned.reset();
        EXPECT_EQ(info->GetLiveCount(), live) << info->GetName();
    }
}

TEST(ComponentFactory, AStandInServesWhileItsScopeLasts)
{
    CComponentFactory& builtIn = CComponentFactory::Instance();
    CTestComponentFactory outer, inner;
    {
        CScopedComponentFactory useOuter(outer);
        {
            CScopedComponentFactory useInner(inner);
            EXPECT_EQ(&CComponentFactory::Instance(), &inner);
        }
        // Two levels tell a return to the previous factory from a fall back to the built-in one.
        EXPECT_EQ(&CComponentFactory::Instance(), &outer);
    }
    EXPECT_EQ(&CComponentFactory::Instance(), &builtIn);
}

}  // namespace
