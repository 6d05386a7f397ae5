// The binding of an animation track to one float channel of its parent: a
// property of the parent's memento (a whole float or long, or one channel of
// a vector, rotation or colour), or a behaviour parameter held there.
//
// An accessor keeps the memento by its shared handle, so it stays safe when
// it outlives the component it was made for. Its kind is fixed when it is
// made; a property accessor keeps the property id, a parameter accessor the
// parameter's name, looked up again on every call.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/text/CString.h"
#include "properties/containers/Memento.h"

class CBVSParam;

class CTrackAccessor {
public:
    CTrackAccessor() = default;
    CTrackAccessor(const CTrackAccessor&) = delete;
    CTrackAccessor& operator=(const CTrackAccessor&) = delete;
    virtual ~CTrackAccessor() = default;

    virtual void Set(float value) = 0;
    virtual float Get() = 0;
};

// What a property text names in the memento's class or parameters, by the
// type of its current value; null when it names nothing that can be animated.
// The text is a name, or a name, a point and a channel ("Position.x");
// property names ignore the case of a to z, parameter names do not.
std::unique_ptr<CTrackAccessor> CreateTrackAccessor(const CMementoPtr& memento, const CString& propertyText);

// ---- Property accessors

class CPropertyTrackAccessor : public CTrackAccessor {
protected:
    CPropertyTrackAccessor(const CMementoPtr& memento, int32_t id) : m_Memento(memento), m_PropertyId(id) {}

    CMementoPtr m_Memento;
    int32_t m_PropertyId;
};

// Stores and notifies; reads 0 when the property is absent.
class CFloatPropertyAccessor final : public CPropertyTrackAccessor {
public:
    CFloatPropertyAccessor(const CMementoPtr& memento, int32_t id) : CPropertyTrackAccessor(memento, id) {}
    void Set(float value) override;
    float Get() override;
};

// Stores the value rounded half up (2.5 gives 3, -1.7 gives -1).
class CLongPropertyAccessor final : public CPropertyTrackAccessor {
public:
    CLongPropertyAccessor(const CMementoPtr& memento, int32_t id) : CPropertyTrackAccessor(memento, id) {}
    void Set(float value) override;
    float Get() override;
};

// The channel functions of one composite value type, picked by the first
// letter of the channel text; a letter the type lacks picks none.
template <class Value>
struct CTrackChannel {
    void (*set)(Value& value, float channel) = nullptr;
    float (*get)(const Value& value) = nullptr;
};

// One channel of a shared vector, rotation or colour property, written into
// the stored value in place, then the property's listeners are told. Without
// a channel, or when the property no longer holds a value of the type, it
// sets nothing and reads 0.
template <class Value>
class CCompositePropertyAccessor : public CPropertyTrackAccessor {
public:
    CCompositePropertyAccessor(const CMementoPtr& memento, int32_t id, char16_t channel);
    void Set(float value) override;
    float Get() override;

private:
    CTrackChannel<Value> m_Channel;
};

// Rotation channels are degrees; colour channels integers 0..255 (a value is
// truncated toward zero, then limited).
class CVector2PropertyAccessor final : public CCompositePropertyAccessor<CVector2> {
public:
    using CCompositePropertyAccessor::CCompositePropertyAccessor;
};
class CVector3PropertyAccessor final : public CCompositePropertyAccessor<CVector3> {
public:
    using CCompositePropertyAccessor::CCompositePropertyAccessor;
};
class CRotationPropertyAccessor final : public CCompositePropertyAccessor<CRotation> {
public:
    using CCompositePropertyAccessor::CCompositePropertyAccessor;
};
class CColorPropertyAccessor final : public CCompositePropertyAccessor<CColor> {
public:
    using CCompositePropertyAccessor::CCompositePropertyAccessor;
};

// ---- Behaviour parameter accessors (no notification)

class CParamAccessor : public CTrackAccessor {
protected:
    CParamAccessor(const CMementoPtr& memento, const CString& name) : m_Memento(memento), m_Name(name) {}
    // The parameter of that name now, or null.
    CBVSParam* FindParameter() const;

    CMementoPtr m_Memento;
    CString m_Name;
};

// A float parameter takes the value, a long one the value truncated toward
// zero (2.5 gives 2). Reading a parameter that has gone raises 0x80004005.
class CScalarParamAccessor final : public CParamAccessor {
public:
    CScalarParamAccessor(const CMementoPtr& memento, const CString& name) : CParamAccessor(memento, name) {}
    void Set(float value) override;
    float Get() override;
};

// One channel of a shared parameter value, in place. A parameter that has
// gone reads 0; one whose value has another type sets nothing and raises
// 0x80004005 when read.
template <class Value>
class CCompositeParamAccessor : public CParamAccessor {
public:
    CCompositeParamAccessor(const CMementoPtr& memento, const CString& name, char16_t channel);
    void Set(float value) override;
    float Get() override;

private:
    CTrackChannel<Value> m_Channel;
};

class CVector2ParamAccessor final : public CCompositeParamAccessor<CVector2> {
public:
    using CCompositeParamAccessor::CCompositeParamAccessor;
};
class CVector3ParamAccessor final : public CCompositeParamAccessor<CVector3> {
public:
    using CCompositeParamAccessor::CCompositeParamAccessor;
};
class CRotationParamAccessor final : public CCompositeParamAccessor<CRotation> {
public:
    using CCompositeParamAccessor::CCompositeParamAccessor;
};
class CColorParamAccessor final : public CCompositeParamAccessor<CColor> {
public:
    using CCompositeParamAccessor::CCompositeParamAccessor;
};
