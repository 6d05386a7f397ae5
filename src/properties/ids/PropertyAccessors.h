// A thin view over one property container with a typed getter and setter per
// property identifier (GetPropertyWidth, SetPropertyFogColor ...), generated
// from the property table. The view holds only the container pointer (not
// owned, may be null: every accessor then raises the generic failure).
#pragma once

#include <cstdint>

#include "properties/attributes/Attribute.h"
#include "properties/containers/PropertyContainer.h"
#include "properties/ids/PropertyTable.h"

// The value type of each property kind and how it is read and written.
template <int32_t Kind>
struct CPropertyKind;

template <>
struct CPropertyKind<ELONG> {
    using Value = int32_t;
    static Value Read(const CAttribute& a) { return a.GetLong(); }
    static void Write(CPropertyContainer& c, int32_t id, const Value& v) { c.SetLong(id, v); }
};
template <>
struct CPropertyKind<EFLOAT> {
    using Value = float;
    static Value Read(const CAttribute& a) { return a.GetFloat(); }
    static void Write(CPropertyContainer& c, int32_t id, const Value& v) { c.SetFloat(id, v); }
};
template <>
struct CPropertyKind<EBOOLEAN> {
    using Value = bool;
    static Value Read(const CAttribute& a) { return a.GetBool(); }
    static void Write(CPropertyContainer& c, int32_t id, const Value& v) { c.SetBool(id, v); }
};
template <>
struct CPropertyKind<ESTRING> {
    using Value = CString;
    static Value Read(const CAttribute& a)
    {
        CString text;
        a.GetStringInto(text);
        return text;
    }
    static void Write(CPropertyContainer& c, int32_t id, const Value& v) { c.SetString(id, v); }
};
template <>
struct CPropertyKind<EGUID> {
    using Value = CGUID;
    static Value Read(const CAttribute& a) { return a.GetGuid(); }
    static void Write(CPropertyContainer& c, int32_t id, const Value& v) { c.SetGuid(id, v); }
};
// The shared kinds hand out a handle on the stored value object itself: a
// change made through it changes the property in place, unannounced.
template <>
struct CPropertyKind<ESHAREDCOLOR> {
    using Value = CSharedColor;
    static Value Read(const CAttribute& a)
    {
        Value handle;
        a.GetSharedColorInto(handle);
        return handle;
    }
    static void Write(CPropertyContainer& c, int32_t id, const Value& v) { c.SetColorProperty(id, v); }
};
template <>
struct CPropertyKind<ESHAREDVECTOR3> {
    using Value = CSharedVector3;
    static Value Read(const CAttribute& a)
    {
        Value handle;
        a.GetSharedVector3Into(handle);
        return handle;
    }
    static void Write(CPropertyContainer& c, int32_t id, const Value& v) { c.SetVector3Property(id, v); }
};
template <>
struct CPropertyKind<ESHAREDROTATION> {
    using Value = CSharedRotation;
    static Value Read(const CAttribute& a)
    {
        Value handle;
        a.GetSharedRotationInto(handle);
        return handle;
    }
    static void Write(CPropertyContainer& c, int32_t id, const Value& v) { c.SetRotationProperty(id, v); }
};

class CPropertyAccessors {
public:
    explicit CPropertyAccessors(CPropertyContainer* container = nullptr) : m_Container(container) {}

    CPropertyContainer* GetContainer() const { return m_Container; }
    void SetContainer(CPropertyContainer* container) { m_Container = container; }

    // An absent property reads as the empty value of its kind (0, false, empty
    // text, the null GUID, a null handle); a stored value of another kind raises.
#define ZM_PROPERTY(id, name, accessor, kind, def, group)                     \
    CPropertyKind<kind>::Value GetProperty##accessor() const                  \
    {                                                                         \
        return Get<kind>(id);                                                 \
    }                                                                         \
    void SetProperty##accessor(const CPropertyKind<kind>::Value& value) const \
    {                                                                         \
        Set<kind>(id, value);                                                 \
    }
#include "properties/ids/PropertyTable.def"

    // The same by identifier, for code that picks the property at run time.
    template <int32_t Kind>
    typename CPropertyKind<Kind>::Value Get(int32_t id) const
    {
        if (!m_Container)
            ZV_THROW(kErrorGeneric);
        const CAttribute* value = nullptr;
        if (m_Container->GetProperty(id, value) && value)
            return CPropertyKind<Kind>::Read(*value);
        return typename CPropertyKind<Kind>::Value();
    }
    template <int32_t Kind>
    void Set(int32_t id, const typename CPropertyKind<Kind>::Value& value) const
    {
        if (!m_Container)
            ZV_THROW(kErrorGeneric);
        CPropertyKind<Kind>::Write(*m_Container, id, value);
    }

private:
    CPropertyContainer* m_Container;
};
