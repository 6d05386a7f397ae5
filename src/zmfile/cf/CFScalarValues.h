// The value classes of the fixed-size kinds. Each gives and takes its own kind
// and its text form (GUID has no text form); LONG also gives COLOR (its four
// bytes, lowest first, as R, G, B, A) and takes a string list's selected index.
#pragma once

#include "zmfile/cf/CFValue.h"

class CCFFloatValue : public CCFValue {
public:
    explicit CCFFloatValue(float value = 0.0f) : m_Value(value) {}
    int32_t GetType() const override { return FLOAT; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValue* CopyInto(void* storage) const override;
    bool GetFloat(float& out) const override;
    bool SetFloat(float value) override;
    bool GetString(CCFWideString& out) const override;
    bool SetString(const CCFWideString& text) override;

private:
    float m_Value;
};

// One byte; 1 means true. Its text is "-1" for true.
class CCFBoolValue : public CCFValue {
public:
    explicit CCFBoolValue(uint8_t value = 0) : m_Value(value) {}
    int32_t GetType() const override { return BOOLEAN; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValue* CopyInto(void* storage) const override;
    bool GetBool(uint8_t& out) const override;
    bool SetBool(uint8_t value) override;
    bool GetString(CCFWideString& out) const override;
    bool SetString(const CCFWideString& text) override;

private:
    uint8_t m_Value;
};

class CCFLongValue : public CCFValue {
public:
    explicit CCFLongValue(int32_t value = 0) : m_Value(value) {}
    int32_t GetType() const override { return LONG; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValue* CopyInto(void* storage) const override;
    bool GetLong(int32_t& out) const override;
    bool SetLong(int32_t value) override;
    bool GetString(CCFWideString& out) const override;
    bool SetString(const CCFWideString& text) override;
    bool GetColor(CCFColor& out) const override;
    // Takes the list's selected index as its value.
    bool SetStringList(const CCFWideStringArray& list) override;
    // Writes the value as the selected index of the list.
    void CopyIndexTo(CCFWideStringArray& list) const { list.SetIndex(m_Value); }

private:
    int32_t m_Value;
};

class CCFVector2Value : public CCFValue {
public:
    explicit CCFVector2Value(const CVector2& value = CVector2()) : m_Value(value) {}
    int32_t GetType() const override { return VECTOR2; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValue* CopyInto(void* storage) const override;
    bool GetVector2(CVector2& out) const override;
    bool SetVector2(const CVector2& value) override;
    bool GetString(CCFWideString& out) const override;
    bool SetString(const CCFWideString& text) override;

private:
    CVector2 m_Value;
};

// Three floats, kept without CVector3's own table of virtual functions so
// that the values below fit a holder's inline room.
struct CCFFloat3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    void Set(float x_, float y_, float z_) { x = x_, y = y_, z = z_; }
    CVector3 ToVector() const { return CVector3(x, y, z); }
};

class CCFVector3Value : public CCFValue {
public:
    explicit CCFVector3Value(const CVector3& value = CVector3()) : m_Value{value.x, value.y, value.z} {}
    int32_t GetType() const override { return VECTOR3; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValue* CopyInto(void* storage) const override;
    bool GetVector3(CVector3& out) const override;
    bool SetVector3(const CVector3& value) override;
    bool GetString(CCFWideString& out) const override;
    bool SetString(const CCFWideString& text) override;

private:
    CCFFloat3 m_Value;
};

// The three angles exactly as stored in the rotation (radians in a
// CRotation); the text form shows the same numbers.
class CCFRotationValue : public CCFValue {
public:
    explicit CCFRotationValue(const CRotation& value = CRotation()) : m_Value{value.x, value.y, value.z} {}
    int32_t GetType() const override { return ROTATION; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValue* CopyInto(void* storage) const override;
    bool GetRotation(CRotation& out) const override;
    bool SetRotation(const CRotation& value) override;
    bool GetString(CCFWideString& out) const override;
    bool SetString(const CCFWideString& text) override;

private:
    CCFFloat3 m_Value;
};

class CCFColorValue : public CCFValue {
public:
    explicit CCFColorValue(const CCFColor& value = CCFColor()) : m_Value(value) {}
    int32_t GetType() const override { return COLOR; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValue* CopyInto(void* storage) const override;
    bool GetColor(CCFColor& out) const override;
    bool SetColor(const CCFColor& value) override;
    bool GetString(CCFWideString& out) const override;
    bool SetString(const CCFWideString& text) override;

private:
    CCFColor m_Value;
};

class CCFGuidValue : public CCFValue {
public:
    explicit CCFGuidValue(const CGUID& value = CGUID()) : m_Value(value) {}
    int32_t GetType() const override { return GUID; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValue* CopyInto(void* storage) const override;
    bool GetGuid(CGUID& out) const override;
    bool SetGuid(const CGUID& value) override;

private:
    CGUID m_Value;
};
