/*
 * Keeps one value either in the holder's own room or on the heap, with m_Place telling which, if
 * either, is live. Copying and attaching first offer the value the room through CopyInto or
 * MoveInto, and fall back to a heap pointer when that gives null. The typed setters and getters
 * run through two templates that turn a refusal into an exception. The list allocates each holder
 * separately, so a growing vector moves neither the holders nor the values inside them.
 */
#include "zmfile/cf/CFValueHolder.h"

#include <cassert>
#include <utility>

#include "zmfile/cf/CFListValue.h"
#include "zmfile/cf/CFScalarValues.h"
#include "zmfile/cf/CFStringValues.h"
#include "zmfile/cf/CanonicalException.h"

using Zevro::ThrowCanonicalException;

CCFValueHolder::CCFValueHolder(int32_t value)
{
    Emplace<CCFLongValue>(value);
}

CCFValueHolder::CCFValueHolder(const CGUID& value)
{
    Emplace<CCFGuidValue>(value);
}

CCFValueHolder::CCFValueHolder(const CCFWideString& value)
{
    Emplace<CCFStringValue>(value);
}

CCFValueHolder::CCFValueHolder(const CCFValueHolder& other)
{
    const CCFValue* value = other.GetPointer();
    if (value == nullptr)
        return;
    // A null from CopyInto leaves m_Place at kEmpty, which the next test takes as the sign to
    // clone onto the heap.
    HoldInline(value->CopyInto(m_Room.bytes));
    if (m_Place == EPlace::kEmpty) {
        m_Room.heap = value->Clone().release();
        m_Place = EPlace::kHeap;
    }
}

CCFValueHolder& CCFValueHolder::operator=(const CCFValueHolder& other)
{
    // Copied first: other may be held inside this holder's own value.
    if (this != &other) {
        CCFValueHolder copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Releases before it takes, so other must not lie inside this holder's own value. Copy assignment
// meets this by moving from a local.
CCFValueHolder& CCFValueHolder::operator=(CCFValueHolder&& other) noexcept
{
    if (this != &other) {
        Release();
        TakeFrom(other);
    }
    return *this;
}

void CCFValueHolder::HoldInline(CCFValue* made) noexcept
{
    if (made == nullptr)
        return;
    // InlineValue reads the value back from the start of the room, so a class whose CCFValue part
    // sat at another address could not be held there.
    assert(made == InlineValue());
    m_Place = EPlace::kInline;
}

// This holder must be empty on entry, since the room is overwritten without a release.
void CCFValueHolder::TakeFrom(CCFValueHolder& other) noexcept
{
    if (other.m_Place == EPlace::kInline) {
        HoldInline(other.InlineValue()->MoveInto(m_Room.bytes));
        // MoveInto leaves a moved-from object alive in other's room, and its destructor still has
        // to run.
        other.Release();
    } else if (other.m_Place == EPlace::kHeap) {
        m_Room.heap = other.m_Room.heap;
        m_Place = EPlace::kHeap;
        // The pointer has changed owner, so other is only marked empty; releasing it would delete
        // the value now held here.
        other.m_Place = EPlace::kEmpty;
    }
}

// Expects a held value, which Release checks: on an empty holder the else branch would delete a
// meaningless pointer. An inline value gets a bare destructor call because its bytes belong to the
// holder.
void CCFValueHolder::ReleaseHeld() noexcept
{
    if (m_Place == EPlace::kInline)
        InlineValue()->~CCFValue();
    else
        delete m_Room.heap;
    m_Place = EPlace::kEmpty;
}

// Attaching null just empties the holder.
void CCFValueHolder::Attach(std::unique_ptr<CCFValue> value)
{
    Release();
    if (!value)
        return;
    HoldInline(value->MoveInto(m_Room.bytes));
    // Still empty means that the value did not fit, so its allocation is kept. Otherwise the
    // moved-from original is freed with the parameter.
    if (m_Place == EPlace::kEmpty) {
        m_Room.heap = value.release();
        m_Place = EPlace::kHeap;
    }
}

std::unique_ptr<CCFValue> CCFValueHolder::Detach()
{
    if (m_Place == EPlace::kHeap) {
        m_Place = EPlace::kEmpty;
        return std::unique_ptr<CCFValue>(m_Room.heap);
    }
    if (m_Place == EPlace::kEmpty)
        return nullptr;
    // An inline value has no allocation to hand over, so the caller gets a clone, and earlier
    // pointers to the held value do not refer to it. Cloning comes before the release, so a failed
    // allocation leaves the holder as it was.
    std::unique_ptr<CCFValue> out = InlineValue()->Clone();
    Release();
    return out;
}

CCFValue& CCFValueHolder::Get() const
{
    CCFValue* value = GetPointer();
    if (value == nullptr)
        ThrowCanonicalException();
    return *value;
}

namespace {

// Stores in place when the held value has the kind, else holds a new value
// of the class.
template <class Value, class T, class Setter>
void SetTyped(CCFValueHolder& holder, int32_t kind, const T& value, Setter setter)
{
    // With a STRING held, SetLong(5) compares kind 9 with 3 and replaces the text by a new LONG of
    // 5. With a LONG held, the same object takes the 5 and pointers to it stay good.
    CCFValue* held = holder.GetPointer();
    if (held && held->GetType() == kind) {
        if (!(held->*setter)(value))
            ThrowCanonicalException();
        return;
    }
    // Made aside first: the value may lie inside the one it replaces.
    CCFValueHolder made;
    made.Emplace<Value>(value);
    holder = std::move(made);
}

// Needs no matching kind, only a getter that answers: GetLong on a held STRINGLIST gives its
// index. When it raises, out may already have been written.
template <class T>
void GetTyped(const CCFValue* held, T& out, bool (CCFValue::*getter)(T&) const)
{
    if (!held || !(held->*getter)(out))
        ThrowCanonicalException();
}

}  // namespace

void CCFValueHolder::SetFloat(float value)
{
    SetTyped<CCFFloatValue>(*this, CCFValue::FLOAT, value, &CCFValue::SetFloat);
}

void CCFValueHolder::SetBool(uint8_t value)
{
    SetTyped<CCFBoolValue>(*this, CCFValue::BOOLEAN, value, &CCFValue::SetBool);
}

void CCFValueHolder::SetLong(int32_t value)
{
    SetTyped<CCFLongValue>(*this, CCFValue::LONG, value, &CCFValue::SetLong);
}

void CCFValueHolder::SetVector2(const CVector2& value)
{
    SetTyped<CCFVector2Value>(*this, CCFValue::VECTOR2, value, &CCFValue::SetVector2);
}

void CCFValueHolder::SetVector3(const CVector3& value)
{
    SetTyped<CCFVector3Value>(*this, CCFValue::VECTOR3, value, &CCFValue::SetVector3);
}

void CCFValueHolder::SetRotation(const CRotation& value)
{
    SetTyped<CCFRotationValue>(*this, CCFValue::ROTATION, value, &CCFValue::SetRotation);
}

void CCFValueHolder::SetColor(const CCFColor& value)
{
    SetTyped<CCFColorValue>(*this, CCFValue::COLOR, value, &CCFValue::SetColor);
}

void CCFValueHolder::SetGuid(const CGUID& value)
{
    SetTyped<CCFGuidValue>(*this, CCFValue::GUID, value, &CCFValue::SetGuid);
}

void CCFValueHolder::SetString(const CCFWideString& value)
{
    SetTyped<CCFStringValue>(*this, CCFValue::STRING, value, &CCFValue::SetString);
}

void CCFValueHolder::SetStringList(const CCFWideStringArray& value)
{
    SetTyped<CCFStringListValue>(*this, CCFValue::STRINGLIST, value, &CCFValue::SetStringList);
}

void CCFValueHolder::SetList(const CCFValueList& value)
{
    SetTyped<CCFListValue>(*this, CCFValue::LIST, value, &CCFValue::SetList);
}

void CCFValueHolder::GetFloat(float& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetFloat);
}
void CCFValueHolder::GetBool(uint8_t& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetBool);
}
void CCFValueHolder::GetLong(int32_t& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetLong);
}
void CCFValueHolder::GetVector2(CVector2& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetVector2);
}
void CCFValueHolder::GetVector3(CVector3& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetVector3);
}
void CCFValueHolder::GetRotation(CRotation& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetRotation);
}
void CCFValueHolder::GetColor(CCFColor& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetColor);
}
void CCFValueHolder::GetGuid(CGUID& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetGuid);
}
void CCFValueHolder::GetString(CCFWideString& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetString);
}
void CCFValueHolder::GetStringList(CCFWideStringArray& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetStringList);
}
void CCFValueHolder::GetList(CCFValueList& out) const
{
    GetTyped(GetPointer(), out, &CCFValue::GetList);
}

int32_t CCFValueHolder::GetLong() const
{
    int32_t value = 0;
    GetLong(value);
    return value;
}

void CCFValueHolder::ConvertTo(int32_t kind)
{
    // An empty holder, or a request for LIST, raises here, before the release, so the holder is
    // left unchanged.
    std::unique_ptr<CCFValue> converted = Get().ConvertTo(kind);
    Release();
    if (!converted)
        ThrowCanonicalException();
    Attach(std::move(converted));
}

// CCFValueList

CCFValueList& CCFValueList::operator=(const CCFValueList& other)
{
    // Without this test, clearing would empty the source before it is copied.
    if (this != &other) {
        m_Items.clear();
        AppendAll(other);
    }
    return *this;
}

CCFValueHolder& CCFValueList::At(int32_t index) const
{
    // With 3 elements, 0 to 2 pass and 3 raises; an empty list refuses every index.
    if (index < 0 || index >= GetSize())
        ThrowCanonicalException();
    return *m_Items[static_cast<size_t>(index)];
}

void CCFValueList::Append(const CCFValueHolder& holder)
{
    m_Items.push_back(std::make_unique<CCFValueHolder>(holder));
}

void CCFValueList::AppendAll(const CCFValueList& other)
{
    // Otherwise the loop would walk the vector that Append is growing, and push_back invalidates
    // its end iterator.
    if (this == &other)
        return;
    // With 3 elements held and 2 to add, room for 5 is made once, so the loop does not reallocate.
    m_Items.reserve(m_Items.size() + other.m_Items.size());
    for (const std::unique_ptr<CCFValueHolder>& item : other.m_Items)
        Append(*item);
}
