#include "properties/containers/Memento.h"

#include <algorithm>
#include <unordered_set>

#include "properties/ids/PropertyLookup.h"

namespace {

bool IsSharedKind(int32_t type)
{
    return type >= ESHAREDVECTOR2 && type <= ESHAREDROTATION;
}

}  // namespace

CMemento::CMemento(int32_t typeCode) : m_TypeCode(typeCode) {}

CMemento::CMemento(const CMemento& other) : CPropertyContainer(other), CHolderCount(), m_TypeCode(other.m_TypeCode) {}

CMemento::~CMemento()
{
    // The children go before the container part.
    m_Children.Reset();
}

CMementoPtr CMemento::Create(int32_t typeCode)
{
    return CMementoPtr(new CMemento(typeCode));
}

CMementoPtr CMemento::Clone(const CMemento& source)
{
    CMementoPtr clone = Create(source.m_TypeCode);
    static_cast<CPropertyContainer&>(*clone) = source;
    return clone;
}

void CMemento::Assign(const CMemento& other)
{
    if (&other == this)
        return;
    m_TypeCode = other.m_TypeCode;
    static_cast<CPropertyContainer&>(*this) = other;
}

// ---------------------------------------------------------------------------
// The container's virtual interface

int32_t CMemento::GetMemoryUsage() const
{
    int32_t bytes = CPropertyContainer::GetMemoryUsage();
    if (m_Children)
        bytes += static_cast<int32_t>((m_Children->size() + 1) * sizeof(CMementoPtr));
    return bytes;
}

void CMemento::GetPropertyIds(std::vector<int32_t>& ids) const
{
    GetClassPropertyIds(m_TypeCode, ids);
}

bool CMemento::GetProperty(int32_t id, const CAttribute*& value) const
{
    const CAttribute* found = nullptr;
    if (FindHolder(id, &found)) {
        value = found;
        return true;
    }
    const CAttribute* classDefault = nullptr;
    if (!GetClassPropertyDefault(m_TypeCode, id, classDefault) || !classDefault || classDefault->GetType() == EEMPTY)
        return false;
    if (!IsSharedKind(classDefault->GetType())) {
        value = classDefault;  // read-only, shared by every memento of the class
        return true;
    }
    // A shared default is handed out as an object of this memento's own, so a
    // write through it never changes the class default. Mementos live behind
    // shared handles or as plain objects, never as const objects, so storing
    // from a read is sound.
    const_cast<CMemento*>(this)->SetPropertyAndNotify(id, *classDefault);
    if (!FindHolder(id, &found))
        return false;
    value = found;
    return true;
}

bool CMemento::SetProperty(int32_t id, const CAttribute& value)
{
    const CMemento* holder = FindHolder(id);
    if (holder && holder != this) {
        // A copy: the value may be the holder's own stored attribute.
        const CAttribute copy(value);
        // Children are held through non-const handles.
        const_cast<CMemento*>(holder)->SetPropertyAndNotify(id, copy);
        return true;
    }
    return CPropertyContainer::SetProperty(id, value);
}

bool CMemento::TakeProperty(int32_t id, CAttribute&& value)
{
    const CMemento* holder = FindHolder(id);
    if (holder && holder != this)
        return SetProperty(id, value);
    return CPropertyContainer::TakeProperty(id, std::move(value));
}

bool CMemento::HasProperty(int32_t id) const
{
    CString name;
    return GetClassPropertyName(m_TypeCode, id, name);
}

// ---------------------------------------------------------------------------
// Children and the chain

void CMemento::AddChild(const CMementoPtr& child)
{
    CMemento* candidate = child.Get();
    if (!candidate)
        return;
    if (m_Children) {
        for (const CMementoPtr& held : *m_Children) {
            if (held.Get() == candidate)
                return;
        }
    }
    // Reads walk the chain until it ends: a memento that reaches itself
    // through its children would never end a read.
    if (candidate->Reaches(this))
        return;
    if (!m_Children)
        m_Children.Reset(new CChildren());
    m_Children->push_back(child);
}

bool CMemento::Reaches(const CMemento* target) const
{
    if (this == target)
        return true;
    // Most mementos have no children: no walk, nothing made.
    if (!m_Children || m_Children->empty())
        return false;
    std::vector<const CMemento*> work{this};
    std::unordered_set<const CMemento*> seen;
    while (!work.empty()) {
        const CMemento* next = work.back();
        work.pop_back();
        if (next == target)
            return true;
        if (!seen.insert(next).second || !next->m_Children)
            continue;
        for (const CMementoPtr& grandchild : *next->m_Children)
            work.push_back(grandchild.Get());
    }
    return false;
}

void CMemento::CChildren::push_back(const CMementoPtr& child)
{
    if (!m_First.Get()) {
        m_First = child;
        return;
    }
    if (!m_Rest)
        m_Rest.Reset(new CRest());
    m_Rest->push_back(child);
}

const CMementoPtr& CMemento::GetChild(int32_t index) const
{
    if (index < 0 || index >= GetChildCount())
        ZV_THROW(kErrorGeneric);
    return (*m_Children)[static_cast<size_t>(index)];
}

bool CMemento::StoresHere(int32_t id, const CAttribute** value) const
{
    if (!value)
        return StoresProperty(id);  // hands nothing out, so shared entries stay shared
    const CAttribute* stored = nullptr;
    if (!CPropertyContainer::GetProperty(id, stored))
        return false;
    if (value)
        *value = stored;
    return true;
}

const CMemento* CMemento::FindHolder(int32_t id, const CAttribute** value) const
{
    if (StoresHere(id, value))
        return this;
    // Each generation's own records first, then on down through the last child.
    const CMemento* current = this;
    while (current->m_Children && !current->m_Children->empty()) {
        for (const CMementoPtr& child : *current->m_Children) {
            if (child->StoresHere(id, value))
                return child.Get();
        }
        current = current->m_Children->back().Get();
    }
    return nullptr;
}

bool CMemento::IsInherited(int32_t id) const
{
    return !StoresHere(id, nullptr) && GetChildCount() > 0;
}

void CMemento::LocalizeProperty(int32_t id)
{
    if (!IsInherited(id))
        return;
    CAttribute value;
    if (GetPropertyAttribute(*this, id, value))
        CPropertyContainer::SetProperty(id, value);
}

void CMemento::ResetProperty(int32_t id)
{
    if (GetChildCount() > 0)
        RemoveProperty(id);
}

void CMemento::Flatten()
{
    std::vector<int32_t> ids;
    GetClassPropertyIds(m_TypeCode, ids);
    EnsureRecords();
    for (int32_t id : ids) {
        CAttribute value;
        if (GetPropertyAttribute(*this, id, value) && value.GetType() != EEMPTY)
            InsertOrAssign(id, value, true);
    }
}

void CMemento::CopyPropertiesFrom(const CPropertyContainer& source)
{
    MergeFrom(source);
    TakeParameterValues(source);
}

void CMemento::AssignOverlaid(const CMemento& base, const CPropertyContainer& overrides)
{
    if (&base != this)
        m_TypeCode = base.m_TypeCode;
    AssignMerged(base, overrides);
    TakeParameterValues(overrides);
}

// ---------------------------------------------------------------------------
// Names and the id

bool CMemento::FindPropertyId(const CString& name, int32_t& id) const
{
    return FindPropertyIdByName(m_TypeCode, name, id);
}

CGUID CMemento::GetId() const
{
    return GetGuid(kPropertyId);
}

void CMemento::SetId(const CGUID& id)
{
    SetPropertyAndNotify(kPropertyId, CAttribute(id));
}
