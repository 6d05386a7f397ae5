/*
 * Turns the two fixed tag tables into four lookups when a registry is constructed; the const
 * finders then only read them. Value tags and property ids index flat vectors where -1 marks a
 * gap, while container tags and node types go through maps and the shared Find helper.
 */
#include "zmfile/reader/TagRegistry.h"

#include "zmfile/reader/TagTables.h"

namespace {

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

// One slot for each uint16_t value, so FindPropertyId can index by tag without a range check.
CTagRegistry::CTagRegistry() : m_TagToProperty(65536, -1)
{
    // The first row of a tag or an id is the one kept.
    for (const CPropertyTagRow& row : GetPropertyTagTable()) {
        if (m_TagToProperty[row.tag] < 0)
            m_TagToProperty[row.tag] = row.propertyId;
        // Grows to the largest id seen, filling gaps with -1; ids must not be negative, since they
        // serve as indexes.
        if (row.propertyId >= static_cast<int32_t>(m_PropertyToTag.size()))
            m_PropertyToTag.resize(static_cast<size_t>(row.propertyId) + 1, -1);
        // With rows (5, 70) and (9, 70), both tags give 70, but 70 gives back 5.
        if (m_PropertyToTag[static_cast<size_t>(row.propertyId)] < 0)
            m_PropertyToTag[static_cast<size_t>(row.propertyId)] = row.tag;
    }
    for (const CContainerTagRow& row : GetContainerTagTable()) {
        // emplace leaves an existing key untouched, so the first row wins here too.
        m_TagToNodeType.emplace(row.tag, row.nodeType);
        m_NodeTypeToTag.emplace(row.nodeType, row.tag);
    }
}

bool CTagRegistry::FindPropertyId(uint16_t tag, int32_t& propertyId) const
{
    int32_t found = m_TagToProperty[tag];
    if (found < 0)
        return false;
    propertyId = found;
    return true;
}

bool CTagRegistry::FindTag(int32_t propertyId, uint16_t& tag) const
{
    if (propertyId < 0 || propertyId >= static_cast<int32_t>(m_PropertyToTag.size()))
        return false;
    int32_t found = m_PropertyToTag[static_cast<size_t>(propertyId)];
    if (found < 0)
        return false;
    tag = static_cast<uint16_t>(found);
    return true;
}

bool CTagRegistry::FindNodeType(uint16_t containerTag, int32_t& nodeType) const
{
    return Find(m_TagToNodeType, containerTag, nodeType);
}

bool CTagRegistry::FindContainerTag(int32_t nodeType, uint16_t& containerTag) const
{
    return Find(m_NodeTypeToTag, nodeType, containerTag);
}

const CTagRegistry& CTagRegistry::Shared()
{
    static const CTagRegistry registry;
    return registry;
}
