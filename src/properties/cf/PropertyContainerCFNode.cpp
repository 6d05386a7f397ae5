/*
 * Moves properties and dynamic parameters between a container and a canonical node. Reading
 * gathers the properties into one batch, hands it to the container and then adds the parameters;
 * writing lists the ids, converts each value and then appends the parameter records. Parameters
 * that refer to objects pass through the reference rewriter before their record is added.
 */
#include "properties/cf/PropertyContainerCFNode.h"

#include <vector>

#include "properties/cf/CFParamConvert.h"
#include "properties/cf/CFValueConvert.h"
#include "properties/cf/ObjectReferenceRewrite.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/containers/PropertyContainer.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFSnapshotContext.h"
#include "zmfile/cf/PropertyIdMap.h"

namespace {

void RewriteReference(const CBVSParam& parameter, CCFParamRecord& record, const CCFSnapshotContext& context,
                      CVAsset* target)
{
    const CAttribute& value = parameter.GetValueConst();
    if (value.GetType() != ESTRING)
        return;
    // When references are being resolved, option 0 asks for the absolute form; when they are
    // merely pending, the form is always absolute.
    if (context.GetResolveReferences())
        RewriteObjectReference(context.GetPresentation(), record, value.RefString(), context.GetOption() == 0, target);
    else if (context.GetReferencesPending())
        RewriteObjectReference(context.GetPresentation(), record, value.RefString(), true, target);
}

}  // namespace

void CFNodeToPropertyContainer(const CCFNode& node, CPropertyContainer& container)
{
    CPropertyEntries entries;
    try {
        // Every property once, in order, without a virtual call per entry.
        size_t left = static_cast<size_t>(node.GetPropertyCount());
        node.ForEachProperty([&entries, &left](int32_t cfId, const CCFValueHolder& holder) {
            // Counts this property and those after it, skipped ones included. With ten properties
            // of which the fourth is the first kept, room is reserved for seven.
            const size_t rest = left--;
            int32_t id = 0;
            if (!CFToRuntimePropertyId(cfId, id))
                return;
            // Room for the rest at the first property kept: many nodes (a
            // slide state's timing, say) keep none.
            if (entries.empty())
                entries.reserve(rest);
            entries.emplace_back(id, SharedAttributeFromCFValue(holder));
        });
    } catch (...) {
        // The rethrow leaves the function before the parameter loop, so after a failure the
        // container gets the earlier properties but no parameters.
        container.TakeProperties(std::move(entries));  // what came before the failing value stays
        throw;
    }
    container.TakeProperties(std::move(entries));
    for (int32_t i = 0; i < node.GetParamRecordCount(); ++i) {
        const CCFParamRecord& record = *node.GetParamRecord(i);
        // The conversion below raises on a record without a value, so such records are passed over
        // here.
        if (record.m_Value.IsEmpty())
            continue;
        container.AddDynamicParam(BVSParamFromCFParamRecord(record));
    }
}

void PropertyContainerToCFNode(const CPropertyContainer& container, CCFNode& node, const CCFSnapshotContext* context,
                               bool storedOnly, CVAsset* target)
{
    std::vector<int32_t> ids;
    // The flag only chooses which ids are listed; the values are fetched the same way for both.
    if (storedOnly)
        container.GetStoredPropertyIds(ids);
    else
        container.ListPropertyIds(ids);
    for (int32_t id : ids) {
        CAttribute value;
        GetPropertyAttribute(container, id, value);
        int32_t cfId = 0;
        // Stricter than reading, which skips ids it cannot map: here one unmapped id raises, and
        // properties already set stay in the node.
        if (!RuntimeToCFPropertyId(id, cfId))
            ZV_THROW(kErrorGeneric);
        node.SetProperty(cfId, CFValueFromAttribute(value));
    }
    // Guards the dereference of the holder just below.
    if (!container.HasDynamicParams())
        return;
    const CDynamicParamHolder& parameters = *container.FindDynamicParams();
    for (int32_t i = 0; i < parameters.GetCount(); ++i) {
        const CBVSParam& parameter = parameters.GetAt(i);
        CCFParamRecord record = CFParamRecordFromBVSParam(parameter);
        // Without a context the record keeps the parameter's own text.
        if (parameter.GetSubtype() == kParamSubtypeObject && context)
            RewriteReference(parameter, record, *context, target);
        node.AddParamRecord(record);
    }
}
