// Typed property storage: (identifier, attribute) entries, newest identifiers
// first, with a change signal that carries the identifier, a lazily made
// holder of behaviour parameters, and typed getters that hand out a fixed
// default for an absent property. No lock: the owner serialises access.
//
// Copies share one entry array until either side changes it, and then behave
// as deep copies: a container takes its own array (stored shared values and
// strings unshared) before any write, and before it hands out a stored shared
// value, through which a caller could write. An array some of whose shared
// values went out is never shared again: a copy of it is deep at once. Merged
// values (AssignMerged) share value objects with the arrays they came from on
// the same terms: each side makes them its own before a write or hand-out. A
// reference into the entries stays valid only until the container's next
// write or hand-out of a shared value (either may move it to its own array).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <sigc++/signal.h>

#include "foundation/errors/ClassInfo.h"
#include "foundation/memory/SmallObjectPool.h"
#include "properties/attributes/Attribute.h"
#include "properties/containers/CopyOnWrite.h"

class CAttributeList;
class CBVSParam;
class CDynamicParamHolder;

struct CPropertyEntry {
    CPropertyEntry(int32_t entryId, const CAttribute& entryValue) : value(entryValue), id(entryId) {}
    CPropertyEntry(int32_t entryId, CAttribute&& entryValue) : value(std::move(entryValue)), id(entryId) {}
    CPropertyEntry(const CPropertyEntry&) = default;
    CPropertyEntry(CPropertyEntry&&) noexcept = default;
    CPropertyEntry& operator=(const CPropertyEntry&) = default;
    // Entries shift inside the array on every insert and erase: moving one
    // hands its payload over, where an attribute's own assignment would copy it.
    CPropertyEntry& operator=(CPropertyEntry&& other) noexcept
    {
        id = other.id;
        value.Swap(other.value);
        return *this;
    }

    // The id sits in the attribute's spare tail: an entry is two words, not three.
    [[no_unique_address]] CAttribute value;
    int32_t id;
};
static_assert(sizeof(CPropertyEntry) == sizeof(CAttribute), "the id fills the attribute's tail");

// Entry arrays live in pool cells: most containers hold a few dozen entries
// or fewer, and a presentation holds several containers per component.
using CPropertyEntries = std::vector<CPropertyEntry, CPoolAllocator<CPropertyEntry>>;

class CPropertyContainer {
public:
    using ChangeSignal = sigc::signal<void(int)>;

    CPropertyContainer();
    // As deep copies (stored shared values and strings unshared, parameters
    // copied), with the entry array shared until either side changes it;
    // connections are never copied.
    CPropertyContainer(const CPropertyContainer& other);
    CPropertyContainer& operator=(const CPropertyContainer& other);
    virtual ~CPropertyContainer();

    // Bytes held for entries and parameters; the object itself is not counted.
    virtual int32_t GetMemoryUsage() const;
    // Appends every identifier in storage order; the vector is not cleared.
    virtual void GetPropertyIds(std::vector<int32_t>& ids) const;
    // True and value pointing at the stored attribute; false (value untouched)
    // when absent. Derived containers answer defaults of their own here.
    virtual bool GetProperty(int32_t id, const CAttribute*& value) const;
    // Stores the value; false when it equals the stored one (nothing changes).
    // A same-kind shared value is written into the stored shared object, so
    // every holder of that object sees it and the caller's object is not adopted.
    virtual bool SetProperty(int32_t id, const CAttribute& value);
    virtual bool HasProperty(int32_t id) const;

    // SetProperty, then the change signal when something changed.
    bool SetPropertyAndNotify(int32_t id, const CAttribute& value);
    // The same for a value the caller gives up: a property not stored yet
    // keeps the value's own payload instead of an unshared copy of it.
    bool TakePropertyAndNotify(int32_t id, CAttribute&& value);
    // TakePropertyAndNotify for each entry in turn; in one go when the
    // container stores nothing yet, has no listeners and keeps its writes.
    void TakeProperties(CPropertyEntries&& entries);
    // Stores without unsharing (a shared value stays bound to the caller's
    // object) and always signals, changed or not.
    void Set(int32_t id, const CAttribute& value);
    bool SetString(int32_t id, const CString& value);
    bool SetFloat(int32_t id, float value);
    bool SetLong(int32_t id, int32_t value);
    bool SetBool(int32_t id, bool value);
    bool SetGuid(int32_t id, const CGUID& value);
    bool SetColorProperty(int32_t id, const CSharedColor& value);
    bool SetVector3Property(int32_t id, const CSharedVector3& value);
    bool SetRotationProperty(int32_t id, const CSharedRotation& value);

    // Assigns over the entry of id or puts a new one at the front; with
    // unshare the stored value stops sharing with the caller.
    void InsertOrAssign(int32_t id, const CAttribute& value, bool unshare);
    // Room for count more entries, so that a container filled in one go grows
    // once; a container without an entry array stays without one.
    void ReserveRecords(size_t count);
    // Erases the entry, keeping the others' order; emits nothing.
    bool RemoveProperty(int32_t id);
    // Every entry of other, unshared; ids new here land at the front. Emits nothing.
    void MergeFrom(const CPropertyContainer& other);
    // As assigning base and then merging overrides, each value copied once:
    // shared values and strings stay shared with base and overrides until one
    // of the three writes or hands them out (unless theirs went out already).
    void AssignMerged(const CPropertyContainer& base, const CPropertyContainer& overrides);
    // Into output (emptied first): the source's values of the ids that both
    // this container and the source answer with differing values.
    void CollectDifferences(const CPropertyContainer& source, CPropertyContainer& output) const;
    // The same, then the source's parameters (when it has any) replace the output's.
    void CollectDifferencesAndParams(const CPropertyContainer& source, CPropertyContainer& output) const;

    // True while both containers read one entry array and one parameter
    // holder, or have none of either (copies neither has changed since);
    // false when neither holds anything.
    bool SharesValuesWith(const CPropertyContainer& other) const;

    // Clears the vector, then the ids stored here (never a derived class's).
    void GetStoredPropertyIds(std::vector<int32_t>& ids) const;
    // Clears the vector, then fills it through GetPropertyIds.
    void ListPropertyIds(std::vector<int32_t>& ids) const;

    // Read-only references to the value, or to a fixed default of the kind when
    // the property is absent; a present value of another kind raises.
    const float& GetFloat(int32_t id) const;
    const int32_t& GetLong(int32_t id) const;
    const bool& GetBool(int32_t id) const;
    const int16_t& GetShort(int32_t id) const;
    const CColor& GetColor(int32_t id) const;
    const CRotation& GetRotation(int32_t id) const;
    const CVector2& GetVector2(int32_t id) const;
    const CVector3& GetVector3(int32_t id) const;
    const CGUID& GetGuid(int32_t id) const;
    const CString& GetString(int32_t id) const;
    const CSharedDataBuffer& GetDataBuffer(int32_t id) const;
    const CSharedRotation& GetSharedRotation(int32_t id) const;
    const CSharedVector2& GetSharedVector2(int32_t id) const;
    const CSharedVector3& GetSharedVector3(int32_t id) const;
    const CSharedColor& GetSharedColor(int32_t id) const;
    const ZVList& GetDataList(int32_t id) const;
    const CNamedGUID& GetEventSource(int32_t id) const;
    const CAttributeList& GetAttributeList(int32_t id) const;

    // True and out set when present; false and out untouched when absent.
    bool QueryBool(int32_t id, bool& out) const;
    bool QueryFloat(int32_t id, float& out) const;
    bool QueryLong(int32_t id, int32_t& out) const;
    bool QueryString(int32_t id, CString& out) const;

    // Made empty on first use. Callers may keep parameters: the holder is this
    // container's own from then on, never shared with a copy.
    CDynamicParamHolder& GetDynamicParams();
    // Adds a copy of the parameter, or assigns it over the one of its name,
    // handing nothing out: copies of this container may share the holder.
    void AddDynamicParam(const CBVSParam& parameter);
    // True only when the holder exists and holds a parameter; never makes it.
    bool HasDynamicParams() const;
    // The holder when it exists, else null; never makes it. Its parameters can
    // be changed through it, so it is this container's own from then on, as
    // with GetDynamicParams.
    const CDynamicParamHolder* FindDynamicParams() const;

    // Listeners connect slots taking the identifier; emission is synchronous.
    ChangeSignal& GetChangeSignal()
    {
        if (!m_ChangeSignal)
            m_ChangeSignal = std::make_unique<ChangeSignal>();
        return *m_ChangeSignal;
    }
    bool HasListeners() const { return m_ChangeSignal && !m_ChangeSignal->empty(); }
    // Tells the listeners, if any, that the property changed.
    void NotifyChanged(int32_t id)
    {
        if (m_ChangeSignal)
            m_ChangeSignal->emit(id);
    }

protected:
    // Makes the entry array when missing, so that InsertOrAssign stores.
    void EnsureRecords() { Records(); }
    // SetProperty for a value the caller gives up. A container that overrides
    // SetProperty overrides this too (sending the value through its SetProperty
    // when it does not simply store it).
    virtual bool TakeProperty(int32_t id, CAttribute&& value);
    // True when every write lands in this container's own entries as it is.
    virtual bool KeepsItsWrites() const { return true; }
    // Stored in this container's own entries; nothing is handed out.
    bool StoresProperty(int32_t id) const { return FindStored(id) != nullptr; }
    // The source's parameters over those of the same name here; parameters
    // with new names are not added.
    void TakeParameterValues(const CPropertyContainer& source);

private:
    using CRecords = CPropertyEntries;
    // The entries to change: made when missing, and this container's own
    // (a deep copy) when it shares them.
    CRecords& Records();
    // The entry at index, about to be handed out with a shared value a
    // caller may write through: detached first, and its array never shared again.
    const CPropertyEntry& HandOut(size_t index) const;
    const CPropertyEntry* FindStored(int32_t id) const;
    // The own entry of id (detaching when shared), or null when absent.
    CPropertyEntry* FindOwn(int32_t id);
    // The found value, or null when absent; raises when found without a value.
    const CAttribute* FindForGetter(int32_t id) const;
    // The parameters to change here without handing them out; made when missing.
    CDynamicParamHolder* OwnDynamicParams();
    // Shares the other's entries and parameters (deep copies of those whose
    // parts went out).
    void CopyFrom(const CPropertyContainer& other);

    // Shared by copies until one of them changes them or hands parts out: an
    // instance's first values, current values and first slide state start equal.
    // Reads that hand out parts change which block is held: mutable.
    mutable CCopyOnWrite<CRecords> m_Records;
    mutable CCopyOnWrite<CDynamicParamHolder> m_DynamicParams;
    // Made for the first listener: most containers never have one. After the
    // entries: released before them.
    std::unique_ptr<ChangeSignal> m_ChangeSignal;
    [[no_unique_address]] CInstanceCounter<g_ClassInfo_CPropertyContainer, CPropertyContainer> m_Instance;
};

// Assigns the property's value to out (a shared value is shared, not copied)
// and returns whether the source found it; works on any container kind.
bool GetPropertyAttribute(const CPropertyContainer& source, int32_t id, CAttribute& out);
