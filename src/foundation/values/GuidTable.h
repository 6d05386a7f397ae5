// A hashed table from GUIDs to pointers, kept in one flat array (open
// addressing with linear probing): a load may index hundreds of thousands of
// objects, and a map of nodes costs an allocation and a cache miss or two for
// each. The stored pointers are never null.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/values/GUID.h"

template <class T>
class CGuidPointerTable {
public:
    // The pointer stored for the id, or null.
    T* Find(const CGUID& id) const
    {
        if (m_Entries.empty())
            return nullptr;
        for (size_t at = Home(id);; at = (at + 1) & Mask()) {
            const CEntry& entry = m_Entries[at];
            if (entry.value == nullptr)
                return nullptr;
            if (entry.id == id)
                return entry.value;
        }
    }

    // Stores the pointer unless the id is there already (the first one
    // stays); true when it was stored.
    bool Insert(const CGUID& id, T* value)
    {
        // At most three quarters full, so that every probe ends soon.
        if (4 * (m_Size + 1) > 3 * m_Entries.size())
            Grow();
        size_t at = Home(id);
        for (; m_Entries[at].value != nullptr; at = (at + 1) & Mask()) {
            if (m_Entries[at].id == id)
                return false;
        }
        m_Entries[at] = {id, value};
        ++m_Size;
        return true;
    }

    // Takes out the id's entry; false when there is none. The entries after
    // it in its run move back into the gap, so every probe still ends at
    // the first empty slot.
    bool Erase(const CGUID& id)
    {
        if (m_Entries.empty())
            return false;
        size_t hole = Home(id);
        for (;; hole = (hole + 1) & Mask()) {
            if (m_Entries[hole].value == nullptr)
                return false;
            if (m_Entries[hole].id == id)
                break;
        }
        for (size_t next = (hole + 1) & Mask(); m_Entries[next].value != nullptr; next = (next + 1) & Mask()) {
            // An entry may fill the hole when the hole lies on its way from
            // its home slot to where it stands.
            const size_t home = Home(m_Entries[next].id);
            if (((next - home) & Mask()) >= ((next - hole) & Mask())) {
                m_Entries[hole] = m_Entries[next];
                hole = next;
            }
        }
        m_Entries[hole] = CEntry{};
        --m_Size;
        return true;
    }

    size_t Size() const { return m_Size; }
    void Clear()
    {
        m_Entries.clear();
        m_Entries.shrink_to_fit();
        m_Size = 0;
    }

private:
    struct CEntry {
        CGUID id;
        T* value = nullptr;
    };

    size_t Mask() const { return m_Entries.size() - 1; }
    size_t Home(const CGUID& id) const { return CGUIDHash()(id) & Mask(); }

    void Grow()
    {
        std::vector<CEntry> old(m_Entries.empty() ? 16 : 2 * m_Entries.size());
        old.swap(m_Entries);
        m_Size = 0;
        for (const CEntry& entry : old) {
            if (entry.value != nullptr)
                Insert(entry.id, entry.value);
        }
    }

    std::vector<CEntry> m_Entries;  // a power of two long, or empty
    size_t m_Size = 0;
};
