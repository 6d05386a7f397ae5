// Providers of a tracked record bound to one member operation of the owner,
// so an owner needs no provider class of its own:
//   m_TrackedObject.SetInfoProvider(new CMemberCallback<CModel>(this, &CModel::ReportMemory));
//   m_TrackedObject.SetNameProvider(new CNameCallback<CModel>(this, &CModel::WriteHtmlReport));
#pragma once

#include "foundation/objects/TrackedObject.h"
#include "foundation/text/CString.h"

// A failing member report must not break the memory report of everything
// else: an exception from the owner becomes false.
template <class Owner>
class CMemberCallback final : public ITrackedInfoProvider {
public:
    using Operation = void (Owner::*)(CTrackedObject&);
    CMemberCallback(Owner* owner, Operation operation) : m_Owner(owner), m_Operation(operation) {}

    // True, calling nothing, without an owner or an operation.
    bool ReportMembers(CTrackedObject& record) override
    {
        if (!m_Owner || !m_Operation)
            return true;
        try {
            (m_Owner->*m_Operation)(record);
            return true;
        } catch (...) {
            return false;
        }
    }

private:
    Owner* m_Owner;
    Operation m_Operation;
};

template <class Owner>
class CNameCallback final : public ITrackedNameProvider {
public:
    using Operation = void (Owner::*)(CString&);
    CNameCallback(Owner* owner, Operation operation) : m_Owner(owner), m_Operation(operation) {}

    void WriteName(CString& name) override
    {
        if (m_Owner && m_Operation)
            (m_Owner->*m_Operation)(name);
    }

private:
    Owner* m_Owner;
    Operation m_Operation;
};
