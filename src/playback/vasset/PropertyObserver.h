// Property observers: a virtual asset can follow the property changes of
// another asset (the subject), and is itself a subject others may follow.
//
// The subject's list is a CListenerList, whose walks repair themselves: an
// observer removed during NotifyAll is neither skipped past nor visited twice,
// one added is visited by the same walk. Neither side owns the other; each
// side leaves the other when it is destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/objects/ListenerList.h"

class CMemento;
class CPropertySubject;

class CPropertyObserver {
public:
    CPropertyObserver() = default;
    CPropertyObserver(const CPropertyObserver&) = delete;
    CPropertyObserver& operator=(const CPropertyObserver&) = delete;
    virtual ~CPropertyObserver();

    // Follows the subject from now on, listed there once; a subject followed
    // before is left first.
    virtual void Attach(CPropertySubject* subject);
    // The property changed in the memento of the subject.
    virtual void OnNotify(int32_t propertyId, CMemento* memento) = 0;
    virtual bool IsAttached() const { return m_Subject != nullptr; }

    // Leaves the subject's list and forgets the subject.
    void DetachFromSubject();
    CPropertySubject* GetSubject() const { return m_Subject; }

private:
    CPropertySubject* m_Subject = nullptr;
};

class CPropertySubject {
public:
    CPropertySubject() = default;
    CPropertySubject(const CPropertySubject&) = delete;
    CPropertySubject& operator=(const CPropertySubject&) = delete;
    // Every observer is detached first. Not virtual: nothing is deleted as a
    // subject, and the assets that are subjects by the thousand need no
    // table pointer for it.
    ~CPropertySubject();

    // Appends; a walk under way visits the new observer too.
    void Add(CPropertyObserver* observer);
    // Erases the first entry of the observer.
    void Remove(CPropertyObserver* observer)
    {
        if (m_Observers)
            m_Observers->Remove(observer);
    }
    // Calls the operation on every observer in order but skip.
    template <class Operation>
    void ForEach(Operation&& operation, const CPropertyObserver* skip = nullptr)
    {
        if (!m_Observers)
            return;
        for (CListenerIterator<CPropertyObserver> it(*m_Observers); !it.IsDone(); it.Next()) {
            if (it.Current() != skip)
                operation(*it.Current());
        }
    }
    void NotifyAll(int32_t propertyId, CMemento* memento);
    // Each observer leaves the list and forgets this subject.
    void DetachAll();

    int32_t GetObserverCount() const { return m_Observers ? m_Observers->GetCount() : 0; }
    bool HasObserver(const CPropertyObserver* observer) const { return m_Observers && m_Observers->Contains(observer); }

private:
    // Made for the first observer: most subjects never have one. Once made,
    // it stays until the subject goes, so walks under way keep their list.
    std::unique_ptr<CListenerList<CPropertyObserver>> m_Observers;
};
