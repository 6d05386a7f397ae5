// The fixed correspondence between run-time property identifiers and
// canonical-form property ids. Every property that crosses between a live
// component's container and a canonical-form node goes through one lookup.
// Canonical-form ids without a pair describe the tree's own structure (the
// class code 149, the payload 151, ...).
#pragma once

#include <cstdint>
#include <span>

struct CPropertyIdPair {
    int32_t runtimeId;
    int32_t cfId;
};

constexpr int32_t kPropertyIdPairCount = 145;

// The rows in run-time id order (the pair of run-time id 0 comes last).
std::span<const CPropertyIdPair> GetPropertyIdTable();

// True and the paired id when the id has a pair; false and out untouched
// otherwise. Safe from any thread: the maps are built once, on first use.
bool RuntimeToCFPropertyId(int32_t runtimeId, int32_t& cfId);
bool CFToRuntimePropertyId(int32_t cfId, int32_t& runtimeId);
