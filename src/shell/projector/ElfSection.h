// Finds a named section in a 64-bit little-endian ELF image, in memory or in
// a file, so that data the program keeps in a section of its own can be
// found in a copy of the executable without running it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CElfSectionPlace {
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Every offset and count of the headers is checked against the image; a
// truncated or foreign image has no sections (nullopt).
std::optional<CElfSectionPlace> FindElfSection(const uint8_t* image, size_t size, const std::string& name);

// The section's bytes from a file, read in pieces (never the whole file);
// nullopt when the file cannot be read or has no such section.
std::optional<std::vector<uint8_t>> ReadElfSectionFromFile(const std::string& path, const std::string& name);
