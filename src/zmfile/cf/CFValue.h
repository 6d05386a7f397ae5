// One typed datum of the canonical-form tree: a node property, the value of a
// behaviour parameter, or an element of a LIST value.
//
// Every value reports its kind and clones itself; it has one getter and one
// setter per kind, and answers only for the kinds it can give or take (the
// others return false and change nothing). A STRING converts to and from every
// scalar kind through text. Values are owned singly: by a CCFValueHolder, an
// element of a CCFValueList, or whoever received one from New* / Clone /
// ConvertTo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "foundation/math/Rotation.h"
#include "foundation/math/Vector2.h"
#include "foundation/math/Vector3.h"
#include "foundation/values/GUID.h"
#include "zmfile/cf/CFWideString.h"

class CCFValueList;

// Colour content: four channel bytes.
struct CCFColor {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    uint8_t A = 0;
    bool operator==(const CCFColor&) const = default;
};

// GUID orderings of the canonical form's maps.
using CFGuidLess = CGUIDSignedWordsLess;
inline bool CFGuidEquals(const CGUID& a, const CGUID& b)
{
    return a == b;
}
inline bool CFGuidNotEquals(const CGUID& a, const CGUID& b)
{
    return a != b;
}

class CCFValue {
public:
    // The kinds, as GetType reports them and the media file stores them.
    enum Type : int32_t {
        FLOAT = 1,
        BOOLEAN = 2,
        LONG = 3,
        VECTOR2 = 4,
        VECTOR3 = 5,
        ROTATION = 6,  // three angles as stored, no unit conversion
        COLOR = 7,
        GUID = 8,
        STRING = 9,
        STRINGLIST = 10,
        LIST = 11,
    };

    CCFValue() = default;
    CCFValue(const CCFValue&) = delete;
    CCFValue& operator=(const CCFValue&) = delete;
    virtual ~CCFValue() = default;

    virtual int32_t GetType() const = 0;
    virtual std::unique_ptr<CCFValue> Clone() const = 0;

    // The room a holder keeps for a small value, so that most values need no
    // allocation of their own: every fixed-size kind and a STRING fit.
    static constexpr size_t kInlineBytes = 24;
    // Puts a copy of this value into kInlineBytes of pointer-aligned storage
    // and returns it there, or returns null (nothing done) for a value that
    // does not fit. MoveInto may take this value's content instead of
    // copying it, leaving this value valid but unspecified.
    virtual CCFValue* CopyInto(void* /*storage*/) const { return nullptr; }
    virtual CCFValue* MoveInto(void* storage) noexcept { return CopyInto(storage); }

    // The value's own content, for the three kinds that hold a container;
    // null in every other class.
    virtual CCFValueList* GetListRef() { return nullptr; }
    virtual CCFWideStringArray* GetStringListRef() { return nullptr; }
    virtual CCFWideString* GetStringRef() { return nullptr; }
    // A text value's own text, read without a copy; null in every other class.
    virtual const CCFWideString* FindText() const { return nullptr; }

    // Getters fill the caller's storage and return true when they did. Text
    // parsed into a vector zeroes it first; a colour keeps the channels that
    // the text does not give. GetList appends copies to the caller's list.
    virtual bool GetList(CCFValueList&) const { return false; }
    virtual bool GetStringList(CCFWideStringArray&) const { return false; }
    virtual bool GetString(CCFWideString&) const { return false; }
    virtual bool GetGuid(CGUID&) const { return false; }
    virtual bool GetColor(CCFColor&) const { return false; }
    virtual bool GetRotation(CRotation&) const { return false; }
    virtual bool GetVector3(CVector3&) const { return false; }
    virtual bool GetVector2(CVector2&) const { return false; }
    virtual bool GetBool(uint8_t&) const { return false; }
    virtual bool GetLong(int32_t&) const { return false; }
    virtual bool GetFloat(float&) const { return false; }

    // Setters store the content and return true when they did.
    virtual bool SetList(const CCFValueList&) { return false; }
    virtual bool SetStringList(const CCFWideStringArray&) { return false; }
    virtual bool SetString(const CCFWideString&) { return false; }
    virtual bool SetGuid(const CGUID&) { return false; }
    virtual bool SetColor(const CCFColor&) { return false; }
    virtual bool SetRotation(const CRotation&) { return false; }
    virtual bool SetVector3(const CVector3&) { return false; }
    virtual bool SetVector2(const CVector2&) { return false; }
    virtual bool SetBool(uint8_t) { return false; }
    virtual bool SetLong(int32_t) { return false; }
    virtual bool SetFloat(float) { return false; }

    static std::unique_ptr<CCFValue> NewFloat(float value);
    static std::unique_ptr<CCFValue> NewBool(uint8_t value);
    static std::unique_ptr<CCFValue> NewLong(int32_t value);
    static std::unique_ptr<CCFValue> NewVector2(const CVector2& value);
    static std::unique_ptr<CCFValue> NewVector3(const CVector3& value);
    static std::unique_ptr<CCFValue> NewRotation(const CRotation& value);
    static std::unique_ptr<CCFValue> NewColor(const CCFColor& value);
    static std::unique_ptr<CCFValue> NewGuid(const CGUID& value);
    static std::unique_ptr<CCFValue> NewString(const CCFWideString& value);
    static std::unique_ptr<CCFValue> NewStringList(const CCFWideStringArray& value);
    // Each element's value is cloned.
    static std::unique_ptr<CCFValue> NewList(const CCFValueList& value);

    // A new value of the kind made from this one through its getter of that
    // kind, or null when the getter refuses or the kind is unknown. A LIST
    // cannot be produced this way: asking for it raises CCanonicalException.
    std::unique_ptr<CCFValue> ConvertTo(int32_t kind) const;
};

// Whether a value of the class fits a holder's inline room.
template <class Value>
constexpr bool kFitsInline = sizeof(Value) <= CCFValue::kInlineBytes && alignof(Value) <= alignof(void*);

// Makes a value of the class in a holder's inline room.
template <class Value, class... Args>
Value* PlaceInline(void* storage, Args&&... args)
{
    static_assert(kFitsInline<Value>, "a value too large for a holder's inline room");
    return new (storage) Value(std::forward<Args>(args)...);
}
