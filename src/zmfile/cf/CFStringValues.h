// The text kinds. A STRING gives and takes every scalar kind except GUID,
// and string lists, through their text forms. A STRINGLIST gives and takes
// its text form and, as a LONG, its selected index.
#pragma once

#include "zmfile/cf/CFValue.h"

// The text is its only member, and it has to stay within the inline room: CopyInto and MoveInto
// build it through PlaceInline, whose static_assert stops the build once the class exceeds 24
// bytes or needs more than pointer alignment.
class CCFStringValue : public CCFValue {
public:
    explicit CCFStringValue(const CCFWideString& text = CCFWideString()) : m_Text(text) {}
    // Must not throw, because MoveInto runs it under its own noexcept and an exception there would
    // end the program.
    explicit CCFStringValue(CCFWideString&& text) noexcept : m_Text(std::move(text)) {}
    int32_t GetType() const override { return STRING; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValue* CopyInto(void* storage) const override { return PlaceInline<CCFStringValue>(storage, m_Text); }
    CCFValue* MoveInto(void* storage) noexcept override
    {
        return PlaceInline<CCFStringValue>(storage, std::move(m_Text));
    }
    // Points at the member itself, so edits through it change this value at once. The pointer is
    // good only while this object lives, and an inline value is destroyed when its holder is moved
    // from.
    CCFWideString* GetStringRef() override { return &m_Text; }
    const CCFWideString* FindText() const override { return &m_Text; }

    bool GetString(CCFWideString& out) const override;
    bool SetString(const CCFWideString& text) override;
    // Can drop the result, since SetString of this class returns true for every text.
    void AssignText(const CCFWideString& text) { SetString(text); }

    bool GetFloat(float& out) const override;
    bool GetBool(uint8_t& out) const override;
    bool GetLong(int32_t& out) const override;
    bool GetVector2(CVector2& out) const override;
    bool GetVector3(CVector3& out) const override;
    bool GetRotation(CRotation& out) const override;
    bool GetColor(CCFColor& out) const override;
    bool GetStringList(CCFWideStringArray& out) const override;

    bool SetFloat(float value) override;
    bool SetBool(uint8_t value) override;
    bool SetLong(int32_t value) override;
    bool SetVector2(const CVector2& value) override;
    bool SetVector3(const CVector3& value) override;
    bool SetRotation(const CRotation& value) override;
    bool SetColor(const CCFColor& value) override;
    bool SetStringList(const CCFWideStringArray& value) override;

private:
    CCFWideString m_Text;
};

// Overrides neither CopyInto nor MoveInto, so both give null and a holder that copies or attaches
// such a value keeps it on the heap.
class CCFStringListValue : public CCFValue {
public:
    explicit CCFStringListValue(const CCFWideStringArray& list = CCFWideStringArray()) : m_List(list) {}
    int32_t GetType() const override { return STRINGLIST; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFWideStringArray* GetStringListRef() override { return &m_List; }

    bool GetStringList(CCFWideStringArray& out) const override;
    bool SetStringList(const CCFWideStringArray& list) override;
    void AssignArray(const CCFWideStringArray& list) { SetStringList(list); }
    bool GetString(CCFWideString& out) const override;
    bool SetString(const CCFWideString& text) override;
    // The selected index; setting it does not check it against the items.
    bool GetLong(int32_t& out) const override;
    bool SetLong(int32_t value) override;

private:
    CCFWideStringArray m_List;
};
