// A small 64-bit ELF image with named sections, standing in for the player
// executable where only its layout matters.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/projector/ProjectorTitle.h"

inline void PutLittle(std::string& bytes, size_t at, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Header, the sections' bytes one after another, then the section table
// (a null entry, the names, then each section in order).
inline std::string MakeElfImage(const std::vector<std::pair<std::string, std::string>>& sections)
{
    std::string names(1, '\0');
    std::vector<size_t> nameOffsets;
    for (const auto& section : sections) {
        nameOffsets.push_back(names.size());
        names += section.first + '\0';
    }
    const size_t namesName = names.size();
    names += ".shstrtab";
    names.push_back('\0');

    std::string image(64, '\0');
    image.replace(0, 4,
                  "\x7f"
                  "ELF");
    image[4] = 2;  // 64-bit
    image[5] = 1;  // little-endian
    std::vector<std::pair<size_t, size_t>> places;
    for (const auto& section : sections) {
        places.emplace_back(image.size(), section.second.size());
        image += section.second;
    }
    places.emplace_back(image.size(), names.size());
    image += names;
    const size_t table = image.size();
    const size_t count = sections.size() + 2;
    image.append(count * 64, '\0');
    auto entry = [&](size_t index, size_t nameOffset, std::pair<size_t, size_t> place) {
        const size_t at = table + index * 64;
        PutLittle(image, at, nameOffset, 4);
        PutLittle(image, at + 4, 1, 4);  // PROGBITS
        PutLittle(image, at + 0x18, place.first, 8);
        PutLittle(image, at + 0x20, place.second, 8);
    };
    for (size_t i = 0; i < sections.size(); ++i)
        entry(i + 1, nameOffsets[i], places[i]);
    entry(count - 1, namesName, places.back());
    PutLittle(image, 0x28, table, 8);
    PutLittle(image, 0x3a, 64, 2);
    PutLittle(image, 0x3c, count, 2);
    PutLittle(image, 0x3e, count - 1, 2);
    return image;
}

// A player image: code around a title section that holds the marker.
inline std::string MakePlayerImage()
{
    return MakeElfImage({{".text", std::string(300, '\x90')},
                         {kTitleSectionName, TitleSlotBytes(MakeTitleMarker()) + std::string(2, '\0')},
                         {".data", "data"}});
}
