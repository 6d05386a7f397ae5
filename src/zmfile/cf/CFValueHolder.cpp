#include "zmfile/cf/CFValueHolder.h"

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
    if (!other.m_Value)
        return;
    m_Value = other.m_Value->CopyInto(m_Inline);
    if (!m_Value)
        m_Value = other.m_Value->Clone().release();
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

CCFValueHolder& CCFValueHolder::operator=(CCFValueHolder&& other) noexcept
{
    if (this != &other) {
        Release();
        TakeFrom(other);
    }
    return *this;
}

void CCFValueHolder::TakeFrom(CCFValueHolder& other) noexcept
{
    if (other.IsInline()) {
        m_Value = other.m_Value->MoveInto(m_Inline);
        other.Release();
    } else {
        m_Value = std::exchange(other.m_Value, nullptr);
    }
}

void CCFValueHolder::ReleaseHeld() noexcept
{
    if (IsInline())
        m_Value->~CCFValue();
    else
        delete m_Value;
    m_Value = nullptr;
}

void CCFValueHolder::Attach(std::unique_ptr<CCFValue> value)
{
    Release();
    if (!value)
        return;
    m_Value = value->MoveInto(m_Inline);
    if (!m_Value)
        m_Value = value.release();
}

std::unique_ptr<CCFValue> CCFValueHolder::Detach()
{
    if (!IsInline())
        return std::unique_ptr<CCFValue>(std::exchange(m_Value, nullptr));
    std::unique_ptr<CCFValue> out = m_Value->Clone();
    Release();
    return out;
}

CCFValue& CCFValueHolder::Get() const
{
    if (!m_Value)
        ThrowCanonicalException();
    return *m_Value;
}

namespace {

// Stores in place when the held value has the kind, else holds a new value
// of the class.
template <class Value, class T, class Setter>
void SetTyped(CCFValueHolder& holder, int32_t kind, const T& value, Setter setter)
{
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
    GetTyped(m_Value, out, &CCFValue::GetFloat);
}
void CCFValueHolder::GetBool(uint8_t& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetBool);
}
void CCFValueHolder::GetLong(int32_t& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetLong);
}
void CCFValueHolder::GetVector2(CVector2& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetVector2);
}
void CCFValueHolder::GetVector3(CVector3& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetVector3);
}
void CCFValueHolder::GetRotation(CRotation& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetRotation);
}
void CCFValueHolder::GetColor(CCFColor& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetColor);
}
void CCFValueHolder::GetGuid(CGUID& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetGuid);
}
void CCFValueHolder::GetString(CCFWideString& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetString);
}
void CCFValueHolder::GetStringList(CCFWideStringArray& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetStringList);
}
void CCFValueHolder::GetList(CCFValueList& out) const
{
    GetTyped(m_Value, out, &CCFValue::GetList);
}

int32_t CCFValueHolder::GetLong() const
{
    int32_t value = 0;
    GetLong(value);
    return value;
}

void CCFValueHolder::ConvertTo(int32_t kind)
{
    if (!m_Value)
        ThrowCanonicalException();
    std::unique_ptr<CCFValue> converted = m_Value->ConvertTo(kind);
    Release();
    if (!converted)
        ThrowCanonicalException();
    Attach(std::move(converted));
}

// CCFValueList

CCFValueList& CCFValueList::operator=(const CCFValueList& other)
{
    if (this != &other) {
        m_Items.clear();
        AppendAll(other);
    }
    return *this;
}

CCFValueHolder& CCFValueList::At(int32_t index) const
{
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
    if (this == &other)
        return;
    m_Items.reserve(m_Items.size() + other.m_Items.size());
    for (const std::unique_ptr<CCFValueHolder>& item : other.m_Items)
        Append(*item);
}
