// The tracked-object registry behind the memory report.
//
// Every component, shared buffer, script object, presentation and DOM manager
// embeds one CTrackedObject: a process-wide unique id, a type name, the
// owner's size, a display name, a parent, children and the owner's larger
// members with their sizes. The records form trees that follow ownership, so
// the memory report can tell how much each part of a presentation holds.
// Outside code reaches a record only through ITrackedObject, which the owner
// implements by forwarding to its record (CTrackedObjectBase does that).
//
// A tree of records is built, changed and walked by one thread at a time.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/objects/ListenerList.h"
#include "foundation/text/CString.h"
#include "foundation/values/AutoPtr.h"

class CTrackedObject;
class ITrackedObjectListener;

struct CTrackedMember {
    const char* name;  // static text, not owned
    int32_t byteCount;
};

class ITrackedObject {
public:
    using ChildIterator = std::vector<ITrackedObject*>::const_iterator;
    using MemberIterator = std::vector<CTrackedMember>::const_iterator;

    virtual const char* GetTypeName() = 0;
    // The display name in its 8-bit form, valid until the next call.
    virtual const char* GetName() = 0;
    virtual int32_t GetId() = 0;
    // The descendant with that id (depth first, children in order), or null.
    virtual ITrackedObject* FindById(int32_t id) = 0;
    virtual void AddChild(ITrackedObject* child) = 0;
    virtual void RemoveChild(ITrackedObject* child) = 0;
    virtual void AddListener(ITrackedObjectListener* listener) = 0;
    virtual void RemoveListener(ITrackedObjectListener* listener) = 0;
    // The owner's size as given at construction.
    virtual int32_t GetSize() = 0;
    // Size plus the members the owner reports now.
    virtual int32_t GetOwnSize() = 0;
    // Own size plus the total size of every child.
    virtual int32_t GetTotalSize() = 0;
    virtual ChildIterator ChildrenBegin() = 0;
    virtual ChildIterator ChildrenEnd() = 0;
    // The members of the last size request.
    virtual MemberIterator MembersBegin() = 0;
    virtual MemberIterator MembersEnd() = 0;
    virtual void SetParent(ITrackedObject* parent) = 0;

protected:
    // Nobody owns an object through this interface.
    ~ITrackedObject() = default;
};

// Told about children being added to and removed from a record.
class ITrackedObjectListener {
public:
    virtual ~ITrackedObjectListener() = default;
    virtual void OnChildAdded(ITrackedObject* child) = 0;
    virtual void OnChildRemoved(ITrackedObject* child) = 0;
};

// Reports the owner's larger members: calls AddMemberSize on the record once
// for each. False when the report failed part way.
class ITrackedInfoProvider {
public:
    virtual ~ITrackedInfoProvider() = default;
    virtual bool ReportMembers(CTrackedObject& record) = 0;
};

// Writes the owner's display name (an HTML fragment for the debug report)
// into the text it is given.
class ITrackedNameProvider {
public:
    virtual ~ITrackedNameProvider() = default;
    virtual void WriteName(CString& name) = 0;
};

class CTrackedObject {
public:
    // Takes the next id. The type name is a static text; self is the owner's
    // interface (may be null), through which parents and listeners see it.
    CTrackedObject(const char* typeName, int32_t size, ITrackedObject* self);
    ~CTrackedObject();
    CTrackedObject(const CTrackedObject&) = delete;
    CTrackedObject& operator=(const CTrackedObject&) = delete;

    // Leaves the tree: the parent drops this record (its listeners hear of
    // it), or without a parent this record's own listeners hear of it; the
    // children are left with no parent; the providers are deleted. An owner
    // whose providers or interface reach into its own members calls this in
    // its destructor, before those members are gone; the record's destructor
    // does it otherwise. Runs once.
    void Release();

    void AddMemberSize(const char* memberName, int32_t byteCount);
    // Takes ownership; the previous provider is deleted unless it is the same.
    void SetInfoProvider(ITrackedInfoProvider* provider);
    void SetNameProvider(ITrackedNameProvider* provider);

    // The sixteen operations of ITrackedObject.
    const char* GetTypeName() const { return m_TypeName; }
    const char* GetName();
    int32_t GetId() const { return m_Id; }
    ITrackedObject* FindById(int32_t id) const;
    void AddChild(ITrackedObject* child);
    void RemoveChild(ITrackedObject* child);
    void AddListener(ITrackedObjectListener* listener) { m_Listeners.Replace(listener); }
    void RemoveListener(ITrackedObjectListener* listener) { m_Listeners.Remove(listener); }
    int32_t GetSize() const { return m_Size; }
    int32_t GetOwnSize();
    int32_t GetTotalSize();
    ITrackedObject::ChildIterator ChildrenBegin() const { return m_Children.begin(); }
    ITrackedObject::ChildIterator ChildrenEnd() const { return m_Children.end(); }
    ITrackedObject::MemberIterator MembersBegin() const { return m_Members.begin(); }
    ITrackedObject::MemberIterator MembersEnd() const { return m_Members.end(); }
    void SetParent(ITrackedObject* parent) { m_Parent = parent; }

    ITrackedObject* GetParent() const { return m_Parent; }
    ITrackedObject* GetSelf() const { return m_Self; }
    int32_t GetChildCount() const { return static_cast<int32_t>(m_Children.size()); }
    int32_t GetMemberTotal() const { return m_MemberTotal; }

private:
    void RebuildMembers();
    bool IsChild(const ITrackedObject* child) const;

    int32_t m_Id;
    int32_t m_Size;
    const char* m_TypeName;
    CString m_Name;
    std::vector<ITrackedObject*> m_Children;
    // How many times each child is listed in m_Children.
    std::unordered_map<const ITrackedObject*, int32_t> m_Listed;
    CListenerList<ITrackedObjectListener> m_Listeners;
    ITrackedObject* m_Self;
    ITrackedObject* m_Parent = nullptr;
    AutoPtr<ITrackedInfoProvider> m_InfoProvider;
    AutoPtr<ITrackedNameProvider> m_NameProvider;
    std::vector<CTrackedMember> m_Members;
    int32_t m_MemberTotal = 0;
    bool m_Released = false;
};
