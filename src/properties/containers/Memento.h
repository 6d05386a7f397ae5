// The property container of one component: its type code, its stored
// properties and parameters, and child mementos from which it inherits what it
// does not store. It answers every property of its component class: stored,
// inherited, or the class default as the last resort. Held through
// ZVCountedPtr, so one memento can back several holders (a component, its
// clones, virtual assets and their slide states). No lock.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/memory/SmallObjectPool.h"
#include "foundation/values/AutoPtr.h"
#include "foundation/values/GUID.h"
#include "foundation/values/ZVCountedPtr.h"
#include "properties/containers/PropertyContainer.h"

class CMemento;
using CMementoPtr = ZVCountedPtr<CMemento>;

// Made and dropped by the thousand as presentations open and close: its
// objects live in pool cells and count their own handles.
class CMemento : public CPropertyContainer, public CHolderCount, public CPooledAllocation<CMemento> {
public:
    explicit CMemento(int32_t typeCode);
    // Records, parameters and type code; the copy has no children and no listeners.
    CMemento(const CMemento& other);
    CMemento& operator=(const CMemento&) = delete;
    ~CMemento() override;

    static CMementoPtr Create(int32_t typeCode);
    // A fresh memento of the source's class with deep copies of its records and
    // parameters; no children, no listeners.
    static CMementoPtr Clone(const CMemento& source);
    CMementoPtr CloneMemento() const { return Clone(*this); }

    int32_t GetTypeCode() const { return m_TypeCode; }
    // Takes the other's type code, records (unshared) and parameters in place
    // of its own, so every holder of this memento sees them; children and
    // listeners stay, and nothing is notified. Nothing for itself.
    void Assign(const CMemento& other);

    // The container's bytes plus one handle per child and one more.
    int32_t GetMemoryUsage() const override;
    // Appends every identifier of the class, stored or not.
    void GetPropertyIds(std::vector<int32_t>& ids) const override;
    // Stored here, else in the children, else the class default. A default of
    // a shared kind is first stored here (listeners hear of it), so writes
    // through the handed-out value never reach the class default.
    bool GetProperty(int32_t id, const CAttribute*& value) const override;
    // Writes where the value is held: into the child that stores it (through
    // its SetPropertyAndNotify, and then true), else here.
    bool SetProperty(int32_t id, const CAttribute& value) override;
    // True for every identifier of the class.
    bool HasProperty(int32_t id) const override;

    // Appends a child; an empty handle, a child already held and a child that
    // would make this memento reach itself are ignored.
    void AddChild(const CMementoPtr& child);
    int32_t GetChildCount() const { return m_Children ? static_cast<int32_t>(m_Children->size()) : 0; }
    const CMementoPtr& GetChild(int32_t index) const;

    // The memento that stores the property: this one, else the first child
    // that stores it, else the same search from the last child on. Null when
    // none does; value then stays untouched.
    const CMemento* FindHolder(int32_t id, const CAttribute** value = nullptr) const;
    // Not stored here, and there are children to inherit from.
    bool IsInherited(int32_t id) const;
    // Stores the inherited value here (no notification).
    void LocalizeProperty(int32_t id);
    // With children, drops the own record so the value is inherited again;
    // without children the record stays.
    void ResetProperty(int32_t id);
    // Stores an unshared copy of every class property's current value here;
    // nothing is notified. A property without any value is skipped.
    void Flatten();
    // The source's stored records (unshared), then its parameters over those
    // of the same name here; parameters with new names are not added.
    void CopyPropertiesFrom(const CPropertyContainer& source);
    // Assign(base), then CopyPropertiesFrom(overrides), copying each value once.
    void AssignOverlaid(const CMemento& base, const CPropertyContainer& overrides);

    // The identifier of a property name of the class (case of a to z ignored).
    bool FindPropertyId(const CString& name, int32_t& id) const;
    // Property 5; the all-zero GUID when absent.
    CGUID GetId() const;
    void SetId(const CGUID& id);

protected:
    // Stored here unless a child holds the property (then as SetProperty).
    bool TakeProperty(int32_t id, CAttribute&& value) override;
    // Without children every write stays here.
    bool KeepsItsWrites() const override { return !m_Children || m_Children->empty(); }

private:
    bool StoresHere(int32_t id, const CAttribute** value) const;
    // Whether target is this memento or stands anywhere below it.
    bool Reaches(const CMemento* target) const;

    int32_t m_TypeCode;
    // The children in order. A slide state's memento has one, its node's
    // defaults: the first is held in place, in one pool cell, and only a
    // second makes a list.
    class CChildren : public CPooledAllocation<CChildren> {
    public:
        class const_iterator {
        public:
            const_iterator(const CChildren& children, size_t index) : m_Children(&children), m_Index(index) {}
            const CMementoPtr& operator*() const { return (*m_Children)[m_Index]; }
            const_iterator& operator++()
            {
                ++m_Index;
                return *this;
            }
            bool operator!=(const const_iterator& other) const { return m_Index != other.m_Index; }

        private:
            const CChildren* m_Children;
            size_t m_Index;
        };

        size_t size() const { return m_First.Get() ? 1 + (m_Rest ? m_Rest->size() : 0) : 0; }
        bool empty() const { return !m_First.Get(); }
        const CMementoPtr& operator[](size_t index) const { return index == 0 ? m_First : (*m_Rest)[index - 1]; }
        const CMementoPtr& back() const { return (*this)[size() - 1]; }
        const_iterator begin() const { return const_iterator(*this, 0); }
        const_iterator end() const { return const_iterator(*this, size()); }
        void push_back(const CMementoPtr& child);

    private:
        struct CRest : std::vector<CMementoPtr, CPoolAllocator<CMementoPtr>>, CPooledAllocation<CRest> {};
        CMementoPtr m_First;
        AutoPtr<CRest> m_Rest;
    };
    AutoPtr<CChildren> m_Children;
};
