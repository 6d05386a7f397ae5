#include "playback/vasset/VAssetCache.h"

#include <gtest/gtest.h>

#include "foundation/values/ComponentTypes.h"
#include "properties/attributes/Attribute.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

CGUID ReadGuid(CPropertyContainer& container, int32_t id)
{
    const CAttribute* value = nullptr;
    return container.GetProperty(id, value) && value ? value->GetGuid() : CGUID();
}

}  // namespace

TEST(VAssetCache, ARecordHoldsTheNodesTypeAndValues)
{
    CCFNode node(kCFNodeComponent);
    node.SetProperty(kCFPropClassCode, CCFValueHolder(kTypeGroup));
    node.SetProperty(kCFPropId, CCFValueHolder(CGUID(1, 2, 3, 4)));
    node.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID(5, 6, 7, 8)));
    std::unique_ptr<IInstanceRecord> record = CVAssetCacheMaker().MakeInstanceRecord(node);
    EXPECT_EQ(record->GetTypeCode(), kTypeGroup);
    EXPECT_EQ(ReadGuid(record->GetProperties(), kPropertyId), CGUID(1, 2, 3, 4));
    EXPECT_EQ(ReadGuid(record->GetProperties(), kPropertyPropSource), CGUID(5, 6, 7, 8));

    CCFNode untyped(kCFNodeComponent);
    EXPECT_THROW(CVAssetCache{untyped}, Zevro::CCanonicalException);
}
