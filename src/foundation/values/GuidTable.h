// A hashed table from GUIDs to pointers in one flat array, for the ids a load
// indexes by the hundred thousand. The stored pointers are never null.
#pragma once

#include <cstddef>

#include "foundation/memory/FlatHashMap.h"
#include "foundation/values/GUID.h"

// Any id may be a key; a null pointer marks a free slot.
struct CGuidTableTraits {
    static size_t Hash(const CGUID& id) { return CGUIDHash()(id); }
    template <class Entry>
    static bool IsFree(const Entry& entry)
    {
        return entry.value == nullptr;
    }
};

template <class T>
class CGuidPointerTable {
public:
    // The pointer stored for the id, or null.
    T* Find(const CGUID& id) const
    {
        T* const* found = m_Table.Find(id);
        return found ? *found : nullptr;
    }
    // Stores the pointer unless the id is there already (the first one
    // stays); true when it was stored.
    bool Insert(const CGUID& id, T* value) { return m_Table.Insert(id, value).second; }
    // Takes out the id's entry; false when there is none.
    bool Erase(const CGUID& id) { return m_Table.Erase(id); }
    size_t Size() const { return m_Table.Size(); }
    // Calls visit(id, pointer) for every entry, in no particular order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        m_Table.ForEach(visit);
    }
    void Clear() { m_Table.Clear(); }

private:
    CFlatHashMap<CGUID, T*, CGuidTableTraits> m_Table;
};
