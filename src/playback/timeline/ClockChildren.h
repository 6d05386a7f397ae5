// The slide states a clock drives, in the order it updates them: each state
// right after its parent's first entry, and among its siblings before the
// first of equal or higher priority. The order is a linked list, so a state
// goes in or out without moving the others; the array the frame walks is
// rebuilt at the first read after a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/memory/PooledContainers.h"

class CVAsset;
class CVAssetSlideState;

class CClockChildren {
public:
    bool Contains(const CVAssetSlideState* state) const { return m_Places.count(state) != 0; }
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

    CList::iterator PlaceFor(const CVAssetSlideState* state);
    // Whether `a` stands before `b`: a walk, for an owner's second entry only.
    bool Precedes(CList::const_iterator a, CList::const_iterator b) const;
    void Rebuild() const;

    CList m_Order;
    CPooledHashMap<const CVAssetSlideState*, CList::iterator> m_Places;
    CPooledHashMap<const CVAsset*, COwnedEntries> m_Owners;
    mutable std::vector<CVAssetSlideState*> m_Ordered;
    mutable bool m_Changed = false;
};
