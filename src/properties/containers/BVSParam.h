// One published parameter of a behaviour: its name, descriptor fields and its
// value. Property containers hold these through their parameter holder; the
// loading layer adds the parameter's text forms and descriptor operations.
#pragma once

#include <cstdint>

#include "foundation/memory/SmallObjectPool.h"
#include "foundation/text/CString.h"
#include "properties/attributes/Attribute.h"

class CBVSParam : public CPooledAllocation<CBVSParam> {
public:
    CBVSParam() = default;
    // Copies are deep: the value gets shared values of its own.
    CBVSParam(const CBVSParam& other);
    CBVSParam& operator=(const CBVSParam& other)
    {
        Assign(other);
        return *this;
    }
    virtual ~CBVSParam() = default;

    // Every field; the copied value is unshared, so the two parameters never
    // see each other's changes. Assigning a parameter to itself does nothing.
    void Assign(const CBVSParam& other);
    // Formal name, help, animatable flag, range, subtype (through SetSubtype,
    // so a text subtype makes this a text parameter), publish level and
    // read-only flag; the name and value stay.
    void CopyDescriptor(const CBVSParam& other);
    // Every field equal (values by their contents).
    bool operator==(const CBVSParam& other) const;
    bool operator!=(const CBVSParam& other) const { return !(*this == other); }

    const CString& GetName() const { return m_Name; }
    void SetName(const CString& name)
    {
        m_Name = name;
        NoteRenamed();
    }
    const CString& GetFormalName() const { return m_FormalName; }
    void SetFormalName(const CString& name) { m_FormalName = name; }
    const CString& GetHelp() const { return m_Help; }
    void SetHelp(const CString& help) { m_Help = help; }
    // Minimum and maximum both 0: no range given.
    float GetMin() const { return m_Min; }
    float GetMax() const { return m_Max; }
    void SetMin(float min) { m_Min = min; }
    void SetMax(float max) { m_Max = max; }
    void SetRange(float min, float max)
    {
        m_Min = min;
        m_Max = max;
    }
    bool IsAnimatable() const { return m_Animatable; }
    void SetAnimatable(bool animatable) { m_Animatable = animatable; }
    // 1 hidden ... 5 shared; 0 for none.
    int32_t GetPublishLevel() const { return m_PublishLevel; }
    // True when the level changed.
    bool SetPublishLevel(int32_t level)
    {
        const bool changed = level != m_PublishLevel;
        m_PublishLevel = level;
        return changed;
    }
    bool IsReadOnly() const { return m_ReadOnly; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    // The attribute tag of the value; 0 when unset.
    int32_t GetType() const { return m_Type; }
    // Plain vectors, rotations and colours (tags 4 to 7) are refused with the
    // generic failure, the tag already stored: parameters hold them shared.
    void SetType(int32_t type);
    // 1 marks a text value that names another asset; every subtype from 1 to
    // 10 makes the parameter a text parameter.
    int32_t GetSubtype() const { return m_Subtype; }
    void SetSubtype(int32_t subtype);
    // Puts back a type that SetSubtype replaced, without SetType's refusal
    // (the tag was accepted, or stored, before).
    void KeepType(int32_t type) { m_Type = type; }

    // The value itself; script setters change it in place.
    CAttribute& GetValue() { return m_Value; }
    const CAttribute& GetValue() const { return m_Value; }
    const CAttribute& GetValueConst() const { return m_Value; }
    // A value of the parameter's type is copied, any other converted to it;
    // either way the stored value shares nothing with the caller.
    void SetValue(const CAttribute& value);

    // Text forms, as files and scripts give them. Reading keeps the text and
    // parses it by the type: numbers read "%ld" / "%f" (0 when none reads),
    // a boolean is any non-zero number, vectors and rotations read three
    // floats (rotations in degrees), colours four 0..255 channels, an event
    // source takes the text as its name. A data list reads "a,b,c;1" (items
    // and selection), "a,b" (items, first selected) or "2" (selection only).
    // A type outside those raises the generic failure, the text kept.
    void SetValueFromText(const CString& text);
    // The value as text; true is "-1", a data list gives its selected index,
    // floats and angles six decimals. Other types raise the generic failure.
    CString GetValueAsText() const;
    // The form written to files: a data list as "items,...;selected", every
    // other type as GetValueAsText.
    CString GetValueText() const;
    // The text last given to SetValueFromText.
    const CString& GetStoredValueText() const { return m_ValueText; }

private:
    friend class CDynamicParamHolder;
    // A stored parameter renamed leaves its holder's name index stale.
    void NoteRenamed()
    {
        if (m_HolderIndexStale)
            *m_HolderIndexStale = true;
    }

    CString m_Name;
    CString m_FormalName;
    CString m_Help;
    CString m_ValueText;
    int32_t m_Type = 0;
    bool m_Animatable = false;
    float m_Min = 0.0f;
    float m_Max = 0.0f;
    CAttribute m_Value;
    int32_t m_Subtype = 0;
    int32_t m_PublishLevel = 2;  // basic
    bool m_ReadOnly = false;
    // Set by the holder that stores this parameter; never copied.
    bool* m_HolderIndexStale = nullptr;
};
