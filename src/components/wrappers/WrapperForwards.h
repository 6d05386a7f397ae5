// Forwarding helpers shared by the property wrappers: scalar get/set pairs go
// straight through, colour pairs copy the value out and hand the component a
// shared colour of its own.
#pragma once

#include "foundation/errors/ZVException.h"
#include "foundation/math/Color.h"
#include "properties/attributes/Attribute.h"

// The typed component, or the generic failure for a wrapper without one.
template <class Component>
Component& RequireWrapped(Component* component)
{
    ZV_CHECK(component, kErrorGeneric, "wrapper without its component");
    return *component;
}

inline void CopyColorOut(const CSharedColor& stored, CColor& out)
{
    if (const CColor* color = stored.Get())
        out = *color;
}

inline CSharedColor NewSharedColor(const CColor& color)
{
    return CSharedColor(new CColor(color));
}

#define ZM_WRAP_SCALAR(Wrapper, Type, Name, Accessor) \
    Type Wrapper::Get##Name()                         \
    {                                                 \
        return Accessor().Get##Name();                \
    }                                                 \
    void Wrapper::Set##Name(Type value)               \
    {                                                 \
        Accessor().Set##Name(value);                  \
    }

#define ZM_WRAP_COLOR(Wrapper, Name, Accessor)       \
    void Wrapper::Get##Name(CColor& color)           \
    {                                                \
        CopyColorOut(Accessor().Get##Name(), color); \
    }                                                \
    void Wrapper::Set##Name(const CColor& color)     \
    {                                                \
        Accessor().Set##Name(NewSharedColor(color)); \
    }
