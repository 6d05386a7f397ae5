/*
 * Keeps id/attribute entries and named parameters in two holders whose contents containers can
 * share until one of them writes. Reads pass through the virtual GetProperty, a linear search on
 * which the typed getters and the Query functions are built, so a subclass can redirect them.
 * Entry writes first call Records() to get an array that may be changed, then assign in place or
 * insert at the front, which keeps the newest id first. The AndNotify functions wrap the virtual
 * writes and report a change only when these return true. Pointers into the array must be treated
 * as stale after a write.
 */
#include "properties/containers/PropertyContainer.h"

#include <algorithm>
#include <memory>

#include "properties/attributes/AttributeList.h"
#include "properties/attributes/SharedValueWrite.h"
#include "properties/containers/DynamicParamHolder.h"

namespace {

// Handles to objects a caller can write through.
bool IsSharedKind(int32_t type)
{
    // Relies on the shared kinds being numbered without gaps from ESHAREDVECTOR2 to
    // ESHAREDROTATION. A kind numbered outside this range is handed out and assigned as a plain
    // value.
    return type >= ESHAREDVECTOR2 && type <= ESHAREDROTATION;
}

// A deep copy: shared values and strings unshared.
void CopyRecords(const CPropertyEntries& source, CPropertyEntries& target)
{
    target.reserve(source.size());
    // Order is kept, so an index taken in the source names the same entry in the copy; FindOwn and
    // HandOut depend on this.
    for (const CPropertyEntry& entry : source)
        target.emplace_back(entry.id, CAttribute()).value.AssignUnshared(entry.value);
}

// Values this array lent to another, or borrowed from one, become its own:
// a shared value or text that another holder still has is copied.
void SettleRecords(CPropertyEntries& records)
{
    for (CPropertyEntry& entry : records)
        entry.value.Unshare();
}

void CopyParams(const CDynamicParamHolder& source, CDynamicParamHolder& target)
{
    target.AssignDuplicate(source);
}

}  // namespace

CPropertyContainer::CPropertyContainer() = default;

CPropertyContainer::CPropertyContainer(const CPropertyContainer& other)
{
    CopyFrom(other);
}

CPropertyContainer& CPropertyContainer::operator=(const CPropertyContainer& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CPropertyContainer::~CPropertyContainer() = default;

// Takes over records and parameters, sharing them where the holders allow it and otherwise running
// the copy functions given here. Listeners are not touched and nobody is notified.
void CPropertyContainer::CopyFrom(const CPropertyContainer& other)
{
    m_Records.ShareOrCopy(other.m_Records, CopyRecords);
    m_DynamicParams.ShareOrCopy(other.m_DynamicParams, CopyParams);
}

// The way to a writable array, made empty if there is none. The call may put a copy in place of a
// shared array, so an entry pointer found before it may belong to the array of other containers
// and must not be written through.
CPropertyEntries& CPropertyContainer::Records()
{
    if (CRecords* own = m_Records.Own(CopyRecords, SettleRecords))
        return *own;
    return m_Records.Make();
}

// Takes an index rather than a pointer because the array may be exchanged on the way out; the
// entry is looked up again in the array that results.
const CPropertyEntry& CPropertyContainer::HandOut(size_t index) const
{
    return (*m_Records.HandOut(CopyRecords, SettleRecords))[index];
}

// The result may lie in an array that other containers share, hence const; writers go through
// FindOwn. Null means no array or no such id.
const CPropertyEntry* CPropertyContainer::FindStored(int32_t id) const
{
    const CRecords* records = m_Records.Get();
    if (!records)
        return nullptr;
    for (const CPropertyEntry& entry : *records) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

CPropertyEntry* CPropertyContainer::FindOwn(int32_t id)
{
    const CPropertyEntry* stored = FindStored(id);
    if (!stored)
        return nullptr;
    // The position is worked out before Records() runs, since that call may swap the array. An
    // entry found third gives index 2, and index 2 of the copy is the same property.
    const size_t index = static_cast<size_t>(stored - m_Records.Get()->data());
    return &Records()[index];
}

bool CPropertyContainer::SharesValuesWith(const CPropertyContainer& other) const
{
    // Two absent arrays count as a match, so containers that share just their parameters still
    // qualify. The last condition below then rules out two containers with nothing at all, which
    // share no values.
    const bool records = m_Records.SameAs(other.m_Records) || (!m_Records.Get() && !other.m_Records.Get());
    const bool params =
        m_DynamicParams.SameAs(other.m_DynamicParams) || (!m_DynamicParams.Get() && !other.m_DynamicParams.Get());
    return records && params && (m_Records.Get() || m_DynamicParams.Get());
}

// ---------------------------------------------------------------------------
// The virtual interface

int32_t CPropertyContainer::GetMemoryUsage() const
{
    // Shared contents are counted in full by each container that holds them, so adding up several
    // containers can exceed the memory really in use.
    size_t bytes = 0;
    if (const CRecords* records = m_Records.Get())
        bytes += sizeof(CPropertyEntries) + records->size() * sizeof(CPropertyEntry);
    if (const CDynamicParamHolder* params = m_DynamicParams.Get())
        bytes += sizeof(CDynamicParamHolder) + static_cast<size_t>(params->GetMemorySize());
    return static_cast<int32_t>(bytes);
}

void CPropertyContainer::GetPropertyIds(std::vector<int32_t>& ids) const
{
    const CRecords* records = m_Records.Get();
    if (!records)
        return;
    for (const CPropertyEntry& entry : *records)
        ids.push_back(entry.id);
}

// On a miss, value is left as it was. The pointer handed out leads into the array and holds until
// the next write.
bool CPropertyContainer::GetProperty(int32_t id, const CAttribute*& value) const
{
    const CPropertyEntry* entry = FindStored(id);
    if (!entry)
        return false;
    // A caller can change the object behind a shared handle, so such an entry goes through HandOut
    // before its address is given away. Plain values skip this and leave the array shared.
    if (IsSharedKind(entry->value.GetType()))
        entry = &HandOut(static_cast<size_t>(entry - m_Records.Get()->data()));
    value = &entry->value;
    return true;
}

// Returns whether something changed, which decides if SetPropertyAndNotify reports it. An existing
// entry keeps its place; a new id goes to the front.
bool CPropertyContainer::SetProperty(int32_t id, const CAttribute& value)
{
    // An equal value changes nothing and leaves shared entries shared. A value
    // that lives in the shared array stays valid: the array's other holders
    // keep it.
    const CPropertyEntry* stored = FindStored(id);
    if (stored && stored->value == value)
        return false;
    // Must come before InsertOrAssign below, which does nothing when there is no array. From here
    // on stored serves only as a found/not found flag, because the array may have been exchanged.
    Records();
    if (CPropertyEntry* entry = stored ? FindOwn(id) : nullptr) {
        if (entry->value.GetType() == value.GetType()) {
            if (!IsSharedKind(value.GetType())) {
                entry->value = value;
                return true;
            }
            // For a shared kind the new value is written into the object already stored, so
            // handles given out earlier keep following the property. If that does not succeed, the
            // entry is replaced below.
            if (WriteSharedThrough(entry->value, value))
                return true;
        }
    }
    // Reached for a new id, for a value of another type, and for a shared value that could not be
    // written through.
    InsertOrAssign(id, value, true);
    return true;
}

bool CPropertyContainer::HasProperty(int32_t id) const
{
    return FindStored(id) != nullptr;
}

// ---------------------------------------------------------------------------
// Writing

bool CPropertyContainer::SetPropertyAndNotify(int32_t id, const CAttribute& value)
{
    // An override may store the value elsewhere: CMemento writes to the child that holds it, which
    // notifies its own listeners, and returns true, so the listeners here are told as well.
    if (!SetProperty(id, value))
        return false;
    NotifyChanged(id);
    return true;
}

bool CPropertyContainer::TakePropertyAndNotify(int32_t id, CAttribute&& value)
{
    if (!TakeProperty(id, std::move(value)))
        return false;
    NotifyChanged(id);
    return true;
}

bool CPropertyContainer::TakeProperty(int32_t id, CAttribute&& value)
{
    // The qualified call bypasses overrides: a subclass has already decided that the value belongs
    // here before it calls this version.
    if (FindStored(id))
        return CPropertyContainer::SetProperty(id, value);
    CPropertyEntries& records = Records();
    records.insert(records.begin(), CPropertyEntry{id, std::move(value)});
    records.front().value.Unshare();  // nothing to do unless another handle holds its block
    return true;
}

void CPropertyContainer::TakeProperties(CPropertyEntries&& entries)
{
    if (entries.empty())
        return;
    // The quick path below replaces the whole array and notifies nobody, so it needs a container
    // without entries, without listeners and without a subclass that sends writes elsewhere.
    // Otherwise the entries are taken one by one.
    if ((m_Records.Get() && !m_Records.Get()->empty()) || HasListeners() || !KeepsItsWrites()) {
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
        // The cast makes negative ids usable: -1 becomes 4294967295 and gives bit 63. Ids 5 and 69
        // share bit 5, so a set bit merely calls for the search, which decides.
        const uint64_t bit = uint64_t{1} << (static_cast<uint32_t>(id) % 64);
        // The entries before this point are the distinct ones kept so far, and the search for a
        // repeat stops here.
        const auto end = entries.begin() + static_cast<std::ptrdiff_t>(kept);
        const auto first =
            (seen & bit) == 0
                ? end
                : std::find_if(entries.begin(), end, [id](const CPropertyEntry& entry) { return entry.id == id; });
        seen |= bit;
        // A repeat swaps its value into the kept entry, and the old value is dropped with the
        // tail. Ids 7, 3, 7 with values a, b, c become 7c, 3b, and after the reversal 3b, 7c, just
        // as taking them one by one would leave them. The test on kept avoids moving an entry onto
        // itself.
        if (first != end)
            first->value.Swap(entries[i].value);
        else if (kept++ != i)
            entries[kept - 1] = std::move(entries[i]);
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    // The array is kept for the container's life, usually unchanged: room
    // reserved for entries that were dropped or merged would stay unused.
    if (entries.capacity() > entries.size())
        entries.shrink_to_fit();
    std::reverse(entries.begin(), entries.end());  // newest first
    for (CPropertyEntry& entry : entries)
        entry.value.Unshare();
    m_Records.Make(std::move(entries));
}

// Unlike SetProperty, stores the caller's own shared object without unsharing it, writes here even
// when a child holds the property, and notifies even if the value is equal.
void CPropertyContainer::Set(int32_t id, const CAttribute& value)
{
    Records();
    InsertOrAssign(id, value, false);
    NotifyChanged(id);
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

// Needs an existing array and silently does nothing without one, so callers run Records() first.
// Notifying is left to them.
void CPropertyContainer::InsertOrAssign(int32_t id, const CAttribute& value, bool unshare)
{
    if (!m_Records.Get())
        return;
    CPropertyEntry* entry = FindOwn(id);
    CPropertyEntries& records = Records();
    if (entry) {
        entry->value = value;
    } else {
        // The temporary entry copies value before the insertion shifts the array, so value may
        // itself be a reference into it. Pointers to other entries are stale afterwards.
        records.insert(records.begin(), CPropertyEntry{id, value});
        entry = &records.front();
    }
    if (unshare)
        entry->value.Unshare();
    else if (IsSharedKind(value.GetType()))
        m_Records.MarkEscaped();  // the caller's object stays bound
}

void CPropertyContainer::ReserveRecords(size_t count)
{
    if (!m_Records.Get())
        return;
    CPropertyEntries& records = Records();
    // Growth stays geometric when a container is filled in several goes.
    const size_t needed = records.size() + count;
    // With size and capacity 10 and a count of 3, needed is 13 and room for 20 is reserved.
    // Reserving exactly 13 would force a reallocation on each further small batch.
    if (needed > records.capacity())
        records.reserve(std::max(needed, 2 * records.capacity()));
}

// Notifies nobody, and returns false without unsharing the array when the id is not stored.
bool CPropertyContainer::RemoveProperty(int32_t id)
{
    CPropertyEntry* found = FindOwn(id);
    if (!found)
        return false;
    CPropertyEntries& records = Records();
    records.erase(records.begin() + (found - records.data()));
    return true;
}

// Merges records only, not parameters, and notifies nobody. Ids new to this container end up in
// reverse order: merging 4, 9 puts 9 before 4 at the front.
void CPropertyContainer::MergeFrom(const CPropertyContainer& other)
{
    const CRecords* theirs = other.m_Records.Get();
    if (&other == this || !theirs || theirs->empty())
        return;
    Records();
    // Reads the other's array even when it was this one's until the line above.
    for (const CPropertyEntry& entry : *theirs)
        InsertOrAssign(entry.id, entry.value, true);
}

void CPropertyContainer::AssignMerged(const CPropertyContainer& base, const CPropertyContainer& overrides)
{
    const CRecords* over = overrides.m_Records.Get();
    if (&base == this || &overrides == this || !over || over->empty()) {
        *this = base;  // shares the base's entries when it can
        MergeFrom(overrides);
        return;
    }
    const CRecords* under = base.m_Records.Get();
    // Values are lent rather than copied (an instance keeps its source's
    // until either changes them), except from an array whose values went out.
    const bool lendUnder = under && !base.m_Records.Escaped();
    // An escaped array may have callers writing through its objects, and a lent value would change
    // along with them; its values are therefore deep-copied.
    const bool lendOver = !overrides.m_Records.Escaped();
    const auto copyValue = [](CAttribute& target, const CAttribute& value, bool lend) {
        if (lend)
            target = value;
        else
            target.AssignUnshared(value);
    };
    // The merged array is sized exactly (it is kept as it is): the overrides
    // the base lacks are counted first, and the first 64 remembered.
    uint64_t onlyOver = 0;
    // Overrides from index 64 on have no bit in the mask, so the fill loop below searches the base
    // for them again.
    size_t onlyOverCount = 0;
    for (size_t i = 0; i < over->size(); ++i) {
        if (!base.FindStored((*over)[i].id)) {
            ++onlyOverCount;
            if (i < 64)
                onlyOver |= uint64_t{1} << i;
        }
    }
    CRecords records;
    records.reserve(onlyOverCount + (under ? under->size() : 0));
    // Ids only the overrides hold come first, the last of them foremost, where
    // merging one by one puts them; the base's ids keep their places.
    for (size_t i = over->size(); i-- > 0;) {
        // With base ids 1, 2 and overrides 3, 2, 4, the count is 2 and four places are reserved.
        // Walking backwards adds 4, then 3; the base loop adds 1, then 2 with the overriding
        // value, giving 4, 3, 1, 2.
        const CPropertyEntry& entry = (*over)[i];
        if (i < 64 ? (onlyOver >> i & 1) != 0 : !base.FindStored(entry.id))
            copyValue(records.emplace_back(entry.id, CAttribute()).value, entry.value, lendOver);
    }
    if (under) {
        for (const CPropertyEntry& entry : *under) {
            const CPropertyEntry* overriding = overrides.FindStored(entry.id);
            copyValue(records.emplace_back(entry.id, CAttribute()).value, overriding ? overriding->value : entry.value,
                      overriding ? lendOver : lendUnder);
        }
    }
    m_Records.Make(std::move(records));
    // Borrower and lender are both marked, because a change on either side must first settle the
    // values they have in common.
    if (lendOver || lendUnder) {
        m_Records.MarkLent();
        if (lendOver)
            overrides.m_Records.MarkLent();
        if (lendUnder)
            base.m_Records.MarkLent();
    }
    // Parameters come from the base alone; CMemento::AssignOverlaid lays those of the overrides on
    // top afterwards.
    m_DynamicParams.ShareOrCopy(base.m_DynamicParams, CopyParams);
}

// Fills output with the source's values for ids that both sides answer with different values; ids
// this container cannot answer are left out. Both sides are read through the virtual functions, so
// for mementos inherited values and class defaults are compared too. The records output had before
// are replaced.
void CPropertyContainer::CollectDifferences(const CPropertyContainer& source, CPropertyContainer& output) const
{
    std::vector<int32_t> ids;
    source.GetPropertyIds(ids);
    // Collected apart first: the output may be this container or the source.
    CRecords differences;
    for (int32_t id : ids) {
        const CAttribute* mine = nullptr;
        const CAttribute* theirs = nullptr;
        if (GetProperty(id, mine) && source.GetProperty(id, theirs) && mine && theirs && *mine != *theirs) {
            differences.push_back({id, *theirs});
            differences.back().value.Unshare();
        }
    }
    output.m_Records.Make(std::move(differences));
}

// Parameters are not compared: if the source has some, output receives the whole set. When the
// source is this container, output stays as it was.
void CPropertyContainer::CollectDifferencesAndParams(const CPropertyContainer& source, CPropertyContainer& output) const
{
    if (&source == this)
        return;
    CollectDifferences(source, output);
    if (source.HasDynamicParams())
        *output.OwnDynamicParams() = *source.m_DynamicParams.Get();
}

// ---------------------------------------------------------------------------
// Reading

void CPropertyContainer::GetStoredPropertyIds(std::vector<int32_t>& ids) const
{
    ids.clear();
    // The qualified call lists what is stored here, while the virtual call in ListPropertyIds lets
    // a subclass answer, as CMemento does with every id of its class.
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

// These getters return references, either into the stored attribute or to the fixed default. A
// reference to a stored value must not be kept across a write: inserting an id at the front shifts
// the entries under it.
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

CDynamicParamHolder* CPropertyContainer::OwnDynamicParams()
{
    if (CDynamicParamHolder* own = m_DynamicParams.Own(CopyParams))
        return own;
    return &m_DynamicParams.Make();
}

CDynamicParamHolder& CPropertyContainer::GetDynamicParams()
{
    CDynamicParamHolder* own = OwnDynamicParams();
    // The caller can go on changing the parameters through the reference, so the holder is marked
    // before it leaves; AddDynamicParam writes internally and needs no mark.
    m_DynamicParams.MarkEscaped();  // callers keep parameters and their values
    return *own;
}

void CPropertyContainer::AddDynamicParam(const CBVSParam& parameter)
{
    OwnDynamicParams()->Add(parameter);
}

const CDynamicParamHolder* CPropertyContainer::FindDynamicParams() const
{
    return m_DynamicParams.HandOut(CopyParams);
}

// Overwrites parameters that exist here under the same name and ignores the others. A source
// without parameters returns early, before a holder is made or unshared for nothing.
void CPropertyContainer::TakeParameterValues(const CPropertyContainer& source)
{
    const CDynamicParamHolder* theirs = source.m_DynamicParams.Get();
    if (!theirs || theirs->GetCount() == 0)
        return;
    CDynamicParamHolder& mine = *OwnDynamicParams();
    for (int32_t i = 0; i < theirs->GetCount(); ++i) {
        const CBVSParam& parameter = theirs->GetAt(i);
        if (CBVSParam* existing = mine.FindByName(parameter.GetName()))
            existing->Assign(parameter);
    }
}

bool CPropertyContainer::HasDynamicParams() const
{
    const CDynamicParamHolder* params = m_DynamicParams.Get();
    return params && params->GetCount() > 0;
}

// Copies the value out, so the result survives later writes to the source. A property found
// without a value returns true and leaves out unchanged, whereas the Query functions return false
// there.
bool GetPropertyAttribute(const CPropertyContainer& source, int32_t id, CAttribute& out)
{
    const CAttribute* value = nullptr;
    if (!source.GetProperty(id, value))
        return false;
    if (value)
        out = *value;
    return true;
}
