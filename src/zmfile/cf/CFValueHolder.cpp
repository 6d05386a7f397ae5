#include "zmfile/cf/CFValueHolder.h"

#include "zmfile/cf/CanonicalException.h"

using Zevro::ThrowCanonicalException;

CCFValueHolder::CCFValueHolder(int32_t value) : m_Value(CCFValue::NewLong(value)) {}

CCFValueHolder::CCFValueHolder(const CGUID& value) : m_Value(CCFValue::NewGuid(value)) {}

CCFValueHolder::CCFValueHolder(const CCFWideString& value) : m_Value(CCFValue::NewString(value)) {}

CCFValueHolder::CCFValueHolder(const CCFValueHolder& other) : m_Value(other.m_Value ? other.m_Value->Clone() : nullptr)
{
}

CCFValueHolder& CCFValueHolder::operator=(const CCFValueHolder& other)
{
    if (this != &other)
        m_Value = other.m_Value ? other.m_Value->Clone() : nullptr;
    return *this;
}

CCFValue& CCFValueHolder::Get() const
{
    if (!m_Value)
        ThrowCanonicalException();
    return *m_Value;
}

namespace {

// Stores in place when the held value has the kind, else holds a new value.
template <class T>
void SetTyped(std::unique_ptr<CCFValue>& held, int32_t kind, const T& value, bool (CCFValue::*setter)(const T&),
              std::unique_ptr<CCFValue> (*make)(const T&))
{
    if (held && held->GetType() == kind) {
        if (!((*held).*setter)(value))
            ThrowCanonicalException();
        return;
    }
    held = make(value);
}

template <class T>
void SetScalar(std::unique_ptr<CCFValue>& held, int32_t kind, T value, bool (CCFValue::*setter)(T),
               std::unique_ptr<CCFValue> (*make)(T))
{
    if (held && held->GetType() == kind) {
        if (!((*held).*setter)(value))
            ThrowCanonicalException();
        return;
    }
    held = make(value);
}

template <class T>
void GetTyped(const std::unique_ptr<CCFValue>& held, T& out, bool (CCFValue::*getter)(T&) const)
{
    if (!held || !((*held).*getter)(out))
        ThrowCanonicalException();
}

}  // namespace

void CCFValueHolder::SetFloat(float value)
{
    SetScalar(m_Value, CCFValue::FLOAT, value, &CCFValue::SetFloat, &CCFValue::NewFloat);
}

void CCFValueHolder::SetBool(uint8_t value)
{
    SetScalar(m_Value, CCFValue::BOOLEAN, value, &CCFValue::SetBool, &CCFValue::NewBool);
}

void CCFValueHolder::SetLong(int32_t value)
{
    SetScalar(m_Value, CCFValue::LONG, value, &CCFValue::SetLong, &CCFValue::NewLong);
}

void CCFValueHolder::SetVector2(const CVector2& value)
{
    SetTyped(m_Value, CCFValue::VECTOR2, value, &CCFValue::SetVector2, &CCFValue::NewVector2);
}

void CCFValueHolder::SetVector3(const CVector3& value)
{
    SetTyped(m_Value, CCFValue::VECTOR3, value, &CCFValue::SetVector3, &CCFValue::NewVector3);
}

void CCFValueHolder::SetRotation(const CRotation& value)
{
    SetTyped(m_Value, CCFValue::ROTATION, value, &CCFValue::SetRotation, &CCFValue::NewRotation);
}

void CCFValueHolder::SetColor(const CCFColor& value)
{
    SetTyped(m_Value, CCFValue::COLOR, value, &CCFValue::SetColor, &CCFValue::NewColor);
}

void CCFValueHolder::SetGuid(const CGUID& value)
{
    SetTyped(m_Value, CCFValue::GUID, value, &CCFValue::SetGuid, &CCFValue::NewGuid);
}

void CCFValueHolder::SetString(const CCFWideString& value)
{
    SetTyped(m_Value, CCFValue::STRING, value, &CCFValue::SetString, &CCFValue::NewString);
}

void CCFValueHolder::SetStringList(const CCFWideStringArray& value)
{
    SetTyped(m_Value, CCFValue::STRINGLIST, value, &CCFValue::SetStringList, &CCFValue::NewStringList);
}

void CCFValueHolder::SetList(const CCFValueList& value)
{
    SetTyped(m_Value, CCFValue::LIST, value, &CCFValue::SetList, &CCFValue::NewList);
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
    m_Value = std::move(converted);
    if (!m_Value)
        ThrowCanonicalException();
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
