// The common base of the interface wrappers through which interpreters and
// other outside code reach one component: name, assignment, cloning,
// children, presentation and destruction. A wrapper never owns its
// component, except that Destroy deletes both.
#pragma once

#include <cstdint>

class CAsset;
class IActivationHost;

class CPropertyAccessorBase {
public:
    explicit CPropertyAccessorBase(CAsset* component) : m_Component(component) {}
    CPropertyAccessorBase(const CPropertyAccessorBase&) = delete;
    CPropertyAccessorBase& operator=(const CPropertyAccessorBase&) = delete;
    // Leaves the component alone.
    virtual ~CPropertyAccessorBase() { m_Component = nullptr; }

    // The component's name text, owned by the component; empty without one.
    virtual const char16_t* GetName();
    // The text up to its terminator; nothing without a component or a text.
    virtual void SetName(const char16_t* name);
    // The component takes over the other wrapper's component's state;
    // nothing when either wrapper has no component.
    virtual void Assign(CPropertyAccessorBase* other);
    // A new wrapper of the copy's kind around a copy of the component; null
    // without a component or for a kind that has no wrapper.
    virtual CPropertyAccessorBase* Clone(bool deep);
    // 0; the component's own failures raise. Both wrappers must have their
    // components (else the generic failure).
    virtual int32_t AddChild(CPropertyAccessorBase* child);
    virtual int32_t RemoveChild(CPropertyAccessorBase* child);
    // The presentation host the component was initialised for, or null.
    virtual IActivationHost* GetPresentation();
    // Deletes the component, then this wrapper.
    virtual void Destroy();

    CAsset* GetComponent() const { return m_Component; }

protected:
    // The wrapper lets go of its component (a wrapper whose component was
    // handed over holds none).
    void DropComponent() { m_Component = nullptr; }

private:
    CAsset* m_Component;
};

// The wrapper of the component's kind (by its type code), or null for a kind
// without one, a node kind whose component is no node, or a null component.
// The caller owns the wrapper.
CPropertyAccessorBase* CreateInterfaceForComponent(CAsset* component);
