// The one place where components come into being: by type code, made and
// initialised for a presentation's host. CAsset::Clone makes its copies here.
//
// Each component kind adds its create operation and its row in
// CreateComponent as it arrives. Tests stand in a factory of their own with
// CScopedComponentFactory.
#pragma once

#include <cstdint>
#include <new>

#include "components/ComponentErrors.h"

class CAsset;
class CBezierAnimator;
class CBezierKey;
class IActivationHost;

class CComponentFactory {
public:
    // The factory in use: the built-in one unless a test has put its own in.
    static CComponentFactory& Instance();

    CComponentFactory() = default;
    CComponentFactory(const CComponentFactory&) = delete;
    CComponentFactory& operator=(const CComponentFactory&) = delete;
    virtual ~CComponentFactory() = default;

    // A new component of the exact type code, initialised with the host,
    // through out (null when memory ran out); 0 on success. A type code
    // without a class, or a null out, raises 0x800455F0.
    virtual int32_t CreateComponent(IActivationHost* host, int32_t typeCode, CAsset** out);
    // An empty animator or a new key (time 0, value 0, eases 100) through out,
    // owned by the caller; neither is a component, so the host is not used.
    // A null out raises 0x800455F0.
    virtual int32_t CreateBezierAnimator(IActivationHost* host, CBezierAnimator** out);
    virtual int32_t CreateBezierKey(IActivationHost* host, CBezierKey** out);
    // A procedural model by subtype (1 plane, 2 sphere, 3 cone, 4 cylinder,
    // 5 box), initialised with the host and generated from (a, b, c) for the
    // plane, (a, b, 0) for the others. Another subtype, or a null out, raises
    // 0x800455F0. A generator's failure deletes the model, leaves out null
    // and is returned.
    virtual int32_t CreatePrimitive(IActivationHost* host, CAsset** out, int32_t subtype, int32_t a, int32_t b,
                                    int32_t c);

protected:
    // A primitive made, initialised and generated (ComponentFactory.cpp).
    template <class Primitive>
    static int32_t CreateGenerated(IActivationHost* host, CAsset** out, int32_t a, int32_t b, int32_t c);

    // The kind's create operation: constructs, initialises with the host and
    // stores through out. A kind whose initialisation fails is deleted again.
    template <class Kind>
    static int32_t CreateInitialized(IActivationHost* host, CAsset** out)
    {
        *out = nullptr;
        Kind* component = new (std::nothrow) Kind();
        if (!component)
            return 0;
        try {
            component->Initialize(host);
        } catch (...) {
            delete component;
            throw;
        }
        *out = component;
        return 0;
    }

private:
    friend class CScopedComponentFactory;
    static CComponentFactory* Replace(CComponentFactory* factory);
};

// Puts a factory in place for its lifetime (tests); the previous one returns after.
class CScopedComponentFactory {
public:
    explicit CScopedComponentFactory(CComponentFactory& factory) : m_Previous(CComponentFactory::Replace(&factory)) {}
    ~CScopedComponentFactory() { CComponentFactory::Replace(m_Previous); }
    CScopedComponentFactory(const CScopedComponentFactory&) = delete;
    CScopedComponentFactory& operator=(const CScopedComponentFactory&) = delete;

private:
    CComponentFactory* m_Previous;
};
