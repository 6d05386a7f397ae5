/*
 * Binds a property text such as "Position.x" to an object that reads and writes one float.
 * CreateTrackAccessor splits the text, looks for a memento property first and a behaviour
 * parameter second, and lets the type of the current value pick the accessor class. Vector,
 * rotation and colour accessors take a pair of channel functions from CCompositeTraits when they
 * are made. Their calls fetch the value again and check its type, because the memento can change
 * between two calls. A property write ends in the memento's notification, a parameter write does
 * not.
 */
#include "components/animation/TrackAccessor.h"

#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"

namespace {

// Per composite type: its shared attribute tag, the handle inside an
// attribute, and the channel of a letter.
template <class Value>
struct CCompositeTraits;

template <>
struct CCompositeTraits<CVector2> {
    // SharedValueIn compares this tag with the attribute's type before it calls Handle, so tag and
    // handle function must name the same composite type.
    static constexpr int32_t kType = ESHAREDVECTOR2;
    static CSharedVector2& Handle(CAttribute& value) { return value.RefSharedVector2(); }
    static CTrackChannel<CVector2> Channel(char16_t letter)
    {
        // Letters are matched exactly: "Position.X" finds the property, whose name ignores case,
        // but picks no channel.
        switch (letter) {
            case u'x':
                // Lambdas without captures convert to plain function pointers, so a channel
                // carries no state and can be copied freely.
                return {[](CVector2& v, float c) { v.x = c; }, [](const CVector2& v) { return v.x; }};
            case u'y':
                return {[](CVector2& v, float c) { v.y = c; }, [](const CVector2& v) { return v.y; }};
            default:
                // Both pointers stay null, which is what Set and Get of the accessors test for.
                // The zero letter of a text without a channel ends here too.
                return {};
        }
    }
};

template <>
struct CCompositeTraits<CVector3> {
    static constexpr int32_t kType = ESHAREDVECTOR3;
    static CSharedVector3& Handle(CAttribute& value) { return value.RefSharedVector3(); }
    static CTrackChannel<CVector3> Channel(char16_t letter)
    {
        switch (letter) {
            case u'x':
                return {[](CVector3& v, float c) { v.x = c; }, [](const CVector3& v) { return v.x; }};
            case u'y':
                return {[](CVector3& v, float c) { v.y = c; }, [](const CVector3& v) { return v.y; }};
            case u'z':
                return {[](CVector3& v, float c) { v.z = c; }, [](const CVector3& v) { return v.z; }};
            default:
                return {};
        }
    }
};

// Rotations store radians; tracks animate degrees.
template <>
struct CCompositeTraits<CRotation> {
    static constexpr int32_t kType = ESHAREDROTATION;
    static CSharedRotation& Handle(CAttribute& value) { return value.RefSharedRotation(); }
    static CTrackChannel<CRotation> Channel(char16_t letter)
    {
        switch (letter) {
            case u'x':
                // The degree setters and getters do the conversion, so a track value of 90 goes in
                // and comes back as degrees while the stored rotation keeps radians.
                return {[](CRotation& r, float c) { r.SetXDegrees(c); },
                        [](const CRotation& r) { return r.GetXDegrees(); }};
            case u'y':
                return {[](CRotation& r, float c) { r.SetYDegrees(c); },
                        [](const CRotation& r) { return r.GetYDegrees(); }};
            case u'z':
                return {[](CRotation& r, float c) { r.SetZDegrees(c); },
                        [](const CRotation& r) { return r.GetZDegrees(); }};
            default:
                return {};
        }
    }
};

// Colour channels are animated as integers 0..255.
template <>
struct CCompositeTraits<CColor> {
    static constexpr int32_t kType = ESHAREDCOLOR;
    static CSharedColor& Handle(CAttribute& value) { return value.RefSharedColor(); }
    static CTrackChannel<CColor> Channel(char16_t letter)
    {
        switch (letter) {
            case u'r':
                // The fraction is lost on the way in: 127.9 is stored as 127 and reads back as
                // 127.0.
                return {[](CColor& k, float c) { k.SetRedInt(FloatToInt(c)); },
                        [](const CColor& k) { return static_cast<float>(k.GetRedInt()); }};
            case u'g':
                return {[](CColor& k, float c) { k.SetGreenInt(FloatToInt(c)); },
                        [](const CColor& k) { return static_cast<float>(k.GetGreenInt()); }};
            case u'b':
                return {[](CColor& k, float c) { k.SetBlueInt(FloatToInt(c)); },
                        [](const CColor& k) { return static_cast<float>(k.GetBlueInt()); }};
            case u'a':
                return {[](CColor& k, float c) { k.SetAlphaInt(FloatToInt(c)); },
                        [](const CColor& k) { return static_cast<float>(k.GetAlphaInt()); }};
            default:
                return {};
        }
    }
};

// The value object inside an attribute of the composite's type, or null.
template <class Value>
Value* SharedValueIn(CAttribute& value)
{
    // The test has to come before Handle, which reads the attribute as this one type. Callers get
    // the same null for a wrong type and for an empty handle, and treat both as no value.
    if (value.GetType() != CCompositeTraits<Value>::kType)
        return nullptr;
    return CCompositeTraits<Value>::Handle(value).Get();
}

template <class Accessor, class... Args>
std::unique_ptr<CTrackAccessor> Make(Args&&... args)
{
    return std::make_unique<Accessor>(std::forward<Args>(args)...);
}

// The value is read here only for its type. The accessor keeps the id and reads the property anew
// on each call.
std::unique_ptr<CTrackAccessor> MakePropertyAccessor(const CMementoPtr& memento, int32_t id, char16_t channel)
{
    CAttribute current;
    // A property the class knows but that has no current value gives no accessor, since there is
    // no type to choose by.
    if (!GetPropertyAttribute(*memento, id, current))
        return nullptr;
    switch (current.GetType()) {
        // Whole numbers and floats have no channels, so the letter is dropped: "Width.x" on a
        // float property animates the whole float.
        case ELONG:
            return Make<CLongPropertyAccessor>(memento, id);
        case EFLOAT:
            return Make<CFloatPropertyAccessor>(memento, id);
        case ESHAREDVECTOR2:
            return Make<CVector2PropertyAccessor>(memento, id, channel);
        case ESHAREDVECTOR3:
            return Make<CVector3PropertyAccessor>(memento, id, channel);
        case ESHAREDCOLOR:
            return Make<CColorPropertyAccessor>(memento, id, channel);
        case ESHAREDROTATION:
            return Make<CRotationPropertyAccessor>(memento, id, channel);
        default:
            return nullptr;
    }
}

std::unique_ptr<CTrackAccessor> MakeParamAccessor(const CMementoPtr& memento, const CString& name, char16_t channel)
{
    // Asked first so that the holder returned by FindDynamicParams can be used below without a
    // null test.
    if (!memento->HasDynamicParams())
        return nullptr;
    CBVSParam* parameter = memento->FindDynamicParams()->FindByName(name);
    if (!parameter)
        return nullptr;
    switch (parameter->GetValue().GetType()) {
        // One class serves both types because it looks at the stored type on each write. A
        // parameter that changes from long to float keeps working with the same accessor.
        case ELONG:
        case EFLOAT:
            return Make<CScalarParamAccessor>(memento, name);
        case ESHAREDVECTOR2:
            return Make<CVector2ParamAccessor>(memento, name, channel);
        case ESHAREDVECTOR3:
            return Make<CVector3ParamAccessor>(memento, name, channel);
        case ESHAREDCOLOR:
            return Make<CColorParamAccessor>(memento, name, channel);
        case ESHAREDROTATION:
            return Make<CRotationParamAccessor>(memento, name, channel);
        default:
            return nullptr;
    }
}

}  // namespace

std::unique_ptr<CTrackAccessor> CreateTrackAccessor(const CMementoPtr& memento, const CString& propertyText)
{
    if (!memento)
        return nullptr;
    CString name = propertyText;
    CString channelText;
    // The last point splits the text: "a.b.x" gives the name "a.b" and the channel "x". Without a
    // point the result is negative and the whole text is the name.
    const int32_t point = propertyText.ReverseFindChar('.');
    if (point >= 0) {
        name = propertyText.Mid(0, point);
        channelText = propertyText.Mid(point + 1);
    }
    // Only the first letter counts, so "Position.xyz" means "Position.x". The empty test covers a
    // text without a point and one that ends in a point.
    const char16_t channel = channelText.IsEmpty() ? u'\0' : channelText.GetText()[0];
    int32_t id = 0;
    // A property hides a parameter of the same name: once the id is found the parameters are not
    // tried, even when the property's type cannot be animated.
    if (memento->FindPropertyId(name, id))
        return MakePropertyAccessor(memento, id, channel);
    return MakeParamAccessor(memento, name, channel);
}

// ---- Property accessors

void CFloatPropertyAccessor::Set(float value)
{
    m_Memento->SetFloat(m_PropertyId, value);
}

float CFloatPropertyAccessor::Get()
{
    CAttribute current;
    return GetPropertyAttribute(*m_Memento, m_PropertyId, current) ? current.GetFloat() : 0.0f;
}

void CLongPropertyAccessor::Set(float value)
{
    // Rounds, whereas CScalarParamAccessor truncates: 2.5 becomes 3 in a long property and 2 in a
    // long parameter.
    m_Memento->SetLong(m_PropertyId, FloatToIntRounded(value));
}

float CLongPropertyAccessor::Get()
{
    CAttribute current;
    // A float holds whole numbers exactly only up to 16777216; 16777217 reads back as 16777216.
    return GetPropertyAttribute(*m_Memento, m_PropertyId, current) ? static_cast<float>(current.GetLong()) : 0.0f;
}

// The letter is resolved once, here. Later calls only test and follow the function pointers.
template <class Value>
CCompositePropertyAccessor<Value>::CCompositePropertyAccessor(const CMementoPtr& memento, int32_t id, char16_t channel)
    : CPropertyTrackAccessor(memento, id), m_Channel(CCompositeTraits<Value>::Channel(channel))
{
}

template <class Value>
void CCompositePropertyAccessor<Value>::Set(float value)
{
    // Leaves before the memento is touched, so an accessor without a channel never triggers a
    // notification.
    if (!m_Channel.set)
        return;
    // The attribute shares the stored value object: the write lands there.
    CAttribute current;
    if (!GetPropertyAttribute(*m_Memento, m_PropertyId, current))
        return;
    // Null when the property has taken a value of another type since the accessor was made;
    // nothing is written or announced then.
    Value* stored = SharedValueIn<Value>(current);
    if (!stored)
        return;
    m_Channel.set(*stored, value);
    // The write above went straight into the shared object, past the memento's setters, so the
    // change has to be announced by hand. It comes after the write so that listeners read the new
    // value.
    m_Memento->NotifyChanged(m_PropertyId);
}

template <class Value>
float CCompositePropertyAccessor<Value>::Get()
{
    if (!m_Channel.get)
        return 0.0f;
    CAttribute current;
    if (!GetPropertyAttribute(*m_Memento, m_PropertyId, current))
        return 0.0f;
    const Value* stored = SharedValueIn<Value>(current);
    return stored ? m_Channel.get(*stored) : 0.0f;
}

// The member bodies are in this file and the traits are local to it, so the classes in the header
// link only against these instantiations. A further composite type needs its traits, an
// instantiation in both groups and a case in both type switches.
template class CCompositePropertyAccessor<CVector2>;
template class CCompositePropertyAccessor<CVector3>;
template class CCompositePropertyAccessor<CRotation>;
template class CCompositePropertyAccessor<CColor>;

// ---- Parameter accessors

CBVSParam* CParamAccessor::FindParameter() const
{
    // The pointer is used for one call and not kept, so a parameter that was removed and added
    // again under its name is found.
    const CDynamicParamHolder* parameters = m_Memento->FindDynamicParams();
    return parameters ? parameters->FindByName(m_Name) : nullptr;
}

void CScalarParamAccessor::Set(float value)
{
    CBVSParam* parameter = FindParameter();
    if (!parameter)
        return;
    CAttribute& stored = parameter->GetValue();
    // The stored type decides, not the type seen at creation. A value that is neither float nor
    // long is left alone.
    if (stored.GetType() == EFLOAT)
        stored.SetFloat(value);
    else if (stored.GetType() == ELONG)
        stored.SetLong(FloatToInt(value));
}

float CScalarParamAccessor::Get()
{
    CBVSParam* parameter = FindParameter();
    // Reading is stricter than writing: Set passes over a missing parameter, while here there is
    // no value to give back.
    ZV_CHECK(parameter, kErrorGeneric, "animated parameter has gone");
    // AsFloat rather than GetFloat, because the stored value may be a long.
    return parameter->GetValue().AsFloat();
}

template <class Value>
CCompositeParamAccessor<Value>::CCompositeParamAccessor(const CMementoPtr& memento, const CString& name,
                                                        char16_t channel)
    : CParamAccessor(memento, name), m_Channel(CCompositeTraits<Value>::Channel(channel))
{
}

template <class Value>
void CCompositeParamAccessor<Value>::Set(float value)
{
    CBVSParam* parameter = FindParameter();
    if (!parameter || !m_Channel.set)
        return;
    if (Value* stored = SharedValueIn<Value>(parameter->GetValue()))
        m_Channel.set(*stored, value);
}

template <class Value>
float CCompositeParamAccessor<Value>::Get()
{
    CBVSParam* parameter = FindParameter();
    if (!parameter)
        return 0.0f;
    CAttribute& current = parameter->GetValue();
    // Has to precede SharedValueIn, which answers null for a wrong type and would turn the changed
    // type into a plain 0.
    ZV_CHECK(current.GetType() == CCompositeTraits<Value>::kType, kErrorGeneric,
             "animated parameter has changed its type");
    const Value* stored = SharedValueIn<Value>(current);
    // The condition covers both tests: an empty handle or a missing channel reads 0.
    return stored && m_Channel.get ? m_Channel.get(*stored) : 0.0f;
}

template class CCompositeParamAccessor<CVector2>;
template class CCompositeParamAccessor<CVector3>;
template class CCompositeParamAccessor<CRotation>;
template class CCompositeParamAccessor<CColor>;
