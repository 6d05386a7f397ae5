/*
 * Carries typed values between scripts and outside objects: the typed setters all go through the
 * virtual Set, which stores a copy of the data or, for an object, the bare pointer, and GetData
 * hands it back in the same form.
 */
#include "playback/presentation/NativeObject.h"

#include <algorithm>

void IDynamicValue::SetObject(INativeObject* object)
{
    Set(kDynamicObject, object);
}
void IDynamicValue::SetText(const char16_t* text)
{
    Set(kDynamicText, text);
}
void IDynamicValue::SetString(const char16_t* text)
{
    Set(kDynamicText, text);
}
void IDynamicValue::SetNumber(float value)
{
    Set(kDynamicNumber, &value);
}
void IDynamicValue::SetInteger(int32_t value)
{
    Set(kDynamicInteger, &value);
}
void IDynamicValue::SetBoolean(bool value)
{
    Set(kDynamicBoolean, &value);
}

const void* CDynamicValue::GetData() const
{
    switch (m_Type) {
        case kDynamicBoolean:
        case kDynamicInteger:
        case kDynamicNumber:
            // All union members share this address, so the caller must read it as the type GetType
            // reports.
            return &m_Value;
        case kDynamicText:
            return m_Text.GetText();
        case kDynamicObject:
            return m_Value.object;
        default:
            return nullptr;
    }
}

void CDynamicValue::Set(int32_t type, const void* data)
{
    // Null data stores false, 0, 0.0 or an empty text. A text stays in m_Text when another type
    // follows.
    m_Type = type;
    switch (type) {
        case kDynamicBoolean:
            m_Value.boolean = data && *static_cast<const bool*>(data);
            break;
        case kDynamicInteger:
            m_Value.integer = data ? *static_cast<const int32_t*>(data) : 0;
            break;
        case kDynamicNumber:
            m_Value.number = data ? *static_cast<const float*>(data) : 0.0f;
            break;
        case kDynamicText:
            m_Text = data ? CString(static_cast<const char16_t*>(data)) : CString();
            break;
        case kDynamicObject:
            // The pointer must have been an INativeObject* when it became void*, as in SetObject;
            // a derived class's pointer would not be adjusted here.
            m_Value.object = static_cast<INativeObject*>(const_cast<void*>(data));
            break;
        default:
            break;
    }
}

void CopyNativeName(const CString& text, int32_t capacity, char16_t* buffer)
{
    if (!buffer || capacity <= 0)
        return;
    // One place is kept for the terminator: six characters into a capacity of 4 copy three.
    const int32_t length = std::min(text.GetLength(), capacity - 1);
    std::copy_n(text.GetText(), length, buffer);
    buffer[length] = u'\0';
}
