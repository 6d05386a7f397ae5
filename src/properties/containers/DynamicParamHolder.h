// The ordered list of behaviour parameters that a property container carries,
// unique by name, with an index by name. The holder owns deep copies of the
// parameters it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/memory/SmallObjectPool.h"
#include "foundation/text/CString.h"
#include "properties/containers/BVSParam.h"

class CDynamicParamHolder {
public:
    CDynamicParamHolder() = default;
    CDynamicParamHolder(const CDynamicParamHolder& other) { CopyFrom(other); }
    // Deep copy of every parameter; assigning a holder to itself does nothing.
    CDynamicParamHolder& operator=(const CDynamicParamHolder& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    virtual ~CDynamicParamHolder() = default;

    // A parameter whose name is present is assigned over that entry, which is
    // returned; otherwise a copy is appended and returned.
    CBVSParam& Add(const CBVSParam& parameter);

    // A count that differs from the index's raises the generic failure: names
    // must stay unique.
    int32_t GetCount() const;
    // In insertion order; an index outside 0..count-1 raises the generic failure.
    CBVSParam& GetAt(int32_t index) const;
    bool FindIndex(const CString& name, int32_t& index) const;
    // The position of that name, or -1.
    int32_t GetIndex(const CString& name) const;
    // The parameter of exactly that name, or null.
    CBVSParam* FindByName(const CString& name) const;
    // Deletes the parameter of exactly that name; false when there is none.
    bool Remove(const CString& name);
    // An index outside 0..count-1 raises the generic failure.
    void RemoveAt(int32_t index);
    void Clear();
    // Replaces every parameter by a copy of the other's, in order.
    void CopyFrom(const CDynamicParamHolder& other);
    // A new holder with a copy of each parameter added in order, as a
    // property container copies its parameters: raises when the names are
    // not unique; one a rename made appear twice ends as one entry.
    std::unique_ptr<CDynamicParamHolder> Duplicate() const;
    // The same into this holder, which must be empty.
    void AssignDuplicate(const CDynamicParamHolder& other);
    // Same names on both sides and equal parameters under each name, in any
    // order; an empty holder equals only an empty one.
    bool IsEqual(const CDynamicParamHolder& other) const;
    // Each own parameter named in the other takes that parameter's descriptor
    // (everything but name, type and value); nothing is added or removed.
    void MergeDescriptors(const CDynamicParamHolder& other);

    // Bytes for memory reports: one parameter object per parameter and one
    // index node per name (the texts the parameters hold are not counted).
    int32_t GetMemorySize() const;

private:
    void RebuildIndex();
    // Stores the parameter, tied to this holder's index.
    void Store(std::unique_ptr<CBVSParam> parameter);

    // Most holders have a parameter or two: the array is a pool cell then.
    using ParamList = std::vector<std::unique_ptr<CBVSParam>, CPoolAllocator<std::unique_ptr<CBVSParam>>>;
    // Names to positions, sorted by name. Its block and its array are pool
    // cells: most holders have a parameter or two, and an index made by the
    // system allocator in the middle of a load, among the load's short-lived
    // allocations, kept the pages around it from going back after the load.
    class NameIndex {
    public:
        using Entry = std::pair<CString, int32_t>;
        // The position of the name, or null.
        const int32_t* Find(const CString& name) const;
        // Adds the name unless it is there already (its first position stays).
        void Emplace(const CString& name, int32_t index);
        size_t size() const { return m_Entries.size(); }

    private:
        using Entries = std::vector<Entry, CPoolAllocator<Entry>>;
        Entries::const_iterator LowerBound(const CString& name) const;

        Entries m_Entries;
    };
    // The index to change: its own again when a copy still shares it.
    NameIndex& OwnIndex();

    ParamList m_Params;
    // Copies of a holder hold the same names at the same places, so they
    // share one index until either changes it.
    std::shared_ptr<const NameIndex> m_Index;
    // A stored parameter was renamed since the index was built: the next
    // add builds it again (so a name listed twice shows in the count).
    bool m_IndexStale = false;
};
