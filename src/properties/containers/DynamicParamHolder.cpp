#include "properties/containers/DynamicParamHolder.h"

#include <algorithm>

CBVSParam& CDynamicParamHolder::Add(const CBVSParam& parameter)
{
    int32_t index = 0;
    if (FindIndex(parameter.GetName(), index)) {
        CBVSParam& existing = *m_Params[static_cast<size_t>(index)];
        existing.Assign(parameter);
        return existing;
    }
    Store(std::make_unique<CBVSParam>(parameter));
    // The name is new: one entry, unless a rename left the index stale.
    if (m_IndexStale)
        RebuildIndex();
    else
        OwnIndex().Emplace(m_Params.back()->GetName(), static_cast<int32_t>(m_Params.size() - 1));
    return *m_Params.back();
}

int32_t CDynamicParamHolder::GetCount() const
{
    ZV_CHECK(m_Params.size() == (m_Index ? m_Index->size() : 0), kErrorGeneric, "parameter names not unique");
    return static_cast<int32_t>(m_Params.size());
}

CBVSParam& CDynamicParamHolder::GetAt(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_Params.size()))
        ZV_THROW(kErrorGeneric, "a parameter position out of range");
    return *m_Params[static_cast<size_t>(index)];
}

bool CDynamicParamHolder::FindIndex(const CString& name, int32_t& index) const
{
    const int32_t* found = m_Index ? m_Index->Find(name) : nullptr;
    if (!found)
        return false;
    index = *found;
    return true;
}

int32_t CDynamicParamHolder::GetIndex(const CString& name) const
{
    int32_t index = -1;
    return FindIndex(name, index) ? index : -1;
}

CBVSParam* CDynamicParamHolder::FindByName(const CString& name) const
{
    int32_t index = 0;
    return FindIndex(name, index) ? m_Params[static_cast<size_t>(index)].get() : nullptr;
}

bool CDynamicParamHolder::Remove(const CString& name)
{
    int32_t index = 0;
    if (!FindIndex(name, index))
        return false;
    RemoveAt(index);
    return true;
}

void CDynamicParamHolder::RemoveAt(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_Params.size()))
        ZV_THROW(kErrorGeneric, "a parameter position out of range");
    m_Params.erase(m_Params.begin() + index);
    RebuildIndex();
}

void CDynamicParamHolder::Clear()
{
    m_Params.clear();
    m_Index.reset();
}

void CDynamicParamHolder::CopyFrom(const CDynamicParamHolder& other)
{
    if (this == &other)
        return;
    ParamList copies;
    copies.reserve(other.m_Params.size());
    for (const auto& parameter : other.m_Params)
        copies.push_back(std::make_unique<CBVSParam>(*parameter));
    // Made aside, so that a failed copy leaves this holder as it was; then
    // the array itself is taken over.
    for (auto& copy : copies)
        copy->m_HolderIndexStale = &m_IndexStale;
    m_Params = std::move(copies);
    // A current index holds the same names at the same places: shared.
    if (other.m_IndexStale) {
        RebuildIndex();
    } else {
        m_Index = other.m_Index;
        m_IndexStale = false;
    }
}

std::unique_ptr<CDynamicParamHolder> CDynamicParamHolder::Duplicate() const
{
    auto copy = std::make_unique<CDynamicParamHolder>();
    copy->AssignDuplicate(*this);
    return copy;
}

void CDynamicParamHolder::AssignDuplicate(const CDynamicParamHolder& other)
{
    static_cast<void>(other.GetCount());
    // With a current index the names are unique: a copy in one pass.
    if (!other.m_IndexStale) {
        CopyFrom(other);
        return;
    }
    for (const auto& parameter : other.m_Params)
        Add(*parameter);
}

bool CDynamicParamHolder::IsEqual(const CDynamicParamHolder& other) const
{
    // Names are unique on each side, so equal counts and every own parameter
    // matched covers the other side too.
    if (m_Params.size() != other.m_Params.size())
        return false;
    for (const auto& parameter : m_Params) {
        const CBVSParam* match = other.FindByName(parameter->GetName());
        if (!match || *match != *parameter)
            return false;
    }
    return true;
}

void CDynamicParamHolder::MergeDescriptors(const CDynamicParamHolder& other)
{
    for (auto& parameter : m_Params) {
        const CBVSParam* source = other.FindByName(parameter->GetName());
        if (!source || source == parameter.get())
            continue;
        // The type stays with the value: a text subtype from the other side
        // must not turn a number parameter into a text one here.
        const int32_t type = parameter->GetType();
        parameter->CopyDescriptor(*source);
        parameter->KeepType(type);
    }
}

int32_t CDynamicParamHolder::GetMemorySize() const
{
    const size_t names = m_Index ? m_Index->size() : 0;
    return static_cast<int32_t>(m_Params.size() * sizeof(CBVSParam) + names * sizeof(NameIndex::Entry));
}

void CDynamicParamHolder::Store(std::unique_ptr<CBVSParam> parameter)
{
    parameter->m_HolderIndexStale = &m_IndexStale;
    m_Params.push_back(std::move(parameter));
}

// A name listed twice keeps its first position.
void CDynamicParamHolder::RebuildIndex()
{
    m_IndexStale = false;
    auto index = std::allocate_shared<NameIndex>(CPoolAllocator<NameIndex>());
    for (size_t i = 0; i < m_Params.size(); ++i)
        index->Emplace(m_Params[i]->GetName(), static_cast<int32_t>(i));
    m_Index = std::move(index);
}

CDynamicParamHolder::NameIndex& CDynamicParamHolder::OwnIndex()
{
    if (!m_Index)
        m_Index = std::allocate_shared<NameIndex>(CPoolAllocator<NameIndex>());
    else if (m_Index.use_count() > 1)
        m_Index = std::allocate_shared<NameIndex>(CPoolAllocator<NameIndex>(), *m_Index);
    // Made here or just copied: no other holder sees it.
    return const_cast<NameIndex&>(*m_Index);
}

CDynamicParamHolder::NameIndex::Entries::const_iterator CDynamicParamHolder::NameIndex::LowerBound(
    const CString& name) const
{
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                            [](const Entry& entry, const CString& key) { return entry.first < key; });
}

const int32_t* CDynamicParamHolder::NameIndex::Find(const CString& name) const
{
    const auto found = LowerBound(name);
    return found != m_Entries.end() && !(name < found->first) ? &found->second : nullptr;
}

void CDynamicParamHolder::NameIndex::Emplace(const CString& name, int32_t index)
{
    const auto place = LowerBound(name);
    if (place == m_Entries.end() || name < place->first)
        m_Entries.emplace(place, name, index);
}
