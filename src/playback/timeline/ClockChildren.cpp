#include "playback/timeline/ClockChildren.h"

#include <algorithm>

#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"

namespace {

CVAsset* ParentOf(const CVAssetSlideState* state)
{
    CVAsset* asset = state->GetOwnerAsset();
    CVAssetNode* node = asset ? asset->GetTreeNode() : nullptr;
    return node ? node->GetParent() : nullptr;
}

}  // namespace

bool CClockChildren::Add(CVAssetSlideState* state)
{
    if (!state || Contains(state))
        return false;
    const CVAsset* owner = state->GetOwnerAsset();
    const CList::iterator entry = m_Order.insert(PlaceFor(state), CEntry{state, owner});
    m_Places.emplace(state, entry);
    COwnedEntries& owned = m_Owners[owner];
    if (owned.count++ == 0 || Precedes(entry, owned.first))
        owned.first = entry;
    m_Changed = true;
    return true;
}

CClockChildren::CList::iterator CClockChildren::PlaceFor(const CVAssetSlideState* state)
{
    CVAsset* parent = ParentOf(state);
    CList::iterator place = m_Order.begin();
    if (parent) {
        const auto owned = m_Owners.find(parent);
        if (owned != m_Owners.end())
            place = std::next(owned->second.first);
    }
    if (place != m_Order.end() && ParentOf(place->state) == parent) {
        // Among its siblings, before the first of equal or higher priority.
        const int32_t priority = state->GetPriority();
        while (place != m_Order.end() && (ParentOf(place->state) != parent || place->state->GetPriority() < priority))
            ++place;
    }
    return place;
}

bool CClockChildren::Remove(const CVAssetSlideState* state)
{
    const auto found = m_Places.find(state);
    if (found == m_Places.end())
        return false;
    const CList::iterator entry = found->second;
    m_Places.erase(found);
    const auto owned = m_Owners.find(entry->owner);
    if (--owned->second.count == 0) {
        m_Owners.erase(owned);
    } else if (owned->second.first == entry) {
        const CVAsset* owner = entry->owner;
        owned->second.first =
            std::find_if(std::next(entry), m_Order.end(), [owner](const CEntry& next) { return next.owner == owner; });
    }
    m_Order.erase(entry);
    m_Changed = true;
    return true;
}

bool CClockChildren::Precedes(CList::const_iterator a, CList::const_iterator b) const
{
    for (CList::const_iterator at = m_Order.begin(); at != m_Order.end(); ++at) {
        if (at == a)
            return true;
        if (at == b)
            return false;
    }
    return false;
}

void CClockChildren::Rebuild() const
{
    m_Ordered.clear();
    m_Ordered.reserve(m_Order.size());
    for (const CEntry& entry : m_Order)
        m_Ordered.push_back(entry.state);
    m_Changed = false;
}
