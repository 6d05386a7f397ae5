#include "properties/containers/PropertyContainer.h"

#include <algorithm>
#include <memory>

#include "properties/attributes/AttributeList.h"
#include "properties/attributes/SharedValueWrite.h"
#include "properties/containers/DynamicParamHolder.h"

namespace {

bool IsSharedKind(int32_t type)
{
    return type >= ESHAREDVECTOR2 && type <= ESHAREDROTATION;
}

}  // namespace

CPropertyContainer::CPropertyContainer() = default;

CPropertyContainer::CPropertyContainer(const CPropertyContainer& other)
{
    CopyFrom(other);
}

CPropertyContainer& CPropertyContainer::operator=(const CPropertyContainer& other)
{
    if (this != &other) {
        m_Records.Reset();
        m_DynamicParams.Reset();
        CopyFrom(other);
    }
    return *this;
}

CPropertyContainer::~CPropertyContainer() = default;

void CPropertyContainer::CopyFrom(const CPropertyContainer& other)
{
    if (other.m_Records) {
        auto records = std::make_unique<CRecords>();
        records->reserve(other.m_Records->size());
        for (const CPropertyEntry& entry : *other.m_Records)
            records->emplace_back(entry.id, CAttribute()).value.AssignUnshared(entry.value);
        m_Records.Reset(records.release());
    }
    if (other.m_DynamicParams)
        m_DynamicParams.Reset(other.m_DynamicParams->Duplicate().release());
}

std::vector<CPropertyEntry>& CPropertyContainer::Records()
{
    if (!m_Records)
        m_Records.Reset(new CRecords());
    return *m_Records;
}

CPropertyEntry* CPropertyContainer::FindEntry(int32_t id) const
{
    if (!m_Records)
        return nullptr;
    for (CPropertyEntry& entry : *m_Records) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The virtual interface

int32_t CPropertyContainer::GetMemoryUsage() const
{
    size_t bytes = 0;
    if (m_Records)
        bytes += sizeof(std::vector<CPropertyEntry>) + m_Records->size() * sizeof(CPropertyEntry);
    if (m_DynamicParams)
        bytes += sizeof(CDynamicParamHolder) + static_cast<size_t>(m_DynamicParams->GetMemorySize());
    return static_cast<int32_t>(bytes);
}

void CPropertyContainer::GetPropertyIds(std::vector<int32_t>& ids) const
{
    if (!m_Records)
        return;
    for (const CPropertyEntry& entry : *m_Records)
        ids.push_back(entry.id);
}

bool CPropertyContainer::GetProperty(int32_t id, const CAttribute*& value) const
{
    const CPropertyEntry* entry = FindEntry(id);
    if (!entry)
        return false;
    value = &entry->value;
    return true;
}

bool CPropertyContainer::SetProperty(int32_t id, const CAttribute& value)
{
    Records();
    if (CPropertyEntry* entry = FindEntry(id)) {
        if (entry->value == value)
            return false;
        if (entry->value.GetType() == value.GetType()) {
            if (!IsSharedKind(value.GetType())) {
                entry->value = value;
                return true;
            }
            if (WriteSharedThrough(entry->value, value))
                return true;
        }
    }
    InsertOrAssign(id, value, true);
    return true;
}

bool CPropertyContainer::HasProperty(int32_t id) const
{
    return FindEntry(id) != nullptr;
}

// ---------------------------------------------------------------------------
// Writing

bool CPropertyContainer::SetPropertyAndNotify(int32_t id, const CAttribute& value)
{
    if (!SetProperty(id, value))
        return false;
    m_ChangeSignal.emit(id);
    return true;
}

bool CPropertyContainer::TakePropertyAndNotify(int32_t id, CAttribute&& value)
{
    if (!TakeProperty(id, std::move(value)))
        return false;
    m_ChangeSignal.emit(id);
    return true;
}

bool CPropertyContainer::TakeProperty(int32_t id, CAttribute&& value)
{
    if (FindEntry(id))
        return CPropertyContainer::SetProperty(id, value);
    std::vector<CPropertyEntry>& records = Records();
    records.insert(records.begin(), CPropertyEntry{id, std::move(value)});
    records.front().value.Unshare();  // nothing to do unless another handle holds its block
    return true;
}

void CPropertyContainer::TakeProperties(std::vector<CPropertyEntry>&& entries)
{
    if (entries.empty())
        return;
    if ((m_Records && !m_Records->empty()) || !m_ChangeSignal.empty() || !KeepsItsWrites()) {
        for (CPropertyEntry& entry : entries)
            TakePropertyAndNotify(entry.id, std::move(entry.value));
        return;
    }
    // An id keeps the place of its first entry and the value of its last.
    // The entries are settled in their own array, which then becomes this
    // container's: no second array is made.
    // A bit per id modulo 64 rules out most repeats without a search.
    uint64_t seen = 0;
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t id = entries[i].id;
        const uint64_t bit = uint64_t{1} << (static_cast<uint32_t>(id) % 64);
        const auto end = entries.begin() + static_cast<std::ptrdiff_t>(kept);
        const auto first =
            (seen & bit) == 0
                ? end
                : std::find_if(entries.begin(), end, [id](const CPropertyEntry& entry) { return entry.id == id; });
        seen |= bit;
        if (first != end)
            first->value.Swap(entries[i].value);
        else if (kept++ != i)
            entries[kept - 1] = std::move(entries[i]);
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    std::reverse(entries.begin(), entries.end());  // newest first
    for (CPropertyEntry& entry : entries)
        entry.value.Unshare();
    Records() = std::move(entries);
}

void CPropertyContainer::Set(int32_t id, const CAttribute& value)
{
    Records();
    InsertOrAssign(id, value, false);
    m_ChangeSignal.emit(id);
}

bool CPropertyContainer::SetString(int32_t id, const CString& value)
{
    return SetPropertyAndNotify(id, CAttribute(value));
}
bool CPropertyContainer::SetFloat(int32_t id, float value)
{
    return SetPropertyAndNotify(id, CAttribute(value));
}
bool CPropertyContainer::SetLong(int32_t id, int32_t value)
{
    return SetPropertyAndNotify(id, CAttribute(value));
}
bool CPropertyContainer::SetBool(int32_t id, bool value)
{
    return SetPropertyAndNotify(id, CAttribute(value));
}
bool CPropertyContainer::SetGuid(int32_t id, const CGUID& value)
{
    return SetPropertyAndNotify(id, CAttribute(value));
}

bool CPropertyContainer::SetColorProperty(int32_t id, const CSharedColor& value)
{
    return SetPropertyAndNotify(id, CAttribute(value));
}

bool CPropertyContainer::SetVector3Property(int32_t id, const CSharedVector3& value)
{
    return SetPropertyAndNotify(id, CAttribute(value));
}

bool CPropertyContainer::SetRotationProperty(int32_t id, const CSharedRotation& value)
{
    return SetPropertyAndNotify(id, CAttribute(value));
}

void CPropertyContainer::InsertOrAssign(int32_t id, const CAttribute& value, bool unshare)
{
    if (!m_Records)
        return;
    CPropertyEntry* entry = FindEntry(id);
    if (entry) {
        entry->value = value;
    } else {
        m_Records->insert(m_Records->begin(), CPropertyEntry{id, value});
        entry = &m_Records->front();
    }
    if (unshare)
        entry->value.Unshare();
}

void CPropertyContainer::ReserveRecords(size_t count)
{
    if (!m_Records)
        return;
    // Growth stays geometric when a container is filled in several goes.
    const size_t needed = m_Records->size() + count;
    if (needed > m_Records->capacity())
        m_Records->reserve(std::max(needed, 2 * m_Records->capacity()));
}

bool CPropertyContainer::RemoveProperty(int32_t id)
{
    if (!m_Records)
        return false;
    auto found =
        std::find_if(m_Records->begin(), m_Records->end(), [id](const CPropertyEntry& e) { return e.id == id; });
    if (found == m_Records->end())
        return false;
    m_Records->erase(found);
    return true;
}

void CPropertyContainer::MergeFrom(const CPropertyContainer& other)
{
    if (&other == this || !other.m_Records)
        return;
    Records();
    for (const CPropertyEntry& entry : *other.m_Records)
        InsertOrAssign(entry.id, entry.value, true);
}

void CPropertyContainer::AssignMerged(const CPropertyContainer& base, const CPropertyContainer& overrides)
{
    if (&base == this || &overrides == this || !overrides.m_Records) {
        *this = base;
        MergeFrom(overrides);
        return;
    }
    const std::vector<CPropertyEntry>& over = *overrides.m_Records;
    auto records = std::make_unique<CRecords>();
    records->reserve(over.size() + (base.m_Records ? base.m_Records->size() : 0));
    // Ids only the overrides hold come first, the last of them foremost, where
    // merging one by one puts them; the base's ids keep their places.
    for (auto it = over.rbegin(); it != over.rend(); ++it) {
        if (!base.FindEntry(it->id))
            records->emplace_back(it->id, CAttribute()).value.AssignUnshared(it->value);
    }
    if (base.m_Records) {
        for (const CPropertyEntry& entry : *base.m_Records) {
            const CPropertyEntry* overriding = overrides.FindEntry(entry.id);
            records->emplace_back(entry.id, CAttribute())
                .value.AssignUnshared(overriding ? overriding->value : entry.value);
        }
    }
    m_Records.Reset(records.release());
    m_DynamicParams.Reset();
    if (base.m_DynamicParams)
        m_DynamicParams.Reset(base.m_DynamicParams->Duplicate().release());
}

void CPropertyContainer::CollectDifferences(const CPropertyContainer& source, CPropertyContainer& output) const
{
    std::vector<int32_t> ids;
    source.GetPropertyIds(ids);
    // Collected apart first: the output may be this container or the source.
    std::vector<CPropertyEntry> differences;
    for (int32_t id : ids) {
        const CAttribute* mine = nullptr;
        const CAttribute* theirs = nullptr;
        if (GetProperty(id, mine) && source.GetProperty(id, theirs) && mine && theirs && *mine != *theirs) {
            differences.push_back({id, *theirs});
            differences.back().value.Unshare();
        }
    }
    output.Records() = std::move(differences);
}

void CPropertyContainer::CollectDifferencesAndParams(const CPropertyContainer& source, CPropertyContainer& output) const
{
    if (&source == this)
        return;
    CollectDifferences(source, output);
    if (source.HasDynamicParams())
        output.GetDynamicParams() = *source.m_DynamicParams;
}

// ---------------------------------------------------------------------------
// Reading

void CPropertyContainer::GetStoredPropertyIds(std::vector<int32_t>& ids) const
{
    ids.clear();
    CPropertyContainer::GetPropertyIds(ids);
}

void CPropertyContainer::ListPropertyIds(std::vector<int32_t>& ids) const
{
    ids.clear();
    GetPropertyIds(ids);
}

const CAttribute* CPropertyContainer::FindForGetter(int32_t id) const
{
    const CAttribute* value = nullptr;
    if (!GetProperty(id, value))
        return nullptr;
    if (!value)
        ZV_THROW(kErrorGeneric);  // found, yet no value to read
    return value;
}

// Each kind's fixed default is made once, on first use, and never changes.
#define ZM_TYPED_GETTER(Type, Name, Ref, ...)              \
    const Type& CPropertyContainer::Name(int32_t id) const \
    {                                                      \
        if (const CAttribute* value = FindForGetter(id))   \
            return value->Ref();                           \
        static const Type kDefault{__VA_ARGS__};           \
        return kDefault;                                   \
    }

ZM_TYPED_GETTER(float, GetFloat, RefFloat, 0.0f)
ZM_TYPED_GETTER(int32_t, GetLong, RefLong, 0)
ZM_TYPED_GETTER(bool, GetBool, RefBool, false)
ZM_TYPED_GETTER(int16_t, GetShort, RefShort, 0)
ZM_TYPED_GETTER(CColor, GetColor, RefColor)
ZM_TYPED_GETTER(CRotation, GetRotation, RefRotation)
ZM_TYPED_GETTER(CVector2, GetVector2, RefVector2)
ZM_TYPED_GETTER(CVector3, GetVector3, RefVector3)
ZM_TYPED_GETTER(CGUID, GetGuid, RefGuid)
ZM_TYPED_GETTER(CString, GetString, RefString)
ZM_TYPED_GETTER(CSharedDataBuffer, GetDataBuffer, RefDataBuffer)
ZM_TYPED_GETTER(CSharedRotation, GetSharedRotation, RefSharedRotation)
ZM_TYPED_GETTER(CSharedVector2, GetSharedVector2, RefSharedVector2)
ZM_TYPED_GETTER(CSharedVector3, GetSharedVector3, RefSharedVector3)
ZM_TYPED_GETTER(CSharedColor, GetSharedColor, RefSharedColor)
ZM_TYPED_GETTER(ZVList, GetDataList, RefDataList)
ZM_TYPED_GETTER(CNamedGUID, GetEventSource, RefEventSource)
ZM_TYPED_GETTER(CAttributeList, GetAttributeList, RefAttributeList)

#undef ZM_TYPED_GETTER

#define ZM_QUERY(Type, Name, Get)                              \
    bool CPropertyContainer::Name(int32_t id, Type& out) const \
    {                                                          \
        const CAttribute* value = nullptr;                     \
        if (!GetProperty(id, value) || !value)                 \
            return false;                                      \
        out = value->Get();                                    \
        return true;                                           \
    }

ZM_QUERY(bool, QueryBool, GetBool)
ZM_QUERY(float, QueryFloat, GetFloat)
ZM_QUERY(int32_t, QueryLong, GetLong)
ZM_QUERY(CString, QueryString, RefString)

#undef ZM_QUERY

CDynamicParamHolder& CPropertyContainer::GetDynamicParams()
{
    if (!m_DynamicParams)
        m_DynamicParams.Reset(new CDynamicParamHolder());
    return *m_DynamicParams;
}

bool CPropertyContainer::HasDynamicParams() const
{
    return m_DynamicParams && m_DynamicParams->GetCount() > 0;
}

bool GetPropertyAttribute(const CPropertyContainer& source, int32_t id, CAttribute& out)
{
    const CAttribute* value = nullptr;
    if (!source.GetProperty(id, value))
        return false;
    if (value)
        out = *value;
    return true;
}
