// The URL rules that CURL and the file-path helpers share, on plain UTF-16
// text: percent-decoding and -encoding, resolving a reference against a base
// (RFC 3986 with the usual treatment of "\" as "/" in web and file URLs), the
// path of a "file" URL and a syntax check.
//
// "file://" is followed directly by a path: "file:///home/a.zm" names the
// absolute path /home/a.zm and "file://d/a.zm" the relative path d/a.zm, so
// that wrapping any plain path in "file://" and taking it out again gives the
// same path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// True when text is lower with 'A'..'Z' read as 'a'..'z' (schemes compare so).
bool EqualsAsciiNoCase(std::u16string_view text, std::u16string_view lower);

// Decodes every "%XX". A run of decoded bytes that is valid UTF-8 becomes its
// characters; any other byte stands for the character of the same number.
std::u16string UnescapeURLText(std::u16string_view text);

// Percent-encodes what cannot stand in a URL as it is: control characters,
// space, '"', '<', '>', '^', '`', '{', '|', '}', a '%' that starts no escape,
// and every character above U+007F (as its UTF-8 bytes). Escapes already in
// the text, "." and ".." segments stay as they are.
std::u16string EscapeURLText(std::u16string_view text);

// The scheme before the first ':' when the text starts with one (a letter,
// then letters, digits, '+', '-' or '.'); a single letter is a drive, not a
// scheme. Empty when there is none.
std::u16string_view URLSchemeOf(std::u16string_view text);

// Resolves a reference against a base URL. Nothing when the base has no scheme
// or is not hierarchical (no "//" after its scheme, as in "mailto:").
std::optional<std::u16string> ResolveURLReference(std::u16string_view base, std::u16string_view reference);

// The path of a "file" URL (any letter case), escapes left as they are, an
// authority of "localhost" dropped. Nothing for other schemes.
std::optional<std::u16string> FileURLToPath(std::u16string_view url);

// True for a scheme followed by ':' and more text, without control characters.
bool IsValidURLText(std::u16string_view text);
