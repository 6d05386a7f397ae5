/*
 * Turns version text into four numbers and back. SetFromText accepts incomplete text and fills the
 * gaps with 0, while ParseVersionText insists on all four numbers.
 */
#include "shell/prefs/ModuleVersion.h"

#include <cstdlib>
#include <sstream>

void CModuleVersion::SetFromText(const std::string& text)
{
    m_Numbers = {};
    const std::string taken = text.substr(0, 259);
    size_t start = 0;
    for (size_t part = 0; part < m_Numbers.size(); ++part) {
        const size_t dot = taken.find('.', start);
        const std::string piece = taken.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // "3..7" gives 3, 0, 7, 0: the empty piece reads as 0 and the missing fourth part keeps
        // the 0 set above.
        m_Numbers[part] = static_cast<uint32_t>(std::atoi(piece.c_str()));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
}

CString CModuleVersion::ToString() const
{
    // "%ld" of a 32-bit number: the signed reading of each.
    return CString::Formatted(u"%ld.%ld.%ld.%ld", static_cast<int32_t>(m_Numbers[0]),
                              static_cast<int32_t>(m_Numbers[1]), static_cast<int32_t>(m_Numbers[2]),
                              static_cast<int32_t>(m_Numbers[3]));
}

namespace {

// Extraction skips white space, so "3, 1, 0, 2" parses with a comma; text after the fourth number
// is not looked at.
bool ParseWith(const std::string& text, char separator, uint32_t (&numbers)[4])
{
    std::istringstream in(text);
    for (size_t i = 0; i < 4; ++i) {
        long long number = 0;
        if (!(in >> number))
            return false;
        numbers[i] = static_cast<uint32_t>(number);
        if (i < 3) {
            char c = 0;
            if (!(in >> c) || c != separator)
                return false;
        }
    }
    return true;
}

}  // namespace

bool ParseVersionText(const std::string& text, uint32_t& major, uint32_t& minor, uint32_t& build, uint32_t& revision)
{
    uint32_t numbers[4] = {};
    // A failed first try may leave some numbers filled, but a successful second one overwrites all
    // four. The caller's variables are set only after success.
    if (!ParseWith(text, '.', numbers) && !ParseWith(text, ',', numbers))
        return false;
    major = numbers[0];
    minor = numbers[1];
    build = numbers[2];
    revision = numbers[3];
    return true;
}
