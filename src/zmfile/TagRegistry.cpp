/*
 * Translates tags to ids and back, for properties and for containers. The constructor fills four
 * maps from two tables, and the lookups search them through one shared helper.
 */
#include "zmfile/TagRegistry.h"

#include "zmfile/TagTables.h"

namespace {

// On a miss out is left untouched, so the result must be tested before out is used.
template <class Key, class Value>
bool Find(const std::map<Key, Value>& map, Key key, Value& out)
{
    auto found = map.find(key);
    if (found == map.end())
        return false;
    out = found->second;
    return true;
}

}  // namespace

CTagRegistry::CTagRegistry()
{
    // emplace never replaces a key: the first row of an id is the one kept.
    for (const CPropertyTagRow& row : GetPropertyTagTable()) {
        // With rows (tag 5, id 1) and (tag 6, id 1), both tags find id 1, while FindTag for id 1
        // gives 5.
        m_TagToProperty.emplace(row.tag, row.propertyId);
        m_PropertyToTag.emplace(row.propertyId, row.tag);
    }
    for (const CContainerTagRow& row : GetContainerTagTable()) {
        m_TagToNodeType.emplace(row.tag, row.nodeType);
        m_NodeTypeToTag.emplace(row.nodeType, row.tag);
    }
}

bool CTagRegistry::FindPropertyId(uint16_t tag, int32_t& propertyId) const
{
    return Find(m_TagToProperty, tag, propertyId);
}

bool CTagRegistry::FindTag(int32_t propertyId, uint16_t& tag) const
{
    return Find(m_PropertyToTag, propertyId, tag);
}

bool CTagRegistry::FindNodeType(uint16_t containerTag, int32_t& nodeType) const
{
    return Find(m_TagToNodeType, containerTag, nodeType);
}

bool CTagRegistry::FindContainerTag(int32_t nodeType, uint16_t& containerTag) const
{
    return Find(m_NodeTypeToTag, nodeType, containerTag);
}
