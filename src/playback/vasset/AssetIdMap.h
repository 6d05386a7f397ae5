// Assets by id. A lookup by id goes through a hashed index, a probe or two
// instead of a walk down a tree of thousands. A walk goes in id order (a
// lookup by name takes the first match in that order, and assets are
// announced in it); the ordered map it walks is made on the first walk and
// kept up from then on, so a load that registers thousands of assets and
// never walks them pays for no tree. Walks happen on the thread that owns
// the map, as its changes do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/memory/PooledContainers.h"
#include "foundation/values/GUID.h"
#include "foundation/values/GuidTable.h"

class CVAsset;

class CAssetIdMap {
public:
    using Ordered = CPooledMap<CGUID, CVAsset*>;
    using const_iterator = Ordered::const_iterator;

    // The asset of that id, or null.
    CVAsset* Find(const CGUID& id) const { return m_Index.Find(id); }
    // The first asset of an id stays; true when this one went in. A null
    // asset goes nowhere.
    bool Insert(const CGUID& id, CVAsset* asset)
    {
        if (!asset || !m_Index.Insert(id, asset))
            return false;
        if (m_Walked)
            m_Ordered.emplace(id, asset);
        return true;
    }
    void Erase(const CGUID& id)
    {
        if (m_Index.Erase(id) && m_Walked)
            m_Ordered.erase(id);
    }
    // Takes the entry of id out only when it is that asset's.
    bool EraseIf(const CGUID& id, const CVAsset* asset)
    {
        if (!asset || Find(id) != asset)
            return false;
        Erase(id);
        return true;
    }
    void Clear()
    {
        m_Ordered.clear();
        m_Index.Clear();
    }
    void Swap(CAssetIdMap& other) noexcept
    {
        m_Ordered.swap(other.m_Ordered);
        std::swap(m_Index, other.m_Index);
        std::swap(m_Walked, other.m_Walked);
    }

    const_iterator begin() const { return Walk().begin(); }
    const_iterator end() const { return Walk().end(); }
    size_t size() const { return m_Index.Size(); }
    bool empty() const { return m_Index.Size() == 0; }
    // The entries in id order, as a walk gives them, without making the
    // ordered map when no walk has made it yet: for a walk done once.
    std::vector<std::pair<CGUID, CVAsset*>> SortedEntries() const
    {
        if (m_Walked)
            return {m_Ordered.begin(), m_Ordered.end()};
        std::vector<std::pair<CGUID, CVAsset*>> entries;
        entries.reserve(m_Index.Size());
        m_Index.ForEach([&entries](const CGUID& id, CVAsset* asset) { entries.emplace_back(id, asset); });
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return entries;
    }

private:
    // The ordered map, made from the index on the first walk: sorted first,
    // then each entry placed at the end, with no search down the tree.
    const Ordered& Walk() const
    {
        if (!m_Walked) {
            for (const auto& [id, asset] : SortedEntries())
                m_Ordered.emplace_hint(m_Ordered.end(), id, asset);
            m_Walked = true;
        }
        return m_Ordered;
    }

    // Made and kept up only once walked; a const walk makes it.
    mutable Ordered m_Ordered;
    mutable bool m_Walked = false;
    CGuidPointerTable<CVAsset> m_Index;
};
