/*
 * Turns colour text into a number, from a "#" form, a web colour name or a plain hexadecimal or
 * decimal number. ParseColor takes the first two, gives a 32-bit value with alpha in the top byte
 * and returns a status, 0 for success. ColorValue is the lenient way in: it trims blanks, accepts
 * numbers as well and returns the colour itself, with 0 for text it can't read. The helpers write
 * their output only when they succeed.
 */
#include "shell/options/ColorParser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One keyword in lower case with its value as 0xAARRGGBB; the alpha is FF throughout the table.
struct NamedColor {
    const char* name;
    uint32_t value;
};

// The web colour keywords, sorted by name for the binary search; light grey
// is spelled only "lightgrey".
constexpr NamedColor kColorTable[] = {
    {"aliceblue", 0xFFF0F8FF},
    {"antiquewhite", 0xFFFAEBD7},
    {"aqua", 0xFF00FFFF},
    {"aquamarine", 0xFF7FFFD4},
    {"azure", 0xFFF0FFFF},
    {"beige", 0xFFF5F5DC},
    {"bisque", 0xFFFFE4C4},
    {"black", 0xFF000000},
    {"blanchedalmond", 0xFFFFEBCD},
    {"blue", 0xFF0000FF},
    {"blueviolet", 0xFF8A2BE2},
    {"brown", 0xFFA52A2A},
    {"burlywood", 0xFFDEB887},
    {"cadetblue", 0xFF5F9EA0},
    {"chartreuse", 0xFF7FFF00},
    {"chocolate", 0xFFD2691E},
    {"coral", 0xFFFF7F50},
    {"cornflowerblue", 0xFF6495ED},
    {"cornsilk", 0xFFFFF8DC},
    {"crimson", 0xFFDC143C},
    {"cyan", 0xFF00FFFF},
    {"darkblue", 0xFF00008B},
    {"darkcyan", 0xFF008B8B},
    {"darkgoldenrod", 0xFFB8860B},
    {"darkgray", 0xFFA9A9A9},
    {"darkgreen", 0xFF006400},
    {"darkkhaki", 0xFFBDB76B},
    {"darkmagenta", 0xFF8B008B},
    {"darkolivegreen", 0xFF556B2F},
    {"darkorange", 0xFFFF8C00},
    {"darkorchid", 0xFF9932CC},
    {"darkred", 0xFF8B0000},
    {"darksalmon", 0xFFE9967A},
    {"darkseagreen", 0xFF8FBC8F},
    {"darkslateblue", 0xFF483D8B},
    {"darkslategray", 0xFF2F4F4F},
    {"darkturquoise", 0xFF00CED1},
    {"darkviolet", 0xFF9400D3},
    {"deeppink", 0xFFFF1493},
    {"deepskyblue", 0xFF00BFFF},
    {"dimgray", 0xFF696969},
    {"dodgerblue", 0xFF1E90FF},
    {"firebrick", 0xFFB22222},
    {"floralwhite", 0xFFFFFAF0},
    {"forestgreen", 0xFF228B22},
    {"fuchsia", 0xFFFF00FF},
    {"gainsboro", 0xFFDCDCDC},
    {"ghostwhite", 0xFFF8F8FF},
    {"gold", 0xFFFFD700},
    {"goldenrod", 0xFFDAA520},
    {"gray", 0xFF808080},
    {"green", 0xFF008000},
    {"greenyellow", 0xFFADFF2F},
    {"honeydew", 0xFFF0FFF0},
    {"hotpink", 0xFFFF69B4},
    {"indianred", 0xFFCD5C5C},
    {"indigo", 0xFF4B0082},
    {"ivory", 0xFFFFFFF0},
    {"khaki", 0xFFF0E68C},
    {"lavender", 0xFFE6E6FA},
    {"lavenderblush", 0xFFFFF0F5},
    {"lawngreen", 0xFF7CFC00},
    {"lemonchiffon", 0xFFFFFACD},
    {"lightblue", 0xFFADD8E6},
    {"lightcoral", 0xFFF08080},
    {"lightcyan", 0xFFE0FFFF},
    {"lightgoldenrodyellow", 0xFFFAFAD2},
    {"lightgreen", 0xFF90EE90},
    {"lightgrey", 0xFFD3D3D3},
    {"lightpink", 0xFFFFB6C1},
    {"lightsalmon", 0xFFFFA07A},
    {"lightseagreen", 0xFF20B2AA},
    {"lightskyblue", 0xFF87CEFA},
    {"lightslategray", 0xFF778899},
    {"lightsteelblue", 0xFFB0C4DE},
    {"lightyellow", 0xFFFFFFE0},
    {"lime", 0xFF00FF00},
    {"limegreen", 0xFF32CD32},
    {"linen", 0xFFFAF0E6},
    {"magenta", 0xFFFF00FF},
    {"maroon", 0xFF800000},
    {"mediumaquamarine", 0xFF66CDAA},
    {"mediumblue", 0xFF0000CD},
    {"mediumorchid", 0xFFBA55D3},
    {"mediumpurple", 0xFF9370DB},
    {"mediumseagreen", 0xFF3CB371},
    {"mediumslateblue", 0xFF7B68EE},
    {"mediumspringgreen", 0xFF00FA9A},
    {"mediumturquoise", 0xFF48D1CC},
    {"mediumvioletred", 0xFFC71585},
    {"midnightblue", 0xFF191970},
    {"mintcream", 0xFFF5FFFA},
    {"mistyrose", 0xFFFFE4E1},
    {"moccasin", 0xFFFFE4B5},
    {"navajowhite", 0xFFFFDEAD},
    {"navy", 0xFF000080},
    {"oldlace", 0xFFFDF5E6},
    {"olive", 0xFF808000},
    {"olivedrab", 0xFF6B8E23},
    {"orange", 0xFFFFA500},
    {"orangered", 0xFFFF4500},
    {"orchid", 0xFFDA70D6},
    {"palegoldenrod", 0xFFEEE8AA},
    {"palegreen", 0xFF98FB98},
    {"paleturquoise", 0xFFAFEEEE},
    {"palevioletred", 0xFFDB7093},
    {"papayawhip", 0xFFFFEFD5},
    {"peachpuff", 0xFFFFDAB9},
    {"peru", 0xFFCD853F},
    {"pink", 0xFFFFC0CB},
    {"plum", 0xFFDDA0DD},
    {"powderblue", 0xFFB0E0E6},
    {"purple", 0xFF800080},
    {"red", 0xFFFF0000},
    {"rosybrown", 0xFFBC8F8F},
    {"royalblue", 0xFF4169E1},
    {"saddlebrown", 0xFF8B4513},
    {"salmon", 0xFFFA8072},
    {"sandybrown", 0xFFF4A460},
    {"seagreen", 0xFF2E8B57},
    {"seashell", 0xFFFFF5EE},
    {"sienna", 0xFFA0522D},
    {"silver", 0xFFC0C0C0},
    {"skyblue", 0xFF87CEEB},
    {"slateblue", 0xFF6A5ACD},
    {"slategray", 0xFF708090},
    {"snow", 0xFFFFFAFA},
    {"springgreen", 0xFF00FF7F},
    {"steelblue", 0xFF4682B4},
    {"tan", 0xFFD2B48C},
    {"teal", 0xFF008080},
    {"thistle", 0xFFD8BFD8},
    {"tomato", 0xFFFF6347},
    {"turquoise", 0xFF40E0D0},
    {"violet", 0xFFEE82EE},
    {"wheat", 0xFFF5DEB3},
    {"white", 0xFFFFFFFF},
    {"whitesmoke", 0xFFF5F5F5},
    {"yellow", 0xFFFFFF00},
    {"yellowgreen", 0xFF9ACD32},
};
constexpr int32_t kColorCount = sizeof(kColorTable) / sizeof(kColorTable[0]);
// Catches an entry lost or added by accident. It doesn't check the order, which the search in
// ParseColorName depends on.
static_assert(kColorCount == 140);

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

uint32_t HexValue(char16_t c)
{
    // Expects a character that IsHexDigit accepted; anything else gives a meaningless number.
    if (c <= u'9')
        return c - u'0';
    // Setting bit 0x20 turns upper case into lower: 'F' (0x46) becomes 'f' (0x66), and 5 + 10
    // gives 15.
    return (c | 0x20) - u'a' + 10;
}

// Reads "#" and six to eight hexadecimal digits. The caller has checked that the text starts with
// "#", so taking the part from index 1 is valid.
uint32_t ParseHashForm(const std::u16string& text, uint32_t& value)
{
    // Characters after the eighth digit are dropped without an error.
    const std::u16string digits = text.substr(1, 8);
    if (digits.size() < 6)
        return kColorParseFailed;
    // Filling up with "f" on the left makes a six-digit colour opaque: "102030" becomes "ff102030"
    // and reads as 0xFF102030. Eight digits bring their own alpha and get no filling.
    const std::u16string padded = std::u16string(8 - digits.size(), u'f') + digits;
    uint32_t read = 0;
    uint32_t result = 0;
    // Stops at the first character that isn't a digit; read then counts the digits before it, the
    // filling included.
    while (read < 8 && IsHexDigit(padded[read])) {
        result = (result << 4) | HexValue(padded[read]);
        ++read;
    }
    if (read < 6)
        return kColorParseFailed;
    // For "#1234567G" the loop stops after seven digits with 0x1234567, and the shift drops the
    // last one to leave 0x123456.
    if (read == 7)
        result >>= 4;  // seven digits count as six
    value = result;
    return 0;
}

uint32_t ParseColorName(const std::u16string& text, uint32_t& value)
{
    std::string name;
    for (char16_t c : text) {
        // A character outside ASCII becomes "?", which occurs in no keyword, so such a name can't
        // match.
        const char narrow = c < 0x80 ? static_cast<char>(c) : '?';
        // Only A to Z are folded, which is enough because the table is plain lower-case ASCII;
        // "Red" finds "red".
        name.push_back((narrow >= 'A' && narrow <= 'Z') ? static_cast<char>(narrow - 'A' + 'a') : narrow);
    }
    int32_t low = 0;
    int32_t high = kColorCount - 1;
    // Halves the range until the name is found or the range is empty. For "red" the first middle
    // is 69, "lightpink"; "red" sorts after it, so the search goes on from 70 to 139.
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const int order = std::strcmp(name.c_str(), kColorTable[middle].name);
        if (order == 0) {
            value = kColorTable[middle].value;
            return 0;
        }
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return kColorParseFailed;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// strtol on a 32-bit long: out-of-range values stick at the limits.
uint32_t ReadLong(const std::u16string& text, int base)
{
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    errno = 0;
    // Reading stops at the first character that doesn't fit the base, and text with no number at
    // the start gives 0.
    long long read = std::strtoll(narrow.c_str(), nullptr, base);
    // "0xFFFFFFFF" is 4294967295, above the limit, and so comes back as 0x7FFFFFFF.
    if (read > INT32_MAX)
        read = INT32_MAX;
    if (read < INT32_MIN)
        read = INT32_MIN;
    // A negative number keeps its 32-bit pattern: -1 returns 0xFFFFFFFF.
    return static_cast<uint32_t>(static_cast<int32_t>(read));
}

}  // namespace

// Doesn't trim, so " red" fails here although ColorValue accepts it.
uint32_t ParseColor(const CString& text, uint32_t& value)
{
    const std::u16string wide = text.ToU16String();
    // The shortest keywords, "red" and "tan", have three letters. Shorter text gets its own
    // status, apart from that of an unknown name or a bad "#" form.
    if (wide.size() < 3)
        return kColorParseInvalid;
    if (wide[0] == u'#')
        return ParseHashForm(wide, value);
    return ParseColorName(wide, value);
}

uint32_t ColorValue(const CString& text)
{
    std::u16string wide = text.ToU16String();
    // Blanks must go before the tests below, which look at the first character. Blanks inside the
    // text stay, so "light blue" matches no keyword.
    while (!wide.empty() && IsBlank(wide.back()))
        wide.pop_back();
    size_t first = 0;
    while (first < wide.size() && IsBlank(wide[first]))
        ++first;
    wide.erase(0, first);

    // Has to come before the decimal case, because "0xFF8000" starts with a digit too and would
    // read as 0 in base 10.
    if (wide.find(u"0x") != std::u16string::npos)
        return ReadLong(wide, 16);
    if (wide.empty() || !(wide[0] >= u'0' && wide[0] <= u'9')) {
        uint32_t value = 0;
        // A failure returns 0, the same as "black", so a caller can't tell the two apart.
        if (ParseColor(CString(wide), value) != 0)
            return 0;
        // Drops the alpha: "red" gives 0xFF0000 and "#80FF0000" gives the same. The two number
        // forms are returned without this mask.
        return value & 0xFFFFFFu;
    }
    // Text starting with a digit is a decimal colour: "16711680" is 0xFF0000.
    return ReadLong(wide, 10);
}
