// The slide states a clock drives, in the order it updates them: each state
// right after its parent's first entry, and among its siblings before the
// first of equal or higher priority. The order is a linked list, so a state
// goes in or out without moving the others; the array the frame walks is
// rebuilt at the first read after a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/memory/FlatHashMap.h"
#include "foundation/memory/PooledContainers.h"

class CVAsset;
class CVAssetSlideState;

class CClockChildren {
public:
    bool Contains(const CVAssetSlideState* state) const { return state && m_Places.Contains(state); }
    bool empty() const { return m_Order.empty(); }
    // Placed by its parent and priority; false if it is already there.
    bool Add(CVAssetSlideState* state);
    // By address only: the state may be on its way out and is not followed.
    bool Remove(const CVAssetSlideState* state);
    // A state's update may add or remove children: read this afresh.
    const std::vector<CVAssetSlideState*>& Ordered() const
    {
        if (m_Changed)
            Rebuild();
        return m_Ordered;
    }

private:
    struct CEntry {
        CVAssetSlideState* state;
        // Kept so that an entry leaves by its address alone.
        const CVAsset* owner;
    };
    using CList = CPooledList<CEntry>;
    struct COwnedEntries {
        int32_t count = 0;
        CList::iterator first;
    };

    // A state may have no owner (it is being made or taken apart): such
    // states count as one owner's, kept apart since a table key is never null.
    COwnedEntries* FindOwned(const CVAsset* owner);
    COwnedEntries& Owned(const CVAsset* owner);
    void ForgetOwned(const CVAsset* owner);

    CList::iterator PlaceFor(const CVAssetSlideState* state);
    // Whether `a` stands before `b`: a walk, for an owner's second entry only.
    bool Precedes(CList::const_iterator a, CList::const_iterator b) const;
    void Rebuild() const;

    CList m_Order;
    CPointerHashMap<const CVAssetSlideState*, CList::iterator> m_Places;
    CPointerHashMap<const CVAsset*, COwnedEntries> m_Owners;
    COwnedEntries m_Unowned;
    mutable std::vector<CVAssetSlideState*> m_Ordered;
    mutable bool m_Changed = false;
};
