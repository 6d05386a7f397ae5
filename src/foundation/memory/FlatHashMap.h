// A hashed map kept in one flat array (open addressing with linear probing):
// a presentation may index hundreds of thousands of objects, and a map of
// nodes costs an allocation for each and a cache miss or two for each look-up.
//
// The traits give the key's hash (Hash(key)) and tell a free slot from a held
// one (IsFree(entry)); a default-made entry must be free, and a value stored
// must not make its entry look free. Pointers to stored values stay good until
// the next insertion or erasure, either of which may move entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class Key, class Value, class Traits>
class CFlatHashMap {
public:
    struct CEntry {
        Key key{};
        Value value{};
    };

    Value* Find(const Key& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
    const Value* Find(const Key& key) const
    {
        if (m_Entries.empty())
            return nullptr;
        for (size_t at = Home(key);; at = Next(at)) {
            const CEntry& entry = m_Entries[at];
            if (Traits::IsFree(entry))
                return nullptr;
            if (entry.key == key)
                return &entry.value;
        }
    }
    bool Contains(const Key& key) const { return Find(key) != nullptr; }

    // Stores the value unless the key is there already (its value stays).
    // Gives the key's value and whether this call stored it.
    std::pair<Value*, bool> Insert(const Key& key, Value value)
    {
        // At most three quarters full, so that every probe ends soon.
        if (4 * (m_Size + 1) > 3 * m_Entries.size())
            Grow();
        size_t at = Home(key);
        for (; !Traits::IsFree(m_Entries[at]); at = Next(at)) {
            if (m_Entries[at].key == key)
                return {&m_Entries[at].value, false};
        }
        m_Entries[at] = CEntry{key, std::move(value)};
        ++m_Size;
        return {&m_Entries[at].value, true};
    }

    // Takes out the key's entry; false when there is none. The entries after
    // it in its run move back into the gap, so every probe still ends at the
    // first free slot.
    bool Erase(const Key& key)
    {
        if (m_Entries.empty())
            return false;
        size_t hole = Home(key);
        for (;; hole = Next(hole)) {
            if (Traits::IsFree(m_Entries[hole]))
                return false;
            if (m_Entries[hole].key == key)
                break;
        }
        for (size_t next = Next(hole); !Traits::IsFree(m_Entries[next]); next = Next(next)) {
            // An entry may fill the hole when the hole lies on its way from
            // its home slot to where it stands.
            const size_t home = Home(m_Entries[next].key);
            if (((next - home) & Mask()) >= ((next - hole) & Mask())) {
                m_Entries[hole] = std::move(m_Entries[next]);
                hole = next;
            }
        }
        m_Entries[hole] = CEntry{};
        --m_Size;
        return true;
    }

    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    // Calls visit(key, value) for every entry, in no particular order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const CEntry& entry : m_Entries)
            if (!Traits::IsFree(entry))
                visit(entry.key, entry.value);
    }
    // Also gives the array back.
    void Clear()
    {
        m_Entries.clear();
        m_Entries.shrink_to_fit();
        m_Size = 0;
    }

private:
    size_t Mask() const { return m_Entries.size() - 1; }
    size_t Home(const Key& key) const { return Traits::Hash(key) & Mask(); }
    size_t Next(size_t at) const { return (at + 1) & Mask(); }

    void Grow()
    {
        std::vector<CEntry> old(m_Entries.empty() ? 16 : 2 * m_Entries.size());
        old.swap(m_Entries);
        m_Size = 0;
        for (CEntry& entry : old) {
            if (!Traits::IsFree(entry))
                Insert(entry.key, std::move(entry.value));
        }
    }

    std::vector<CEntry> m_Entries;  // a power of two long, or empty
    size_t m_Size = 0;
};

// Keys that are addresses, never null: a null key marks a free slot.
// Addresses step by their objects' sizes, so their low bits alone would crowd
// a few slots; the multiply spreads every bit of the address over the hash.
template <class Pointer>
struct CPointerKeyTraits {
    static size_t Hash(Pointer key)
    {
        const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(mixed ^ (mixed >> 32));
    }
    template <class Entry>
    static bool IsFree(const Entry& entry)
    {
        return entry.key == nullptr;
    }
};

template <class Pointer, class Value>
using CPointerHashMap = CFlatHashMap<Pointer, Value, CPointerKeyTraits<Pointer>>;
