// The base of every component: its type code, its property memento (name and
// every other property), the presentation host it was initialised for, its
// base URL and its attached flag. Copying, assigning, cloning and the child
// lists belong to each kind of component.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "properties/containers/Memento.h"

class IActivationHost;

class CAsset {
public:
    CAsset(const CString& name, int32_t typeCode);
    // The same kind and host, with a memento of its own holding copies of the values.
    CAsset(const CAsset& other);
    CAsset& operator=(const CAsset&) = delete;
    virtual ~CAsset() = default;

    int32_t GetTypeCode() const { return m_TypeCode; }
    // Property 36; the text stays owned by the component.
    const CString& GetName() const;
    void SetName(const CString& name);
    CMemento& GetMemento() const { return *m_Memento; }
    // From now on reads and writes go to the given memento (shared with its
    // other holders); an empty handle is ignored.
    void ShareMemento(const CMementoPtr& memento);

    // Binds the component to the presentation host it is made for.
    virtual void Initialize(IActivationHost* host) { m_Host = host; }
    // The host the component was initialised for, or null.
    IActivationHost* GetPresentation() const { return m_Host; }

    // Takes over the state of the other component.
    virtual void Assign(const CAsset& other) = 0;
    // A new component that copies this one (deep: with copies of its children).
    virtual CAsset* Clone(bool deep) = 0;
    // Attach or detach a child; the result is the kind's own, and a child
    // that cannot be attached raises the kind's attach failure.
    virtual int32_t AddChild(CAsset* child) = 0;
    virtual int32_t RemoveChild(CAsset* child) = 0;

    // Stop and resume the component's own time-based activity; a component
    // without any has nothing to do.
    virtual void Freeze() {}
    virtual void Thaw() {}

    // The base against which the component resolves its media source.
    virtual void SetBaseURL(const CString& url) { m_BaseURL = url; }
    const CString& GetBaseURL() const { return m_BaseURL; }

    // Whether the component is part of a live scene; a change is announced
    // to the component's own hook.
    void SetAttached(bool attached);
    bool IsAttached() const { return m_Attached; }

protected:
    virtual void OnAttachedChanged(bool /*attached*/) {}

private:
    int32_t m_TypeCode;
    CMementoPtr m_Memento;
    IActivationHost* m_Host = nullptr;
    CString m_BaseURL;
    bool m_Attached = false;
};
