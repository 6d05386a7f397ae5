// The system's one wide formatter and scanner.
//
// Format texts follow the Windows wide-printf conventions that every format of
// the system is written for: "%s" takes UTF-16 text and "%S" 8-bit text, "%d",
// "%ld", "%lu", "%lX" are 32-bit whatever the host's long is, "%hd"/"%hu" are
// 16-bit, "%I64d"/"%lld" are 64-bit, "%c" is a UTF-16 character. Numbers are
// always formatted and read in the C locale.
//
// Arguments are passed as typed CFormatArg values, so a mismatched conversion
// can never read garbage: an integer conversion given a float converts it, and
// a conversion with no usable argument writes "<?>".
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

class CFormatArg {
public:
    enum class Kind : uint8_t { Signed, Unsigned, Double, WideText, NarrowText, Pointer };

    CFormatArg(bool v) : m_Kind(Kind::Signed), m_Signed(v ? 1 : 0) {}
    CFormatArg(char v) : m_Kind(Kind::Signed), m_Signed(static_cast<signed char>(v)) {}
    CFormatArg(signed char v) : m_Kind(Kind::Signed), m_Signed(v) {}
    CFormatArg(unsigned char v) : m_Kind(Kind::Unsigned), m_Unsigned(v) {}
    CFormatArg(char16_t v) : m_Kind(Kind::Unsigned), m_Unsigned(v) {}
    CFormatArg(short v) : m_Kind(Kind::Signed), m_Signed(v) {}
    CFormatArg(unsigned short v) : m_Kind(Kind::Unsigned), m_Unsigned(v) {}
    CFormatArg(int v) : m_Kind(Kind::Signed), m_Signed(v) {}
    CFormatArg(unsigned v) : m_Kind(Kind::Unsigned), m_Unsigned(v) {}
    CFormatArg(long v) : m_Kind(Kind::Signed), m_Signed(v) {}
    CFormatArg(unsigned long v) : m_Kind(Kind::Unsigned), m_Unsigned(v) {}
    CFormatArg(long long v) : m_Kind(Kind::Signed), m_Signed(v) {}
    CFormatArg(unsigned long long v) : m_Kind(Kind::Unsigned), m_Unsigned(v) {}
    CFormatArg(float v) : m_Kind(Kind::Double), m_Double(v) {}
    CFormatArg(double v) : m_Kind(Kind::Double), m_Double(v) {}
    CFormatArg(const char16_t* v) : m_Kind(Kind::WideText), m_Wide(v) {}
    CFormatArg(const char* v) : m_Kind(Kind::NarrowText), m_Narrow(v) {}
    CFormatArg(const std::u16string& v) : m_Kind(Kind::WideText), m_Wide(v.c_str()) {}
    CFormatArg(const void* v) : m_Kind(Kind::Pointer), m_Pointer(v) {}
    // Any text object that hands out its UTF-16 text (CString does).
    template <class T>
    requires requires(const T& t)
    {
        {
            t.GetText()
            } -> std::convertible_to<const char16_t*>;
    }
    CFormatArg(const T& text) : m_Kind(Kind::WideText), m_Wide(text.GetText()) {}

    Kind GetKind() const { return m_Kind; }
    int64_t AsSigned() const;
    uint64_t AsUnsigned() const { return static_cast<uint64_t>(AsSigned()); }
    double AsDouble() const;
    const char16_t* AsWide() const { return m_Kind == Kind::WideText ? m_Wide : nullptr; }
    const char* AsNarrow() const { return m_Kind == Kind::NarrowText ? m_Narrow : nullptr; }
    bool IsText() const { return m_Kind == Kind::WideText || m_Kind == Kind::NarrowText; }

private:
    Kind m_Kind;
    union {
        int64_t m_Signed;
        uint64_t m_Unsigned;
        double m_Double;
        const char16_t* m_Wide;
        const char* m_Narrow;
        const void* m_Pointer;
    };
};

// Formats into a growing UTF-16 string.
std::u16string FormatWideArgs(const char16_t* format, std::span<const CFormatArg> args);

template <class... Args>
std::u16string FormatWide(const char16_t* format, const Args&... args)
{
    const CFormatArg list[sizeof...(Args) + 1] = {CFormatArg(args)..., CFormatArg(0)};
    return FormatWideArgs(format, std::span<const CFormatArg>(list, sizeof...(Args)));
}

// A destination of the scanner. "%d"/"%ld"/"%i"/"%u"/"%lu"/"%x" fill 32-bit
// integers, "%hd"/"%hu" 16-bit ones, "%I64d"/"%lld" 64-bit ones, "%f"/"%e"/"%g"
// a float and "%lf" a double, "%s" a UTF-16 string (one word), "%c" a character.
class CScanArg {
public:
    enum class Kind : uint8_t { Int16, UInt16, Int32, UInt32, Int64, UInt64, Float, Double, Text, Char };
    CScanArg(int16_t* p) : m_Kind(Kind::Int16), m_Target(p) {}
    CScanArg(uint16_t* p) : m_Kind(Kind::UInt16), m_Target(p) {}
    CScanArg(int32_t* p) : m_Kind(Kind::Int32), m_Target(p) {}
    CScanArg(uint32_t* p) : m_Kind(Kind::UInt32), m_Target(p) {}
    CScanArg(int64_t* p) : m_Kind(Kind::Int64), m_Target(p) {}
    CScanArg(uint64_t* p) : m_Kind(Kind::UInt64), m_Target(p) {}
    CScanArg(float* p) : m_Kind(Kind::Float), m_Target(p) {}
    CScanArg(double* p) : m_Kind(Kind::Double), m_Target(p) {}
    CScanArg(std::u16string* p) : m_Kind(Kind::Text), m_Target(p) {}
    CScanArg(char16_t* p) : m_Kind(Kind::Char), m_Target(p) {}

    Kind GetKind() const { return m_Kind; }
    void* GetTarget() const { return m_Target; }

private:
    Kind m_Kind;
    void* m_Target;
};

// Reads values from text as swscanf does in the C locale. Returns the number
// of values stored, or -1 when the text ended before the first conversion.
// A destination whose kind does not fit its conversion is converted to it
// (a "%f" into an int32 stores the truncated value).
int ScanWideArgs(const char16_t* text, const char16_t* format, std::span<const CScanArg> args);

template <class... Args>
int ScanWide(const char16_t* text, const char16_t* format, Args... targets)
{
    const CScanArg list[sizeof...(Args) + 1] = {CScanArg(targets)..., CScanArg(static_cast<int32_t*>(nullptr))};
    return ScanWideArgs(text, format, std::span<const CScanArg>(list, sizeof...(Args)));
}
