// The two fixed tables that give media-file tags their meaning in the
// canonical form: value tags to canonical-form property ids, and node
// container tags to node types. The reader and the writer both go through
// them (by way of CTagRegistry); their row order decides which tag the
// writer uses for an id that several tags carry: the first row wins.
#pragma once

#include <cstdint>
#include <span>

struct CPropertyTagRow {
    uint16_t tag;
    int32_t propertyId;
};

struct CContainerTagRow {
    uint16_t tag;
    int32_t nodeType;
};

constexpr int32_t kPropertyTagRowCount = 206;
constexpr int32_t kContainerTagRowCount = 20;

std::span<const CPropertyTagRow> GetPropertyTagTable();
std::span<const CContainerTagRow> GetContainerTagTable();
