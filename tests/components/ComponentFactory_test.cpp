#include "components/ComponentFactory.h"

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
    EXPECT_EQ(ThrownCode([&] { CComponentFactory::Instance().CreateComponent(&host, kTypeGroup, nullptr); }),
              kErrorComponent);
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
        EXPECT_EQ(&CComponentFactory::Instance(), &outer);
    }
    EXPECT_EQ(&CComponentFactory::Instance(), &builtIn);
}

}  // namespace
