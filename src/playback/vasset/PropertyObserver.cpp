#include "playback/vasset/PropertyObserver.h"

CPropertyObserver::~CPropertyObserver()
{
    DetachFromSubject();
}

void CPropertyObserver::Attach(CPropertySubject* subject)
{
    // Listed with one subject at a time: a subject left behind would keep a
    // pointer to this observer after it is gone.
    if (m_Subject && m_Subject != subject)
        DetachFromSubject();
    m_Subject = subject;
    if (subject) {
        subject->Remove(this);
        subject->Add(this);
    }
}

void CPropertyObserver::DetachFromSubject()
{
    if (CPropertySubject* subject = m_Subject) {
        m_Subject = nullptr;
        subject->Remove(this);
    }
}

void CPropertySubject::Add(CPropertyObserver* observer)
{
    if (!observer)
        return;
    if (!m_Observers)
        m_Observers = std::make_unique<CListenerList<CPropertyObserver>>();
    m_Observers->Add(observer);
}

CPropertySubject::~CPropertySubject()
{
    DetachAll();
}

void CPropertySubject::NotifyAll(int32_t propertyId, CMemento* memento)
{
    ForEach([&](CPropertyObserver& observer) { observer.OnNotify(propertyId, memento); });
}

void CPropertySubject::DetachAll()
{
    ForEach([this](CPropertyObserver& observer) {
        if (observer.GetSubject() == this)
            observer.DetachFromSubject();
        else
            Remove(&observer);  // listed here without following this subject
    });
}
