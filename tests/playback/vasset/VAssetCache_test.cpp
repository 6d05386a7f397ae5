/*
 * Checks how an instance record is built from a file node and how a set of records is given new
 * ids. The record takes its type, id and source id from the node, and its parent and time parent
 * from the placement child. ReidentifyInstances rewrites the records in place, so each call in the
 * test works on the ids that the call before it left.
 */
#include "playback/vasset/VAssetCache.h"

#include <gtest/gtest.h>

#include "foundation/values/ComponentTypes.h"
#include "playback/aspects/CacheAspect.h"
#include "properties/attributes/Attribute.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

// Returns an empty CGUID when the property is absent or its value pointer is null, so a missing id
// shows as a failed comparison and not as a crash.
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
    // The ids change keys on the way in: kCFPropId in the node is kPropertyId in the record, and
    // kCFPropSourceId is kPropertyPropSource.
    EXPECT_EQ(ReadGuid(record->GetProperties(), kPropertyId), CGUID(1, 2, 3, 4));
    EXPECT_EQ(ReadGuid(record->GetProperties(), kPropertyPropSource), CGUID(5, 6, 7, 8));

    // A node without a class code gives the record no type, so construction throws.
    CCFNode untyped(kCFNodeComponent);
    EXPECT_THROW(CVAssetCache{untyped}, Zevro::CCanonicalException);
}

namespace {

// An instance node with its scene child naming the parent and time parent.
std::unique_ptr<IInstanceRecord> PlacedRecord(const CGUID& id, const CGUID& parent, const CGUID& timeParent)
{
    CCFNode node(kCFNodeComponent);
    node.SetProperty(kCFPropClassCode, CCFValueHolder(kTypeGroup));
    node.SetProperty(kCFPropId, CCFValueHolder(id));
    node.SetProperty(kCFPropSourceId, CCFValueHolder(CGUID(0x77, 0, 0, 0)));
    auto scene = std::make_unique<CCFNode>(kCFNodePlacement);
    // A null id is left out of the node altogether and not written as a null value.
    if (!parent.IsNull())
        scene->SetProperty(kAspectParentId, CCFValueHolder(parent));
    if (!timeParent.IsNull())
        scene->SetProperty(kAspectTimeParentId, CCFValueHolder(timeParent));
    node.AddChild(std::move(scene));
    return std::make_unique<CVAssetCache>(node);
}

// The reference form of dynamic_cast throws on a record of another type, so no check for null is
// needed.
CVAssetCache& Record(const std::unique_ptr<IInstanceRecord>& record)
{
    return dynamic_cast<CVAssetCache&>(*record);
}

}  // namespace

TEST(VAssetCache, ReidentifyingGivesFreshIdsEachPassAndKeepsLinksBetweenRecords)
{
    const CGUID root(1, 0, 0, 0), child(2, 0, 0, 0), rootRef(3, 0, 0, 0), outside(4, 0, 0, 0);
    const CGUID newParent(10, 0, 0, 0), newClock(11, 0, 0, 0);
    std::vector<std::unique_ptr<IInstanceRecord>> records;
    // The root is placed under outside, which has no record in the set, and the child under the
    // root. Both name rootRef as their time parent.
    records.push_back(PlacedRecord(root, outside, rootRef));
    records.push_back(PlacedRecord(child, root, rootRef));

    std::map<CGUID, CGUID> first;
    const CGUID firstRoot = ReidentifyInstances(records, root, rootRef, newParent, newClock, true, &first);
    const CGUID firstChild = ReadGuid(records[1]->GetProperties(), kPropertyId);
    EXPECT_EQ(ReadGuid(records[0]->GetProperties(), kPropertyId), firstRoot);
    EXPECT_NE(firstRoot, root);
    // The map pairs each old id with its new one, so looking up the old root gives the id that the
    // call returned.
    EXPECT_EQ(first.at(root), firstRoot);
    // The child follows its parent's new id; the root moves under the new
    // parent and clock; the child keeps the old root reference as its clock.
    EXPECT_EQ(Record(records[1]).GetSlideStates().parentId, firstRoot);
    EXPECT_EQ(Record(records[1]).GetSlideStates().timeParentId, rootRef);
    EXPECT_EQ(Record(records[0]).GetSlideStates().parentId, newParent);
    EXPECT_EQ(Record(records[0]).GetSlideStates().timeParentId, newClock);

    // The records now carry the ids of the first pass, so the root has to be named by firstRoot. A
    // null map is allowed when the pairs are not wanted.
    const CGUID secondRoot = ReidentifyInstances(records, firstRoot, rootRef, newParent, CGUID(), true, nullptr);
    const CGUID secondChild = ReadGuid(records[1]->GetProperties(), kPropertyId);
    EXPECT_NE(secondRoot, firstRoot);
    EXPECT_NE(secondChild, firstChild);
    EXPECT_EQ(Record(records[1]).GetSlideStates().parentId, secondRoot);

    // Without new ids only the root's links change.
    EXPECT_EQ(ReidentifyInstances(records, secondRoot, rootRef, outside, CGUID(), false, nullptr), secondRoot);
    // With the flag false the root id passed in is returned, and the child keeps its id from the
    // second pass.
    EXPECT_EQ(ReadGuid(records[1]->GetProperties(), kPropertyId), secondChild);
    EXPECT_EQ(Record(records[0]).GetSlideStates().parentId, outside);
}
