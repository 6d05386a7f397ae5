// A whole file read or written at once through a descriptor that is closed
// on exec, so that a program started meanwhile never inherits it (the
// library's file streams cannot ask for that).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file's bytes, read to its end (files under /proc tell no size);
// nothing when it cannot be opened or read, or holds more than the limit.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t limit);
// The same as text.
std::optional<std::string> ReadWholeTextFile(const std::string& path, size_t limit);
// Creates or empties the file and writes the bytes; false on any failure.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
