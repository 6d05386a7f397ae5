/*
 * Formats and scans UTF-16 text in the manner of printf and scanf, with Windows length modifiers.
 * FormatWideArgs parses each conversion into a Spec, takes the next argument and passes both to an
 * Append helper, which for numbers rebuilds a narrow format for snprintf. ScanWideArgs walks text
 * and format side by side, lets the C library parse a narrow copy of each number, and leaves it to
 * Store to convert the value to the target's type. Arguments and targets carry their own kind, and
 * the code goes by that where the format disagrees.
 */
#include "foundation/text/WideFormat.h"

#include <locale.h>
#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/math/FloatToInt.h"
#include "foundation/text/TextConvert.h"

namespace {

// Numbers are written and read in the C locale whatever the process's locale
// (a GUI toolkit may switch LC_NUMERIC to the user's).
locale_t CLocale()
{
    // Made once, on first use, and kept for the life of the process, so no thread is left with a
    // freed locale.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// uselocale switches the calling thread only, so other threads keep their locale. The destructor
// puts back what the constructor found, on every way out of the scope.
class CScopedCLocale {
public:
    CScopedCLocale() : m_Old(uselocale(CLocale())) {}
    ~CScopedCLocale() { uselocale(m_Old); }

private:
    locale_t m_Old;
};

// For integers, Default, Long and LongDouble all end in the 32-bit case of AppendNumber; LongLong,
// Int64 and SizeT keep all 64 bits.
enum class Size { Default, Short, Char, Long, LongLong, Int64, SizeT, LongDouble };

// A width or precision of -1 means not given, which is not the same as 0: "%f" writes six
// decimals, "%.0f" none.
struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = -1;
    int precision = -1;
    Size size = Size::Default;
    char16_t conv = 0;
};

void AppendAscii(std::u16string& out, const char* text, size_t n)
{
    // Going through unsigned char keeps a byte of 0x80 or above from being sign-extended into
    // 0xFF80 and up.
    for (size_t i = 0; i < n; ++i)
        out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
}

void Pad(std::u16string& out, int count, char16_t c)
{
    if (count > 0)
        out.append(static_cast<size_t>(count), c);
}

void AppendPadded(std::u16string& out, const std::u16string& body, const Spec& spec)
{
    // The width is a minimum: a longer body, or no width at all, gives a negative fill, which Pad
    // ignores. The zero flag plays no part here, so text is padded with blanks.
    int fill = spec.width - static_cast<int>(body.size());
    if (!spec.left)
        Pad(out, fill, u' ');
    out += body;
    if (spec.left)
        Pad(out, fill, u' ');
}

// Builds the narrow printf spec for one numeric conversion and formats it.
void AppendNumber(std::u16string& out, const Spec& spec, const CFormatArg& arg)
{
    // The longest format takes 31 bytes: the percent sign, five flags, ten width digits, a point
    // with ten precision digits, "ll", the conversion and the closing zero.
    char fmt[32];
    char* f = fmt;
    *f++ = '%';
    if (spec.left)
        *f++ = '-';
    if (spec.plus)
        *f++ = '+';
    if (spec.space)
        *f++ = ' ';
    if (spec.alt)
        *f++ = '#';
    if (spec.zero)
        *f++ = '0';
    if (spec.width >= 0)
        f += std::snprintf(f, 12, "%d", spec.width);
    if (spec.precision >= 0)
        f += std::snprintf(f, 13, ".%d", spec.precision);

    char buf[512];
    char conv = static_cast<char>(spec.conv);
    int n = 0;
    if (conv == 'f' || conv == 'F' || conv == 'e' || conv == 'E' || conv == 'g' || conv == 'G' || conv == 'a' ||
        conv == 'A') {
        *f++ = conv;
        *f = 0;
        // Without this the decimal point would follow the thread's current locale and could come
        // out as a comma.
        CScopedCLocale c;
        n = std::snprintf(buf, sizeof buf, fmt, arg.AsDouble());
        // snprintf returns the length it needed even when it cut the result, so the second call
        // gets a buffer that fits. "%600f" of 1.0 needs 600 characters and goes this way.
        if (n >= static_cast<int>(sizeof buf)) {  // a huge value or width
            std::string big(static_cast<size_t>(n) + 1, '\0');
            std::snprintf(big.data(), big.size(), fmt, arg.AsDouble());
            AppendAscii(out, big.data(), static_cast<size_t>(n));
            return;
        }
    } else {
        bool isSigned = conv == 'd' || conv == 'i';
        // The Windows widths: no modifier and "l" are 32-bit.
        int64_t s = arg.AsSigned();
        uint64_t u = arg.AsUnsigned();
        // Cuts the value to the width the format names before it is widened again for "ll": "%hhd"
        // of 255 writes -1, and "%d" of 0x100000001 writes 1.
        switch (spec.size) {
            case Size::Char:
                s = static_cast<signed char>(s);
                u = static_cast<unsigned char>(u);
                break;
            case Size::Short:
                s = static_cast<int16_t>(s);
                u = static_cast<uint16_t>(u);
                break;
            case Size::LongLong:
            case Size::Int64:
            case Size::SizeT:
                break;
            default:
                s = static_cast<int32_t>(s);
                u = static_cast<uint32_t>(u);
                break;
        }
        *f++ = 'l';
        *f++ = 'l';
        *f++ = conv;
        *f = 0;
        // A 64-bit value has at most 22 digits, in octal, so only the width or precision can
        // outgrow buf. The 32 extra characters leave room for a sign or prefix and the closing
        // zero.
        if (spec.width >= static_cast<int>(sizeof buf) - 8 || spec.precision >= static_cast<int>(sizeof buf) - 8) {
            std::string big(static_cast<size_t>(std::max(spec.width, spec.precision)) + 32, '\0');
            n = isSigned ? std::snprintf(big.data(), big.size(), fmt, static_cast<long long>(s))
                         : std::snprintf(big.data(), big.size(), fmt, static_cast<unsigned long long>(u));
            AppendAscii(out, big.data(), static_cast<size_t>(n));
            return;
        }
        n = isSigned ? std::snprintf(buf, sizeof buf, fmt, static_cast<long long>(s))
                     : std::snprintf(buf, sizeof buf, fmt, static_cast<unsigned long long>(u));
    }
    if (n > 0)
        AppendAscii(out, buf, static_cast<size_t>(n));
}

void AppendText(std::u16string& out, const Spec& spec, const CFormatArg& arg, bool narrowConversion)
{
    std::u16string body;
    if (const char16_t* w = arg.AsWide()) {
        // The whole text is measured before the precision cuts it, so it must end in a zero even
        // under "%.3s".
        size_t n = WideTextLength(w);
        body.assign(w, n);
    } else if (const char* a = arg.AsNarrow()) {
        body = Utf8ToUtf16(a, std::strlen(a));
    } else if (arg.GetKind() == CFormatArg::Kind::Pointer) {
        body = u"(null)";
    } else {
        body = u"<?>";
    }
    (void)narrowConversion;  // the argument's own type says how to read it
    // The precision counts UTF-16 units and is applied before padding: "%5.3s" of "abcdef" writes
    // two blanks and "abc".
    if (spec.precision >= 0 && body.size() > static_cast<size_t>(spec.precision))
        body.resize(static_cast<size_t>(spec.precision));
    AppendPadded(out, body, spec);
}

void AppendChar(std::u16string& out, const Spec& spec, const CFormatArg& arg, bool narrowConversion)
{
    uint64_t v = arg.AsUnsigned();
    // The narrow form keeps the low byte only, so 0x0141 becomes 0x41, the letter A.
    char16_t c = narrowConversion ? static_cast<char16_t>(static_cast<unsigned char>(v)) : static_cast<char16_t>(v);
    AppendPadded(out, std::u16string(1, c), spec);
}

bool IsNumericKind(const CFormatArg& a)
{
    return !a.IsText();
}

}  // namespace

int64_t CFormatArg::AsSigned() const
{
    switch (m_Kind) {
        case Kind::Signed:
            return m_Signed;
        case Kind::Unsigned:
            return static_cast<int64_t>(m_Unsigned);
        case Kind::Double:
            // Casting NaN or a value beyond int64_t is undefined in C++, so these give INT64_MIN.
            // The limit of 9.2e18 lies a little inside the true one, about 9.223e18. Other values
            // lose their fraction: -3.7 gives -3.
            if (std::isnan(m_Double) || m_Double >= 9.2e18 || m_Double <= -9.2e18)
                return INT64_MIN;
            return static_cast<int64_t>(m_Double);
        case Kind::Pointer:
            return static_cast<int64_t>(reinterpret_cast<uintptr_t>(m_Pointer));
        default:
            return 0;
    }
}

double CFormatArg::AsDouble() const
{
    switch (m_Kind) {
        case Kind::Double:
            return m_Double;
        // Integers convert, so "%f" of 3 writes 3.000000. Beyond 2^53 the nearest double is used.
        case Kind::Signed:
            return static_cast<double>(m_Signed);
        case Kind::Unsigned:
            return static_cast<double>(m_Unsigned);
        default:
            return 0.0;
    }
}

std::u16string FormatWideArgs(const char16_t* format, std::span<const CFormatArg> args)
{
    std::u16string out;
    if (!format)
        return out;
    size_t next = 0;
    // Arguments are used strictly from left to right. Once they run out this gives null, which
    // value conversions write as "<?>"; spare arguments are ignored.
    auto take = [&]() -> const CFormatArg* { return next < args.size() ? &args[next++] : nullptr; };

    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            const char16_t* start = p;
            while (*p && *p != u'%')
                ++p;
            out.append(start, static_cast<size_t>(p - start));
            continue;
        }
        // Kept so that an unknown or unfinished conversion can be copied out as it was written.
        const char16_t* specStart = p++;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here, so "%05d" is the zero
        // flag and a width of 5.
        for (;; ++p) {
            if (*p == u'-')
                spec.left = true;
            else if (*p == u'+')
                spec.plus = true;
            else if (*p == u' ')
                spec.space = true;
            else if (*p == u'#')
                spec.alt = true;
            else if (*p == u'0')
                spec.zero = true;
            else
                break;
        }
        // The star takes its argument before the value does. A negative one means left-aligned: -8
        // gives a width of 8 with the left flag.
        if (*p == u'*') {
            const CFormatArg* a = take();
            int w = a ? static_cast<int32_t>(a->AsSigned()) : 0;
            if (w < 0) {
                spec.left = true;
                w = -w;
            }
            spec.width = w;
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            spec.width = 0;
            // Reading stops once the width reaches 100000, so it stays below 1000000 and the
            // multiplication can't overflow.
            while (*p >= u'0' && *p <= u'9' && spec.width < 100000)
                spec.width = spec.width * 10 + (*p++ - u'0');
        }
        if (*p == u'.') {
            ++p;
            // A point without digits means a precision of 0. A negative starred precision counts
            // as not given.
            spec.precision = 0;
            if (*p == u'*') {
                const CFormatArg* a = take();
                int v = a ? static_cast<int32_t>(a->AsSigned()) : 0;
                spec.precision = v < 0 ? -1 : v;
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9' && spec.precision < 100000)
                    spec.precision = spec.precision * 10 + (*p++ - u'0');
            }
        }
        // Longer modifiers are tried before their own beginnings: "hh" before "h", "ll" before
        // "l", "I64" and "I32" before a bare "I". Looking ahead stays inside the format, since
        // each test stops at the closing zero.
        if (p[0] == u'h' && p[1] == u'h') {
            spec.size = Size::Char;
            p += 2;
        } else if (*p == u'h') {
            spec.size = Size::Short;
            ++p;
        } else if (p[0] == u'l' && p[1] == u'l') {
            spec.size = Size::LongLong;
            p += 2;
        } else if (*p == u'l' || *p == u'w') {
            spec.size = Size::Long;
            ++p;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            spec.size = Size::Int64;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            spec.size = Size::Long;
            p += 3;
        } else if (*p == u'I' || *p == u'z' || *p == u'j' || *p == u't') {
            spec.size = Size::SizeT;
            ++p;
        } else if (*p == u'L') {
            spec.size = Size::LongDouble;
            ++p;
        }
        spec.conv = *p;
        if (!spec.conv) {  // a format ending inside a conversion: keep the text
            out.append(specStart);
            break;
        }
        ++p;
        switch (spec.conv) {
            case u'd':
            case u'i':
            case u'u':
            case u'o':
            case u'x':
            case u'X':
            case u'f':
            case u'F':
            case u'e':
            case u'E':
            case u'g':
            case u'G':
            case u'a':
            case u'A': {
                const CFormatArg* a = take();
                // The argument is used up even when it is a text and "<?>" is written, so later
                // conversions still meet their own arguments.
                if (a && IsNumericKind(*a))
                    AppendNumber(out, spec, *a);
                else
                    out += u"<?>";
                break;
            }
            case u's':
            case u'S': {
                const CFormatArg* a = take();
                if (a)
                    AppendText(out, spec, *a, spec.conv == u'S' || spec.size == Size::Short);
                else
                    out += u"<?>";
                break;
            }
            case u'c':
            case u'C': {
                const CFormatArg* a = take();
                if (a && IsNumericKind(*a))
                    AppendChar(out, spec, *a, spec.conv == u'C' || spec.size == Size::Short);
                else
                    out += u"<?>";
                break;
            }
            case u'p': {
                const CFormatArg* a = take();
                // Any width in the format is replaced by 16: a plain "%p" of 0x7FFE1234 writes
                // 000000007FFE1234.
                Spec hex = spec;
                hex.conv = u'X';
                hex.size = Size::Int64;
                hex.width = 16;
                hex.zero = true;
                if (a)
                    AppendNumber(out, hex, *a);
                else
                    out += u"<?>";
                break;
            }
            case u'n':
                take();  // never written through: a format must not store anything
                break;
            default:  // unknown conversion: copy the text as it stands
                // No value is taken for it, so the next conversion gets the argument this one
                // might have used.
                out.append(specStart, static_cast<size_t>(p - specStart));
                break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Scanner

namespace {

bool IsSpace(char16_t c)
{
    // Only ASCII blanks count; a no-break space (U+00A0) is ordinary text to the scanner.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

void Store(const CScanArg& target, long long si, unsigned long long ui, double d, bool fromFloat)
{
    void* t = target.GetTarget();
    if (!t)
        return;
    // The caller fills in either the integers or the double. The other form is derived here, so
    // that the switch below can write whatever kind the target has.
    if (fromFloat) {
        // Narrow integers take the truncating conversion the whole system uses.
        si = std::isfinite(d) && d < 9.2e18 && d > -9.2e18 ? static_cast<long long>(d) : INT64_MIN;
        if (target.GetKind() != CScanArg::Kind::Int64 && target.GetKind() != CScanArg::Kind::UInt64)
            si = FloatToInt(d);
        ui = static_cast<unsigned long long>(si);
    } else {
        d = static_cast<double>(si);
    }
    switch (target.GetKind()) {
        case CScanArg::Kind::Int16:
            *static_cast<int16_t*>(t) = static_cast<int16_t>(si);
            break;
        case CScanArg::Kind::UInt16:
            *static_cast<uint16_t*>(t) = static_cast<uint16_t>(ui);
            break;
        case CScanArg::Kind::Int32:
            *static_cast<int32_t*>(t) = static_cast<int32_t>(si);
            break;
        case CScanArg::Kind::UInt32:
            *static_cast<uint32_t*>(t) = static_cast<uint32_t>(ui);
            break;
        case CScanArg::Kind::Int64:
            *static_cast<int64_t*>(t) = si;
            break;
        case CScanArg::Kind::UInt64:
            *static_cast<uint64_t*>(t) = ui;
            break;
        case CScanArg::Kind::Float:
            // Beyond float's range a cast is undefined: saturate to infinity as the parser would.
            if (d > FLT_MAX)
                d = HUGE_VAL;
            else if (d < -FLT_MAX)
                d = -HUGE_VAL;
            *static_cast<float*>(t) = static_cast<float>(d);
            break;
        case CScanArg::Kind::Double:
            *static_cast<double*>(t) = d;
            break;
        case CScanArg::Kind::Char:
            *static_cast<char16_t*>(t) = static_cast<char16_t>(si);
            break;
        // A number read into a text is written out again in decimal: "007" under "%d" stores "7",
        // and "1F" under "%x" stores "31".
        case CScanArg::Kind::Text:
            *static_cast<std::u16string*>(t) = Utf8ToUtf16(std::to_string(si));
            break;
    }
}

// Copies the longest run of ASCII characters that may belong to a number into
// a narrow buffer, so that the C library's parser can read it.
size_t NarrowRun(const char16_t* s, size_t maxChars, char* buf, size_t bufSize)
{
    size_t n = 0;
    // Digits aren't checked here: "12,5" is copied whole, and the C parser stops at the comma. One
    // place is kept for the closing zero.
    while (n < maxChars && n + 1 < bufSize && s[n] && s[n] < 0x80 && !IsSpace(s[n])) {
        buf[n] = static_cast<char>(s[n]);
        ++n;
    }
    buf[n] = 0;
    return n;
}

}  // namespace

int ScanWideArgs(const char16_t* text, const char16_t* format, std::span<const CScanArg> args)
{
    // The result is the number of values stored. It is -1 for a null text or format, or when the
    // text ends before any conversion was tried.
    if (!text || !format)
        return -1;
    const char16_t* s = text;
    size_t next = 0;
    int stored = 0;
    bool anyConversion = false;

    for (const char16_t* p = format; *p;) {
        // A run of blanks in the format matches any number of blanks in the text, even none.
        if (IsSpace(*p)) {
            while (IsSpace(*p))
                ++p;
            while (IsSpace(*s))
                ++s;
            continue;
        }
        // Other characters must match exactly, and "%%" is compared as one percent sign. With
        // "%d,%d", the text "3,4" gives 2 and "3;4" gives 1.
        if (*p != u'%' || p[1] == u'%') {
            if (*p == u'%')
                ++p;
            if (*s == 0)
                return anyConversion ? stored : -1;
            if (*s != *p)
                return stored;
            ++s;
            ++p;
            continue;
        }
        ++p;
        bool suppress = false;
        if (*p == u'*') {
            suppress = true;
            ++p;
        }
        size_t width = 0;
        while (*p >= u'0' && *p <= u'9')
            width = width * 10 + static_cast<size_t>(*p++ - u'0');
        if (width == 0 || width > 4096)
            width = 4096;
        // The destination's own type gives the width; only 64-bit matters here.
        bool is64 = false;
        if (p[0] == u'h') {
            ++p;
            if (*p == u'h')
                ++p;
        } else if (p[0] == u'l' && p[1] == u'l') {
            is64 = true;
            p += 2;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            is64 = true;
            p += 3;
        } else if (*p == u'l' || *p == u'L') {
            ++p;
        }
        char16_t conv = *p;
        if (!conv)
            break;
        ++p;
        // "%c" takes a blank as its character; the other conversions skip blanks first.
        if (conv != u'c') {
            while (IsSpace(*s))
                ++s;
        }
        if (*s == 0)
            return anyConversion ? stored : -1;
        // Set before the value is parsed, so "abc" under "%d" gives 0, not -1. It also tells a
        // suppressed conversion that worked from no conversion at all, as stored is 0 after both.
        anyConversion = true;
        // A suppressed conversion uses up no target. Without a target the value is still read
        // past, but neither stored nor counted.
        const CScanArg* target = suppress ? nullptr : (next < args.size() ? &args[next++] : nullptr);

        if (conv == u'c') {
            if (target)
                Store(*target, *s, *s, 0, false), ++stored;
            ++s;
            continue;
        }
        if (conv == u's') {
            const char16_t* start = s;
            // "%3s" on "abcdef" takes "abc" and leaves "def" for the rest of the format.
            while (*s && !IsSpace(*s) && static_cast<size_t>(s - start) < width)
                ++s;
            if (target) {
                if (target->GetKind() == CScanArg::Kind::Text && target->GetTarget())
                    static_cast<std::u16string*>(target->GetTarget())->assign(start, static_cast<size_t>(s - start));
                ++stored;
            }
            continue;
        }
        char buf[512];
        // The C parser sees no more than width characters, so "%2d%2d" splits "1234" into 12 and
        // 34.
        NarrowRun(s, width, buf, sizeof buf);
        char* end = buf;
        CScopedCLocale c;
        if (conv == u'f' || conv == u'e' || conv == u'g' || conv == u'E' || conv == u'G' || conv == u'a') {
            double d = std::strtod(buf, &end);
            // The parser didn't move, so there is no number here and scanning ends with what was
            // stored so far.
            if (end == buf)
                return stored;
            if (target) {
                Store(*target, 0, 0, d, true);
                ++stored;
            }
        } else if (conv == u'd' || conv == u'i' || conv == u'u' || conv == u'x' || conv == u'X' || conv == u'o') {
            // Base 0 lets "%i" go by the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
            int base = conv == u'x' || conv == u'X' ? 16 : conv == u'o' ? 8 : conv == u'i' ? 0 : 10;
            long long si = 0;
            unsigned long long ui = 0;
            if (conv == u'd' || conv == u'i') {
                si = std::strtoll(buf, &end, base);
                ui = static_cast<unsigned long long>(si);
            } else {
                ui = std::strtoull(buf, &end, base);
                si = static_cast<long long>(ui);
            }
            if (end == buf)
                return stored;
            // For example, 4294967295 under "%d" becomes -1.
            if (!is64 && (conv == u'd' || conv == u'i')) {
                // 32-bit conversions wrap like the C library's on a 32-bit long
                si = static_cast<int32_t>(static_cast<uint32_t>(si));
            }
            if (target) {
                Store(*target, si, ui, 0, false);
                ++stored;
            }
        } else {
            return stored;  // unsupported conversion
        }
        // Each narrow character stands for one UTF-16 unit, so the parser's distance holds for the
        // text too: "12abc" under "%d" moves on by 2.
        s += end - buf;
    }
    // Reached when the format is used up; text left over is not an error.
    return stored;
}
