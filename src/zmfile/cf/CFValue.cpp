/*
 * Creates values of each kind and converts one kind into another. Each New function allocates the
 * class of its kind and hands it to the caller as sole owner. ConvertTo pairs a getter with the
 * New function of the wanted kind, and the two helper templates build the result only if the
 * getter accepts. Which conversions work is therefore decided by the getters that the source's
 * class overrides, not here.
 */
#include "zmfile/cf/CFValue.h"

#include "zmfile/cf/CFListValue.h"
#include "zmfile/cf/CFScalarValues.h"
#include "zmfile/cf/CFStringValues.h"
#include "zmfile/cf/CanonicalException.h"

std::unique_ptr<CCFValue> CCFValue::NewFloat(float value)
{
    return std::make_unique<CCFFloatValue>(value);
}
std::unique_ptr<CCFValue> CCFValue::NewBool(uint8_t value)
{
    return std::make_unique<CCFBoolValue>(value);
}
std::unique_ptr<CCFValue> CCFValue::NewLong(int32_t value)
{
    return std::make_unique<CCFLongValue>(value);
}

std::unique_ptr<CCFValue> CCFValue::NewVector2(const CVector2& value)
{
    return std::make_unique<CCFVector2Value>(value);
}

std::unique_ptr<CCFValue> CCFValue::NewVector3(const CVector3& value)
{
    return std::make_unique<CCFVector3Value>(value);
}

std::unique_ptr<CCFValue> CCFValue::NewRotation(const CRotation& value)
{
    return std::make_unique<CCFRotationValue>(value);
}

std::unique_ptr<CCFValue> CCFValue::NewColor(const CCFColor& value)
{
    return std::make_unique<CCFColorValue>(value);
}
std::unique_ptr<CCFValue> CCFValue::NewGuid(const CGUID& value)
{
    return std::make_unique<CCFGuidValue>(value);
}

std::unique_ptr<CCFValue> CCFValue::NewString(const CCFWideString& value)
{
    return std::make_unique<CCFStringValue>(value);
}

std::unique_ptr<CCFValue> CCFValue::NewStringList(const CCFWideStringArray& value)
{
    return std::make_unique<CCFStringListValue>(value);
}

std::unique_ptr<CCFValue> CCFValue::NewList(const CCFValueList& value)
{
    return std::make_unique<CCFListValue>(value);
}

namespace {

// A new value made from storage that the getter filled, or null.
template <class T>
std::unique_ptr<CCFValue> Through(const CCFValue& source, bool (CCFValue::*getter)(T&) const,
                                  std::unique_ptr<CCFValue> (*make)(const T&))
{
    // Starts from initialised storage because a getter may fill only part of it: a colour text
    // that gives two channels leaves the other two at the 0 set here.
    T content{};
    return (source.*getter)(content) ? make(content) : nullptr;
}

// Does the same for New functions that take their argument by value, whose pointers do not match
// the const reference signature in Through.
template <class T>
std::unique_ptr<CCFValue> ThroughScalar(const CCFValue& source, bool (CCFValue::*getter)(T&) const,
                                        std::unique_ptr<CCFValue> (*make)(T))
{
    T content{};
    return (source.*getter)(content) ? make(content) : nullptr;
}

}  // namespace

// For example, a STRINGLIST whose index is 2, asked for LONG, answers GetLong with 2 and yields
// NewLong(2). Asked for FLOAT, it falls to the base getter, which returns false, and the result is
// null.
std::unique_ptr<CCFValue> CCFValue::ConvertTo(int32_t kind) const
{
    switch (kind) {
        case FLOAT:
            return ThroughScalar(*this, &CCFValue::GetFloat, &NewFloat);
        case BOOLEAN:
            return ThroughScalar(*this, &CCFValue::GetBool, &NewBool);
        case LONG:
            return ThroughScalar(*this, &CCFValue::GetLong, &NewLong);
        case VECTOR2:
            return Through(*this, &CCFValue::GetVector2, &NewVector2);
        case VECTOR3:
            return Through(*this, &CCFValue::GetVector3, &NewVector3);
        case ROTATION:
            return Through(*this, &CCFValue::GetRotation, &NewRotation);
        case COLOR:
            return Through(*this, &CCFValue::GetColor, &NewColor);
        case GUID:
            return Through(*this, &CCFValue::GetGuid, &NewGuid);
        case STRING:
            return Through(*this, &CCFValue::GetString, &NewString);
        case STRINGLIST:
            return Through(*this, &CCFValue::GetStringList, &NewStringList);
        // Raised before any getter is tried, so even a LIST cannot be copied this way; Clone does
        // that.
        case LIST:
            Zevro::ThrowCanonicalException();
        default:
            return nullptr;
    }
}
