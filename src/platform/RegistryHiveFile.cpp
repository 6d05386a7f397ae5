/*
 * Turns a settings hive into text and back. Writing picks for each value a quoted text, a dword or
 * a list of hex bytes, whichever keeps its type and bytes; reading tells the form by its first
 * characters and rebuilds both. The parser insists on the header but passes over single bad lines,
 * so a damaged value costs only itself and a damaged key line the values under it. Writer and
 * reader mirror each other, so a change to one form needs both sides changed.
 */
#include "platform/RegistryHiveFile.h"

#include <cstdio>
#include <optional>
#include <string_view>

// Compared with the whole first line, so any change here makes the files already written
// unreadable.
const char kRegistryHiveHeader[] = "ZMPLAYER SETTINGS HIVE 1";

namespace {

const char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, uint8_t byte)
{
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
}

// Quoted, with backslash, quote and control bytes escaped, so that every
// value stays on its one line.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        // Plain char may be signed; without the cast the bytes of UTF-8 text from 0x80 up would
        // compare as below 0x20 and be escaped.
        auto byte = static_cast<uint8_t>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // There are always two digits, so a following character is not taken for one: a line
            // feed before "a" becomes \x0aa and reads back as the same two characters.
            out += "\\x";
            AppendHexByte(out, byte);
        } else {
            out += c;
        }
    }
    out += '"';
}

// A string value written as text: a terminating zero and no other.
bool IsPlainText(const CRegistryValue& value)
{
    // The text form leaves out the final zero and ReadData puts it back. A string that is empty of
    // bytes, unterminated or holds an inner zero goes out as hex bytes with its type instead, so
    // that it returns byte for byte.
    if (value.type != kRegSz || value.data.empty() || value.data.back() != 0)
        return false;
    for (size_t i = 0; i + 1 < value.data.size(); ++i)
        if (value.data[i] == 0)
            return false;
    return true;
}

void AppendData(std::string& out, const CRegistryValue& value)
{
    if (IsPlainText(value)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
        return;
    }
    // A dword of any other size falls through to the hex form, which keeps its length.
    if (value.type == kRegDword && value.data.size() == 4) {
        char digits[16];
        // The lowest byte comes first: 78 56 34 12 is written as 12345678. The top byte is widened
        // before its shift because 0x80 or more would not fit a signed int.
        uint32_t number = value.data[0] | value.data[1] << 8 | value.data[2] << 16 | uint32_t(value.data[3]) << 24;
        std::snprintf(digits, sizeof digits, "%08x", number);
        out += "dword:";
        out += digits;
        return;
    }
    if (value.type == kRegBinary) {
        out += "hex:";
    } else {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
        out += prefix;
    }
    for (size_t i = 0; i < value.data.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendHexByte(out, value.data[i]);
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at the start of line; on success line is left after the
// closing quote.
std::optional<std::string> ReadQuoted(std::string_view& line)
{
    // On failure line is left untouched, since it is only moved at the closing quote.
    if (line.empty() || line[0] != '"')
        return std::nullopt;
    std::string text;
    size_t i = 1;
    while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
            line.remove_prefix(i + 1);
            return text;
        }
        if (c != '\\') {
            text += c;
            ++i;
            continue;
        }
        if (i + 1 >= line.size())
            return std::nullopt;
        char next = line[i + 1];
        if (next == '\\' || next == '"') {
            text += next;
            i += 2;
        } else if (next == 'x' && i + 3 < line.size() && HexDigit(line[i + 2]) >= 0 && HexDigit(line[i + 3]) >= 0) {
            text += static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]));
            i += 4;
        } else {
            // An unknown or cut-off escape rejects the whole text rather than guessing at it.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// "00,ff,..." (possibly empty) into bytes.
bool ReadHexBytes(std::string_view text, std::vector<uint8_t>& bytes)
{
    if (text.empty())
        return true;
    for (size_t i = 0;; i += 3) {
        // For "00,ff" the first turn reads at 0 and finds the comma at 2, the second reads at 3
        // and ends exactly at the size, 5. A trailing comma fails here, as no digits follow it.
        if (i + 2 > text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
        if (i + 2 == text.size())
            return true;
        if (text[i + 2] != ',')
            return false;
    }
}

bool ReadHexNumber(std::string_view text, size_t maxDigits, uint32_t& number)
{
    // Callers pass 8 as the limit, the most digits that fit 32 bits. After a false return number
    // may hold a partial value.
    if (text.empty() || text.size() > maxDigits)
        return false;
    number = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0)
            return false;
        number = number * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

std::optional<CRegistryValue> ReadData(std::string_view data)
{
    CRegistryValue value;
    if (!data.empty() && data[0] == '"') {
        std::optional<std::string> text = ReadQuoted(data);
        // ReadQuoted has moved data past the closing quote, so anything left over makes the line
        // invalid.
        if (!text || !data.empty())
            return std::nullopt;
        value.type = kRegSz;
        value.data.assign(text->begin(), text->end());
        value.data.push_back(0);
        return value;
    }
    if (data.starts_with("dword:")) {
        uint32_t number = 0;
        // Six characters of prefix and exactly eight digits, as AppendData writes them.
        if (data.size() != 14 || !ReadHexNumber(data.substr(6), 8, number))
            return std::nullopt;
        value.type = kRegDword;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<uint8_t>(number >> shift));
        return value;
    }
    if (data.starts_with("hex:")) {
        value.type = kRegBinary;
        data.remove_prefix(4);
    } else if (data.starts_with("hex(")) {
        // In "hex(7):00,ff" the bracket closes at 5, so the type is read from the one digit at 4
        // and the bytes start at 7.
        size_t close = data.find("):");
        if (close == std::string_view::npos || !ReadHexNumber(data.substr(4, close - 4), 8, value.type))
            return std::nullopt;
        data.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    // Nothing after the colon is valid and gives a value of no bytes.
    if (!ReadHexBytes(data, value.data))
        return std::nullopt;
    return value;
}

}  // namespace

std::string SerializeRegistryHive(const CRegistryHive& hive)
{
    std::string out = kRegistryHiveHeader;
    out += '\n';
    for (const auto& [folded, key] : hive.GetKeys()) {
        // Only the key with the empty path is left out when it has no values; other empty keys
        // still get their line and so survive a rewrite.
        if (folded.empty() && key.values.empty())
            continue;
        out += "\n[";
        out += key.path;
        out += "]\n";
        for (const auto& [foldedName, entry] : key.values) {
            // The name kept in the entry is written, not the folded one the map is keyed by.
            AppendQuoted(out, entry.first);
            out += '=';
            AppendData(out, entry.second);
            out += '\n';
        }
    }
    return out;
}

bool ParseRegistryHive(const std::string& text, CRegistryHive& hive)
{
    // Cleared before any check, so a false return leaves an empty hive and not the old content.
    hive = CRegistryHive();
    if (text.empty())
        return true;
    std::string_view rest(text);
    bool first = true;
    std::optional<std::string> key;  // the current key's path; none before the first or after a bad one
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            if (line != kRegistryHiveHeader)
                return false;
            first = false;
            continue;
        }
        // Lines starting with a semicolon are not kept in the hive, so writing it out again drops
        // them.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // Forgotten before the new path is checked; otherwise the values under a bad key line
            // would land in the key above it.
            key.reset();
            // Only the outer brackets are taken off, so a path may itself contain one: "[a]b]"
            // gives "a]b".
            if (line.size() >= 2 && line.back() == ']') {
                std::string path(line.substr(1, line.size() - 2));
                if (hive.CreateKey(path) == kRegSuccess)
                    key = std::move(path);
            }
            continue;
        }
        std::optional<std::string> name = ReadQuoted(line);
        if (!key || !name || line.empty() || line[0] != '=')
            continue;
        if (std::optional<CRegistryValue> value = ReadData(line.substr(1)))
            hive.SetValue(*key, *name, *value);
    }
    return !first;
}
