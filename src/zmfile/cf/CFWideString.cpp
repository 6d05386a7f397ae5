/*
 * Stores UTF-16 text in an owned buffer whose length includes the terminator, and keeps lists of
 * such texts. The assigning methods differ in how they treat the last unit: Assign adds a NUL when
 * there is none, while AssignChars and AssignNarrow overwrite whatever stands there. Clear
 * restores the empty state of null buffer and zero length, which the other methods test through
 * the length before they touch the buffer.
 */
#include "zmfile/cf/CFWideString.h"

#include <algorithm>

#include "foundation/text/TextSharing.h"
#include "zmfile/cf/CanonicalException.h"

CCFWideString::CCFWideString(const char16_t* text)
{
    if (text)
        AssignText(std::u16string(text));
}

CCFWideString::CCFWideString(const CCFWideString& other)
{
    if (other.m_Length > 0)
        AssignChars(other.m_Units.get(), other.m_Length);
}

CCFWideString::CCFWideString(CCFWideString&& other) noexcept
    : m_Units(std::move(other.m_Units)), m_Length(other.m_Length)
{
    // The moved-from buffer is now null, so its length must drop to 0 as well, or later reads
    // would go through a null pointer.
    other.m_Length = 0;
}

CCFWideString& CCFWideString::operator=(const CCFWideString& other)
{
    if (this != &other) {
        if (other.m_Length > 0)
            AssignChars(other.m_Units.get(), other.m_Length);
        else
            Clear();
    }
    return *this;
}

CCFWideString& CCFWideString::operator=(CCFWideString&& other) noexcept
{
    if (this != &other) {
        m_Units = std::move(other.m_Units);
        m_Length = other.m_Length;
        other.m_Length = 0;
    }
    return *this;
}

void CCFWideString::Clear()
{
    m_Units.reset();
    m_Length = 0;
}

void CCFWideString::Allocate(int32_t n)
{
    Clear();
    if (n < 1)
        return;
    // make_unique zeroes the array, so the last unit is already a NUL and the text stays empty
    // until the buffer is filled.
    m_Units = std::make_unique<char16_t[]>(static_cast<size_t>(n));
    m_Length = n;
}

void CCFWideString::Assign(const char16_t* units, int32_t count)
{
    // A single character without its terminator is still a text: only an
    // empty input or a lone NUL gives the empty string.
    if (!units || count < 1 || (count == 1 && units[0] == 0)) {
        Clear();
        return;
    }
    // The units "ab" with count 2 get an extra place and a length of 3; "ab" with its NUL and
    // count 3 also ends with length 3.
    const bool terminated = units[count - 1] == 0;
    std::unique_ptr<char16_t[]> copy = std::make_unique<char16_t[]>(static_cast<size_t>(count) + (terminated ? 0 : 1));
    std::copy(units, units + count, copy.get());
    // The old buffer is released only after the copy is complete, so units may point into this
    // string's own buffer, and a failed allocation leaves the string as it was.
    m_Units = std::move(copy);
    m_Length = count + (terminated ? 0 : 1);
}

void CCFWideString::AssignChars(const char16_t* units, int32_t count)
{
    if (!units || count < 1) {
        Clear();
        return;
    }
    std::unique_ptr<char16_t[]> copy = std::make_unique<char16_t[]>(static_cast<size_t>(count));
    std::copy(units, units + count, copy.get());
    // The last unit is lost if it was a character: "abc" with count 3 becomes "ab".
    copy[static_cast<size_t>(count) - 1] = 0;
    m_Units = std::move(copy);
    m_Length = count;
}

void CCFWideString::AssignNarrow(const char* bytes, int32_t count)
{
    if (!bytes || count < 1) {
        Clear();
        return;
    }
    std::unique_ptr<char16_t[]> wide = std::make_unique<char16_t[]>(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        wide[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(bytes[i])));
    wide[static_cast<size_t>(count) - 1] = 0;
    m_Units = std::move(wide);
    m_Length = count;
}

void CCFWideString::AssignText(const std::u16string& text)
{
    // The terminator of the std::u16string is copied with the characters.
    Assign(text.c_str(), static_cast<int32_t>(text.size()) + 1);
}

std::string CCFWideString::ToNarrow() const
{
    std::string narrow(static_cast<size_t>(m_Length), '\0');
    for (int32_t i = 0; i < m_Length; ++i)
        narrow[static_cast<size_t>(i)] = static_cast<char>(m_Units[i] & 0xFF);
    return narrow;
}

std::u16string CCFWideString::ToWide() const
{
    return m_Length > 0 ? std::u16string(m_Units.get(), static_cast<size_t>(m_Length)) : std::u16string();
}

std::u16string CCFWideString::ToText() const
{
    return m_Length > 1 ? std::u16string(m_Units.get(), static_cast<size_t>(m_Length) - 1) : std::u16string();
}

void CCFWideString::Append(const CCFWideString& other)
{
    if (other.HasNoText())
        return;
    if (HasNoText()) {
        *this = CCFWideString(other);
        return;
    }
    // Both lengths count a terminator but the result needs only one: "ab" and "cd" give 3 + 3 - 1
    // = 5.
    const int32_t length = m_Length + other.m_Length - 1;
    std::unique_ptr<char16_t[]> joined = std::make_unique<char16_t[]>(static_cast<size_t>(length));
    // This string's terminator is left out, and the one copied with other ends the result. Since
    // joined is filled before m_Units is replaced, a string can be appended to itself.
    std::copy(m_Units.get(), m_Units.get() + m_Length - 1, joined.get());
    std::copy(other.m_Units.get(), other.m_Units.get() + other.m_Length, joined.get() + m_Length - 1);
    m_Units = std::move(joined);
    m_Length = length;
}

CCFWideString CCFWideString::FromString(const CString& text)
{
    CCFWideString result;
    // The extra unit is the terminator's place, which AssignChars sets to NUL.
    if (!text.IsEmpty())
        result.AssignChars(text.GetText(), text.GetLength() + 1);
    return result;
}

CString CCFWideString::ToString() const
{
    return m_Length > 1 ? CTextSharing::Make(m_Units.get(), m_Length - 1) : CString();
}

namespace {

// Compares units up to the first NUL of either text; both have length units.
int CompareUnits(const char16_t* a, const char16_t* b, int32_t length)
{
    for (int32_t i = 0; i < length; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0)
            break;
    }
    return 0;
}

}  // namespace

bool CCFWideString::Equals(const CCFWideString& other) const
{
    // The lengths must be compared first, because CompareUnits reads the same number of units from
    // both buffers. Two empty strings compare equal without their null buffers being read.
    return m_Length == other.m_Length && CompareUnits(m_Units.get(), other.m_Units.get(), m_Length) == 0;
}

bool CCFWideString::Less(const CCFWideString& other) const
{
    // This is not alphabetical order: "b" comes before "aa" because it is shorter.
    if (m_Length != other.m_Length)
        return m_Length < other.m_Length;
    return CompareUnits(m_Units.get(), other.m_Units.get(), m_Length) < 0;
}

const CCFWideString& CCFWideStringArray::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        Zevro::ThrowCanonicalException();
    return m_Items[static_cast<size_t>(index)];
}

CCFWideString& CCFWideStringArray::GetItem(int32_t index)
{
    // The const overload does the range check; casting its result back is valid because this
    // object is not const.
    return const_cast<CCFWideString&>(static_cast<const CCFWideStringArray&>(*this).GetItem(index));
}

void CCFWideStringArray::Resize(int32_t n)
{
    // Clearing first makes every item a new empty one; resize alone would keep the old items. The
    // selected index is not changed.
    m_Items.clear();
    if (n > 0)
        m_Items.resize(static_cast<size_t>(n));
}

bool CCFWideStringArray::operator==(const CCFWideStringArray& other) const
{
    return m_Index == other.m_Index && m_Items == other.m_Items;
}
