// The usual way for an owner to be tracked: derive from CTrackedObjectBase,
// which embeds the record and forwards the sixteen operations to it.
#pragma once

#include <cstdint>

#include "foundation/objects/TrackedObject.h"

// Lets a derived class act as an ITrackedObject without writing the interface itself: each
// override passes its call to the embedded CTrackedObject and returns that record's answer. A
// derived class may still override single operations, and calls through the interface then reach
// its version. The constructor also hands the record a pointer to the object that owns it.
class CTrackedObjectBase : public ITrackedObject {
public:
    const char* GetTypeName() override { return m_TrackedObject.GetTypeName(); }
    const char* GetName() override { return m_TrackedObject.GetName(); }
    int32_t GetId() override { return m_TrackedObject.GetId(); }
    ITrackedObject* FindById(int32_t id) override { return m_TrackedObject.FindById(id); }
    void AddChild(ITrackedObject* child) override { m_TrackedObject.AddChild(child); }
    void RemoveChild(ITrackedObject* child) override { m_TrackedObject.RemoveChild(child); }
    void AddListener(ITrackedObjectListener* listener) override { m_TrackedObject.AddListener(listener); }
    void RemoveListener(ITrackedObjectListener* listener) override { m_TrackedObject.RemoveListener(listener); }
    int32_t GetSize() override { return m_TrackedObject.GetSize(); }
    int32_t GetOwnSize() override { return m_TrackedObject.GetOwnSize(); }
    int32_t GetTotalSize() override { return m_TrackedObject.GetTotalSize(); }
    ChildIterator ChildrenBegin() override { return m_TrackedObject.ChildrenBegin(); }
    ChildIterator ChildrenEnd() override { return m_TrackedObject.ChildrenEnd(); }
    MemberIterator MembersBegin() override { return m_TrackedObject.MembersBegin(); }
    MemberIterator MembersEnd() override { return m_TrackedObject.MembersEnd(); }
    void SetParent(ITrackedObject* parent) override { m_TrackedObject.SetParent(parent); }

    // Calls made on this reference go straight to the record and bypass overrides in a derived
    // class.
    CTrackedObject& GetTrackedObject() { return m_TrackedObject; }

protected:
    // this is passed on before the derived part is constructed, so the record's constructor must
    // not rely on overrides in the derived class.
    CTrackedObjectBase(const char* typeName, int32_t size) : m_TrackedObject(typeName, size, this) {}
    ~CTrackedObjectBase() = default;

    CTrackedObject m_TrackedObject;
};
