/*
 * Translates single values in both directions by switching on the source's kind and building a
 * fresh value of the matching kind. NewValue serves the writing direction and NewAttribute the
 * reading one; the public functions are thin wrappers that fix the degrees and shared choices.
 * Lists recurse into their elements. A kind without a case, an empty shared handle or a getter
 * that refuses raises the canonical exception, which also abandons any list being built around the
 * failing element.
 */
#include "properties/cf/CFValueConvert.h"

#include "properties/attributes/AttributeList.h"
#include "zmfile/cf/CanonicalException.h"

namespace {

// GetInts has already limited each channel to the byte range, so the narrowing casts lose nothing.
CCFColor ColorBytes(const CColor& color)
{
    int32_t r = 0, g = 0, b = 0, a = 0;
    color.GetInts(r, g, b, a);  // each rounded and clamped to 0..255
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a)};
}

// Gives the rotation whose raw numbers go into the canonical value: radians as they are, or the
// same angles expressed in degrees.
CRotation RotationValue(const CRotation& rotation, bool degrees)
{
    if (!degrees)
        return rotation;
    CRotation result;
    // Puts degree numbers into the radian fields on purpose, since the canonical value carries
    // bare numbers. A half turn about x, about 3.14159 radians, is stored as 180, and NewAttribute
    // must be given the same flag to turn it back.
    result.SetRadians(rotation.GetXDegrees(), rotation.GetYDegrees(), rotation.GetZDegrees());
    return result;
}

// Returns a reference into the object the handle holds, so the result is good only while that
// object lives; the callers here use it within the same expression.
template <class Handle>
const auto& SharedObject(const Handle& handle)
{
    if (handle.IsEmpty())
        Zevro::ThrowCanonicalException();
    return *handle;
}

// Builds the canonical value and hands its ownership to the caller. Shared kinds are read through
// their handle and then take the same path as the plain ones.
std::unique_ptr<CCFValue> NewValue(const CAttribute& attribute, bool degrees)
{
    switch (attribute.GetType()) {
        case ELONG:
            return CCFValue::NewLong(attribute.GetLong());
        case EFLOAT:
            return CCFValue::NewFloat(attribute.GetFloat());
        case EBOOLEAN:
            return CCFValue::NewBool(attribute.GetBool() ? 1 : 0);
        case EVECTOR2:
            return CCFValue::NewVector2(attribute.RefVector2());
        case ESHAREDVECTOR2:
            return CCFValue::NewVector2(SharedObject(attribute.RefSharedVector2()));
        case EVECTOR3:
            return CCFValue::NewVector3(attribute.RefVector3());
        case ESHAREDVECTOR3:
            return CCFValue::NewVector3(SharedObject(attribute.RefSharedVector3()));
        case EROTATION:
            return CCFValue::NewRotation(RotationValue(attribute.RefRotation(), degrees));
        case ESHAREDROTATION:
            return CCFValue::NewRotation(RotationValue(SharedObject(attribute.RefSharedRotation()), degrees));
        case ECOLOR:
            return CCFValue::NewColor(ColorBytes(attribute.RefColor()));
        case ESHAREDCOLOR:
            return CCFValue::NewColor(ColorBytes(SharedObject(attribute.RefSharedColor())));
        case ESTRING:
            return CCFValue::NewString(CCFWideString::FromString(attribute.RefString()));
        case EGUID:
            return CCFValue::NewGuid(attribute.RefGuid());
        case EDATALIST: {
            const ZVList& list = attribute.RefDataList();
            CCFWideStringArray items;
            for (int32_t i = 0; i < list.GetCount(); ++i)
                items.Append(CCFWideString::FromString(list.At(i)));
            // The selection travels with the strings, and NewAttribute restores it from the same
            // index.
            items.SetIndex(list.GetSelectedIndex());
            return CCFValue::NewStringList(items);
        }
        case EATTRIBUTELIST: {
            CCFValueList elements;
            // The elements gather in a local list, so an element that cannot be converted raises
            // before any list value exists.
            for (const CAttribute& element : attribute.RefAttributeList())
                elements.Append(CCFValueHolder(NewValue(element, false)));  // nested rotations stay radians
            return CCFValue::NewList(elements);
        }
        default:
            Zevro::ThrowCanonicalException();
    }
}

// Calls the given member getter and turns its false result into the canonical exception, so the
// switch in NewAttribute never goes on with a value that was not read.
template <class T, class Getter>
T Read(const CCFValue& value, Getter getter)
{
    T result{};
    if (!(value.*getter)(result))
        Zevro::ThrowCanonicalException();
    return result;
}

// A plain vector, rotation or colour, or with `shared` its shared form made
// straight away (the stored form of a container's value).
template <class Shared, class Plain>
CAttribute PlainOrShared(const Plain& value, bool shared)
{
    // Both arms are wrapped in CAttribute because the handle and the plain value are different
    // types, which the conditional operator could not otherwise join.
    return shared ? CAttribute(Shared::Make(value)) : CAttribute(value);
}

// The reverse of NewValue. The shared flag matters only to vectors, rotations and colours; the
// degrees flag only to a rotation at the top level.
CAttribute NewAttribute(const CCFValue& value, bool degrees, bool shared = false)
{
    switch (value.GetType()) {
        case CCFValue::FLOAT:
            return CAttribute(Read<float>(value, &CCFValue::GetFloat));
        case CCFValue::BOOLEAN:
            // Any nonzero byte counts as true, though NewValue writes only 0 or 1.
            return CAttribute(Read<uint8_t>(value, &CCFValue::GetBool) != 0);
        case CCFValue::LONG:
            return CAttribute(Read<int32_t>(value, &CCFValue::GetLong));
        case CCFValue::VECTOR2:
            return PlainOrShared<CSharedVector2>(Read<CVector2>(value, &CCFValue::GetVector2), shared);
        case CCFValue::VECTOR3:
            return PlainOrShared<CSharedVector3>(Read<CVector3>(value, &CCFValue::GetVector3), shared);
        case CCFValue::ROTATION: {
            // These are bare numbers, not yet known to be radians: with the degrees flag an x of
            // 180 becomes a half turn, without it 180 radians.
            const CRotation angles = Read<CRotation>(value, &CCFValue::GetRotation);
            CRotation rotation;
            if (degrees)
                rotation.SetDegrees(angles.x, angles.y, angles.z);
            else
                rotation.SetRadians(angles.x, angles.y, angles.z);
            return PlainOrShared<CSharedRotation>(rotation, shared);
        }
        case CCFValue::COLOR: {
            const CCFColor bytes = Read<CCFColor>(value, &CCFValue::GetColor);
            CColor color;
            color.SetInts(bytes.R, bytes.G, bytes.B, bytes.A);
            return PlainOrShared<CSharedColor>(color, shared);
        }
        case CCFValue::GUID:
            return CAttribute(Read<CGUID>(value, &CCFValue::GetGuid));
        case CCFValue::STRING:
            // Text that can be reached in place is converted directly. A null here is not yet a
            // failure: the getter below is tried next, and only its refusal raises.
            if (const CCFWideString* text = value.FindText())
                return CAttribute(text->ToString());
            return CAttribute(Read<CCFWideString>(value, &CCFValue::GetString).ToString());
        case CCFValue::STRINGLIST: {
            const CCFWideStringArray items = Read<CCFWideStringArray>(value, &CCFValue::GetStringList);
            ZVList list;
            for (int32_t i = 0; i < items.GetCount(); ++i)
                list.Add(items.GetItem(i).ToString());
            list.SetSelectedIndex(items.GetIndex());
            return CAttribute(list);
        }
        case CCFValue::LIST: {
            CCFValueList elements;
            if (!value.GetList(elements))
                Zevro::ThrowCanonicalException();
            CAttributeList list;
            // Goes through the public overload, which passes neither flag on. Vectors inside a
            // list therefore stay plain even when the list itself was asked for in shared form,
            // and nested rotations are read as radians, matching how NewValue wrote them.
            for (int32_t i = 0; i < elements.GetSize(); ++i)
                list.Add(AttributeFromCFValue(elements.At(i)));
            return CAttribute(list);
        }
        default:
            Zevro::ThrowCanonicalException();
    }
}

}  // namespace

CCFValueHolder CFValueFromAttribute(const CAttribute& attribute)
{
    return CCFValueHolder(NewValue(attribute, false));
}

void CFValueFromAttributeInto(const CAttribute& attribute, CCFValueHolder& holder, bool degrees)
{
    // The new value is complete before Attach runs, so a failed conversion leaves the holder with
    // its old one.
    holder.Attach(NewValue(attribute, degrees));
}

CAttribute AttributeFromCFValue(const CCFValueHolder& holder)
{
    return NewAttribute(holder.Get(), false);
}

CAttribute AttributeFromCFValue(const CCFValue& value)
{
    return NewAttribute(value, false);
}

CAttribute SharedAttributeFromCFValue(const CCFValueHolder& holder)
{
    return NewAttribute(holder.Get(), false, true);
}

CAttribute SharedAttributeFromCFValue(const CCFValue& value)
{
    return NewAttribute(value, false, true);
}

// The one overload here that passes the degrees flag on. The assignment happens only after the
// conversion succeeds.
void AttributeFromCFValue(const CCFValueHolder& holder, CAttribute& attribute, bool degrees)
{
    attribute = NewAttribute(holder.Get(), degrees);
}
