// The one place where components come into being: by type code, made and
// initialised for a presentation's host. CAsset::Clone makes its copies here.
//
// Every create operation answers 0 with the new object through out, or a
// failure code with out null: no success is ever reported without an object.
// Tests stand in a factory of their own with CScopedComponentFactory.
#pragma once

#include <cstdint>
#include <new>

#include "components/asset/ComponentErrors.h"

class CAsset;
class CBezierAnimator;
class CBezierKey;
class CPropertyAccessorBase;
class IActivationHost;

class CComponentFactory {
public:
    // The failure code as the create operations answer it.
    static constexpr int32_t kErrorComponentInt = static_cast<int32_t>(kErrorComponent);

    // The factory in use: the built-in one unless a test has put its own in.
    static CComponentFactory& Instance();

    CComponentFactory() = default;
    CComponentFactory(const CComponentFactory&) = delete;
    CComponentFactory& operator=(const CComponentFactory&) = delete;
    virtual ~CComponentFactory() = default;

    // A new component of the exact type code, initialised with the host,
    // through out; 0 on success, 0x800455F0 with out null when memory ran
    // out. A type code without a class, or a null out, raises 0x800455F0; a
    // component whose initialisation raises is deleted first.
    virtual int32_t CreateComponent(IActivationHost* host, int32_t typeCode, CAsset** out);
    // A component of the type code filled from the source by the host's
    // interpreter coordinator; an empty or null source only creates it. A
    // null out raises 0x800455F0. A failed creation or read (no coordinator
    // included) deletes the component and answers 0x800455F0 with out null;
    // only an XML reader failure passes through.
    virtual int32_t CreateViaInterpreter(IActivationHost* host, int32_t typeCode, const char16_t* source, CAsset** out);

    // One per kind, as CreateComponent.
    virtual int32_t CreateCamera(IActivationHost* host, CAsset** out);
    virtual int32_t CreateGroup(IActivationHost* host, CAsset** out);
    virtual int32_t CreateImage(IActivationHost* host, CAsset** out);
    virtual int32_t CreateLayer(IActivationHost* host, CAsset** out);
    virtual int32_t CreateLight(IActivationHost* host, CAsset** out);
    virtual int32_t CreateMaterial(IActivationHost* host, CAsset** out);
    virtual int32_t CreateModel(IActivationHost* host, CAsset** out);
    virtual int32_t CreateScene(IActivationHost* host, CAsset** out);
    virtual int32_t CreateBehavior(IActivationHost* host, CAsset** out);
    virtual int32_t CreateSound(IActivationHost* host, CAsset** out);
    virtual int32_t CreateMusic(IActivationHost* host, CAsset** out);
    virtual int32_t CreateAnimationTrack(IActivationHost* host, CAsset** out);
    virtual int32_t CreateVideo(IActivationHost* host, CAsset** out);
    virtual int32_t CreateText(IActivationHost* host, CAsset** out);
    // An empty animator or a new key (time 0, value 0, eases 100) through out,
    // owned by the caller; neither is a component, so the host is not used.
    // A null out raises 0x800455F0; out of memory answers 0x800455F0.
    virtual int32_t CreateBezierAnimator(IActivationHost* host, CBezierAnimator** out);
    virtual int32_t CreateBezierKey(IActivationHost* host, CBezierKey** out);
    // A procedural model by subtype (1 plane, 2 sphere, 3 cone, 4 cylinder,
    // 5 box), initialised with the host and generated from (a, b, c) for the
    // plane, (a, b, 0) for the others. Another subtype, or a null out, raises
    // 0x800455F0. A generator's failure deletes the model, leaves out null
    // and is returned.
    virtual int32_t CreatePrimitive(IActivationHost* host, CAsset** out, int32_t subtype, int32_t a, int32_t b,
                                    int32_t c);
    // The interface wrapper of the component's kind through out, owned by
    // the caller; a kind without one leaves out as it was. A null component
    // or out raises 0x800455F0. Answers 0.
    virtual int32_t CreateInterface(CAsset* component, CPropertyAccessorBase** out);

protected:
    // A primitive made, initialised and generated (ComponentFactory.cpp).
    template <class Primitive>
    static int32_t CreateGenerated(IActivationHost* host, CAsset** out, int32_t a, int32_t b, int32_t c);

    // The kind's create operation: constructs, initialises with the host and
    // stores through out. A kind whose initialisation fails is deleted again.
    template <class Kind>
    static int32_t CreateInitialized(IActivationHost* host, CAsset** out)
    {
        ZV_CHECK(out, kErrorComponent, "component made without a place to put it");
        *out = nullptr;
        Kind* component = new (std::nothrow) Kind();
        if (!component)
            return kErrorComponentInt;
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
