// Lookups between media-file tags and the canonical form, in both directions:
// value tag <-> property id and container tag <-> node type. It is read-only
// once built.
//
// Where several tags carry one property id, reading maps each of them to the
// id and writing uses the tag of the first table row.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class CTagRegistry {
public:
    CTagRegistry();
    // One registry for every load and save of the process: it never changes
    // once built, so any thread may read it.
    static const CTagRegistry& Shared();

    // Each returns false and leaves the output alone when there is no entry;
    // the caller decides what that means.
    bool FindPropertyId(uint16_t tag, int32_t& propertyId) const;
    bool FindTag(int32_t propertyId, uint16_t& tag) const;
    bool FindNodeType(uint16_t containerTag, int32_t& nodeType) const;
    bool FindContainerTag(int32_t nodeType, uint16_t& containerTag) const;

private:
    // Every record of a file is looked up, and every property of a tree:
    // these two are flat tables indexed by tag and by id (-1: no entry).
    std::vector<int32_t> m_TagToProperty;
    std::vector<int32_t> m_PropertyToTag;
    std::map<uint16_t, int32_t> m_TagToNodeType;
    std::map<int32_t, uint16_t> m_NodeTypeToTag;
};
