/*
 * Keeps slide states in a linked list in update order, with two tables of iterators into it: from
 * a state to its entry, and from an owner asset to its first entry and entry count. Add and Remove
 * change the list and both tables together, relying on list iterators staying valid while other
 * entries come and go. Neither touches the ordered array; they mark it stale and Rebuild refills
 * it.
 */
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
    m_Places.Insert(state, entry);
    COwnedEntries& owned = Owned(owner);
    // An owner's first entry is recorded without a walk. A later one needs Precedes, because its
    // priority may have placed it ahead of the entry recorded so far.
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
        if (const COwnedEntries* owned = m_Owners.Find(parent))
            place = std::next(owned->first);
    }
    if (place != m_Order.end() && ParentOf(place->state) == parent) {
        // Among its siblings, before the first of equal or higher priority.
        const int32_t priority = state->GetPriority();
        // Entries with another parent, such as a sibling's own children, are stepped over. With
        // siblings of priority 1 and 3, a new state of priority 2 passes the first and its
        // children and stops at the second; one of priority 5 ends up at the end of the list.
        while (place != m_Order.end() && (ParentOf(place->state) != parent || place->state->GetPriority() < priority))
            ++place;
    }
    return place;
}

bool CClockChildren::Remove(const CVAssetSlideState* state)
{
    const CList::iterator* found = state ? m_Places.Find(state) : nullptr;
    if (!found)
        return false;
    // Copied, because found points into the table record that the next line erases.
    const CList::iterator entry = *found;
    m_Places.Erase(state);
    const CVAsset* owner = entry->owner;
    COwnedEntries* owned = FindOwned(owner);
    if (--owned->count == 0) {
        ForgetOwned(owner);
    } else if (owned->first == entry) {
        // Must run before the erase below, which invalidates entry. The count is still above zero,
        // so a later entry of this owner exists, and comparing the stored owner avoids following
        // any state.
        owned->first =
            std::find_if(std::next(entry), m_Order.end(), [owner](const CEntry& next) { return next.owner == owner; });
    }
    m_Order.erase(entry);
    m_Changed = true;
    return true;
}

CClockChildren::COwnedEntries* CClockChildren::FindOwned(const CVAsset* owner)
{
    return owner ? m_Owners.Find(owner) : &m_Unowned;
}

CClockChildren::COwnedEntries& CClockChildren::Owned(const CVAsset* owner)
{
    return owner ? *m_Owners.Insert(owner, COwnedEntries{}).first : m_Unowned;
}

void CClockChildren::ForgetOwned(const CVAsset* owner)
{
    if (owner)
        m_Owners.Erase(owner);
    else
        m_Unowned = COwnedEntries{};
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
    // Refills the same vector that earlier reads returned, so iterators held across a change are
    // no longer valid.
    m_Ordered.clear();
    m_Ordered.reserve(m_Order.size());
    for (const CEntry& entry : m_Order)
        m_Ordered.push_back(entry.state);
    m_Changed = false;
}
