/*
 * Reads a saved instance from a file node into a record of property values, an optional clock and
 * slide states, and applies that record to an asset later. The constructor does all the reading,
 * so the node is not needed afterwards. ReidentifyInstances works on a whole set of records,
 * giving them fresh ids and a new parent for the root; it edits the records in place, so it has to
 * run before Instantiate for an asset to receive the new ids.
 */
#include "playback/vasset/VAssetCache.h"

#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "properties/containers/StateRestore.h"
#include "properties/ids/PropertyTable.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFValue.h"

namespace {

int32_t TypeCodeOf(const CCFNode& node)
{
    CCFValueHolder value = node.GetPropertyRef(kCFPropClassCode);
    if (value.IsEmpty() || value.Get().GetType() != CCFValue::LONG)
        value.ConvertTo(CCFValue::LONG);
    return value.GetLong();
}

}  // namespace

// The memento is created from m_TypeCode, so the class must declare m_TypeCode before m_Memento.
// When a node has several children of one kind, the last one read wins.
CVAssetCache::CVAssetCache(const CCFNode& node) : m_TypeCode(TypeCodeOf(node)), m_Memento(CMemento::Create(m_TypeCode))
{
    ZV_CHECK(static_cast<bool>(m_Memento), kErrorEmptyPointer, "no memento for an instance's type");
    CFNodeToPropertyContainer(node, *m_Memento);
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        const CCFNode* child = node.GetChild(i);
        if (!child)
            continue;
        if (child->GetType() == kCFNodeTimeContexts)
            m_TimeContext = std::make_unique<TimeAspectCache>(*child);
        else if (child->GetType() == kCFNodePlacement)
            m_SlideStates = SceneAspectCache(*child);
    }
}

// Does not pass m_Memento to the asset. A false result still leaves the clock and slide states
// applied; only the dynamic flag is withheld.
bool CVAssetCache::Instantiate(CVAsset& asset, IVAssetMediator* mediator, const CStateApplyRequest& request,
                               CMementoPtr firstState)
{
    ZV_CHECK(mediator != nullptr, kErrorGeneric, "an instance restored without a mediator");
    if (m_TimeContext && m_TimeContext->IsCaptured()) {
        // Makes the clock that the next line dereferences; GetTimeContext is null without it.
        asset.SetHasTimeContext(true);
        m_TimeContext->ApplyTo(*asset.GetTimeContext());
    }
    m_SlideStates.ApplyTo(*asset.GetTreeNode(), *mediator, request, std::move(firstState));
    if (!request.GetCheck())
        return false;
    asset.SetDynamic(true);
    return true;
}

void CVAssetCache::RemapIds(const std::map<CGUID, CGUID>& ids)
{
    m_SlideStates.RemapIds(ids);
    if (m_TimeContext)
        m_TimeContext->RemapIds(ids);
}

int32_t CVAssetCache::GetMemorySize() const
{
    return m_Memento->GetMemoryUsage() + m_SlideStates.GetMemorySize() +
           (m_TimeContext ? m_TimeContext->GetMemorySize() : 0);
}

CGUID ReidentifyInstances(std::vector<std::unique_ptr<IInstanceRecord>>& records, const CGUID& oldRootId,
                          const CGUID& oldRootRef, const CGUID& newRootParentId, const CGUID& newTimeParentId,
                          bool assignNewIds, std::map<CGUID, CGUID>* idMapOut)
{
    std::map<CGUID, CGUID> ids;
    auto mapped = [&ids](const CGUID& old) {
        // One fresh id per old id, whichever use comes first: a child read before its parent P
        // maps P to P', and P's own record later receives the same P'.
        auto [entry, added] = ids.try_emplace(old);
        if (added)
            entry->second.Create();
        return entry->second;
    };
    CGUID result = oldRootId;
    for (const auto& entry : records) {
        auto* record = dynamic_cast<CVAssetCache*>(entry.get());
        if (!record)
            continue;
        const CGUID id = record->GetProperties().GetGuid(kPropertyId);
        const bool isRoot = id == oldRootId;
        SceneAspectCache& scene = record->GetSlideStates();
        if (assignNewIds) {
            const CGUID fresh = mapped(id);
            if (isRoot)
                result = fresh;
            record->GetProperties().SetGuid(kPropertyId, fresh);
            if (!isRoot) {
                if (!scene.parentId.IsNull())
                    scene.parentId = mapped(scene.parentId);
                // A time parent equal to oldRootRef keeps its value here and adds no pair to the
                // map.
                if (!scene.timeParentId.IsNull() && scene.timeParentId != oldRootRef)
                    scene.timeParentId = mapped(scene.timeParentId);
            }
        }
        // Runs even when ids are kept, so the root always takes the new parent.
        if (isRoot) {
            scene.parentId = newRootParentId;
            if (!newTimeParentId.IsNull() && scene.timeParentId == oldRootRef)
                scene.timeParentId = newTimeParentId;
        }
    }
    if (assignNewIds) {
        // A second pass, because the map is complete only once every record has been visited.
        for (const auto& entry : records) {
            if (auto* record = dynamic_cast<CVAssetCache*>(entry.get()))
                record->RemapIds(ids);
        }
    }
    // Without assignNewIds the caller's map is overwritten with an empty one.
    if (idMapOut)
        *idMapOut = ids;
    return result;
}
