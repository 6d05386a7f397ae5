// Assets by id. The walk goes in id order (a lookup by name takes the first
// match in that order, and assets are announced in it); a lookup by id goes
// through a hashed index beside the ordered map, a probe or two instead of
// a walk down a tree of thousands.
#pragma once

#include <cstddef>
#include <utility>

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
    // The first asset of an id stays; true when this one went in.
    bool Insert(const CGUID& id, CVAsset* asset)
    {
        if (!m_Ordered.emplace(id, asset).second)
            return false;
        if (asset)
            m_Index.Insert(id, asset);
        return true;
    }
    void Erase(const CGUID& id)
    {
        if (m_Ordered.erase(id) != 0)
            m_Index.Erase(id);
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
    }

    const_iterator begin() const { return m_Ordered.begin(); }
    const_iterator end() const { return m_Ordered.end(); }
    size_t size() const { return m_Ordered.size(); }
    bool empty() const { return m_Ordered.empty(); }

private:
    Ordered m_Ordered;
    CGuidPointerTable<CVAsset> m_Index;
};
