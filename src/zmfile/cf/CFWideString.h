// Text of the canonical form: UTF-16 units with a length that counts the
// terminating NUL, and the item array of a string-list value.
//
// The empty string is a null buffer with length 0; a stored non-empty string
// always ends in a NUL, so "a" is two units long.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text/CString.h"

class CCFWideString {
public:
    CCFWideString() = default;
    // A copy of a NUL-terminated text (null gives the empty string).
    explicit CCFWideString(const char16_t* text);
    CCFWideString(const CCFWideString& other);
    CCFWideString(CCFWideString&& other) noexcept;
    CCFWideString& operator=(const CCFWideString& other);
    CCFWideString& operator=(CCFWideString&& other) noexcept;
    ~CCFWideString() = default;

    // n units with a NUL in the last one; n below 1 leaves the string empty.
    void Allocate(int32_t n);
    // Copies count units and terminates them when the last one is not NUL.
    // A count of 0, or a lone NUL, gives the empty string; one other unit
    // gives a one-character string.
    void Assign(const char16_t* units, int32_t count);
    // Copies count units and forces the last one to NUL (count includes the
    // terminator's place).
    void AssignChars(const char16_t* units, int32_t count);
    // count bytes, each widened as a signed 8-bit number, the last forced to NUL.
    void AssignNarrow(const char* bytes, int32_t count);
    // Copies the text of a UTF-16 string of any length.
    void AssignText(const std::u16string& text);

    // The low byte of every unit, terminator included (empty for the empty string).
    std::string ToNarrow() const;
    // A copy of every unit, terminator included.
    std::u16string ToWide() const;
    // The characters without the terminator.
    std::u16string ToText() const;

    // Appends the characters of other; nothing when other has none.
    void Append(const CCFWideString& other);

    static CCFWideString FromString(const CString& text);
    // Shares the block of an equal text while a sharing table is in use on
    // this thread (CTextSharing).
    CString ToString() const;

    // Same length and the same units up to the first NUL.
    bool Equals(const CCFWideString& other) const;
    // Shorter first; equal lengths compare units.
    bool Less(const CCFWideString& other) const;
    bool operator==(const CCFWideString& other) const { return Equals(other); }

    const char16_t* GetUnits() const { return m_Units.get(); }
    char16_t* GetBuffer() { return m_Units.get(); }
    int32_t GetLength() const { return m_Length; }
    // True when there is no character before the terminator.
    bool HasNoText() const { return m_Length < 2; }
    void Clear();

private:
    std::unique_ptr<char16_t[]> m_Units;
    int32_t m_Length = 0;
};

// The content of a string-list value: its items and the selected index. The
// index is not checked against the items.
class CCFWideStringArray {
public:
    CCFWideStringArray() = default;

    int32_t GetCount() const { return static_cast<int32_t>(m_Items.size()); }
    // Raises CCanonicalException outside 0..count-1.
    const CCFWideString& GetItem(int32_t index) const;
    CCFWideString& GetItem(int32_t index);
    int32_t GetIndex() const { return m_Index; }
    void SetIndex(int32_t index) { m_Index = index; }

    // n empty items in place of the old ones (none for n below 1).
    void Resize(int32_t n);
    void Clear() { m_Items.clear(); }
    void Append(const CCFWideString& item) { m_Items.push_back(item); }

    bool operator==(const CCFWideStringArray& other) const;

private:
    std::vector<CCFWideString> m_Items;
    int32_t m_Index = 0;
};
