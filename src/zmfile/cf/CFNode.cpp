/*
 * Holds one element of the tree: its children, its values by id and its parameter records, each
 * kept in its own array. Values enter through Slot, which keeps ids unique and ascending; the
 * lookups by id are binary searches that rely on that order. Children and records are separate
 * heap objects, so their addresses survive changes to the arrays, while a reference to a value
 * holds only until entries are added, removed or moved. Children come in and go out as unique_ptr;
 * the parent pointer is a plain back reference.
 */
#include "zmfile/cf/CFNode.h"

#include <algorithm>
#include <iterator>

#include "zmfile/cf/CanonicalException.h"

using Zevro::ThrowCanonicalException;

// Children are left out because a child has a single owner. The parent pointer is copied, yet the
// parent does not list the copy. CopyFrom is virtual, but during construction this class's own
// version runs.
CCFNode::CCFNode(const CCFNode& other) : m_Type(other.m_Type), m_Parent(other.m_Parent)
{
    CopyFrom(other);
}

CCFNode& CCFNode::operator=(const CCFNode& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CCFNode::~CCFNode()
{
    // Trees read from files can be arbitrarily deep: tear the subtree down
    // from a work list, so that no node's destructor recurses into its
    // children's.
    std::vector<std::unique_ptr<CCFNode>> pending = m_Children.TakeAll();
    while (!pending.empty()) {
        std::unique_ptr<CCFNode> node = std::move(pending.back());
        pending.pop_back();
        std::move(node->m_Children.begin(), node->m_Children.end(), std::back_inserter(pending));
        // The moves leave null pointers in the list. Without the clear, the node's own destructor
        // would put them on its work list and dereference them.
        node->m_Children.clear();
    }
}

void CCFNode::AddChild(std::unique_ptr<CCFNode> child)
{
    InsertChild(std::move(child), GetChildCount());
}

void CCFNode::InsertChild(std::unique_ptr<CCFNode> child, int32_t position)
{
    if (!child || position < 0 || position > GetChildCount())
        ThrowCanonicalException();
    // Kept now because child is null once it has been moved into the list.
    CCFNode* added = child.get();
    m_Children.insert(m_Children.begin() + position, std::move(child));
    added->SetParent(this);
}

std::unique_ptr<CCFNode> CCFNode::TakeFirstChild()
{
    if (m_Children.empty())
        return nullptr;
    std::unique_ptr<CCFNode> first = std::move(m_Children.front());
    // The erase shifts the remaining pointers down, so emptying a long list this way takes
    // quadratic time; TakeChildren avoids that.
    m_Children.erase(m_Children.begin());
    return first;
}

std::unique_ptr<CCFNode> CCFNode::DetachChild(const CCFNode* child)
{
    auto found = std::find_if(m_Children.begin(), m_Children.end(),
                              [child](const std::unique_ptr<CCFNode>& c) { return c.get() == child; });
    if (!child || found == m_Children.end())
        return nullptr;
    std::unique_ptr<CCFNode> detached = std::move(*found);
    m_Children.erase(found);
    return detached;
}

void CCFNode::DeleteChild(const CCFNode* child)
{
    // The returned owner goes out of scope here, which destroys the child with its subtree; for an
    // absent child it is null and nothing happens.
    std::unique_ptr<CCFNode> gone = DetachChild(child);
}

CCFNode* CCFNode::GetChild(int32_t index)
{
    if (index < 0 || index >= GetChildCount())
        ThrowCanonicalException();
    return m_Children[static_cast<size_t>(index)].get();
}

CCFValueHolder* CCFNode::Find(int32_t id)
{
    // Finds the first entry whose id is not below the wanted one, so the id still has to be
    // compared: with ids 2, 11 and 149, asking for 4 lands on 11 and gives null.
    auto at = std::lower_bound(m_Properties.begin(), m_Properties.end(), id,
                               [](const CProperty& p, int32_t wanted) { return p.id < wanted; });
    return at != m_Properties.end() && at->id == id ? &at->value : nullptr;
}

CCFValueHolder& CCFNode::Slot(int32_t id)
{
    // Room for a node's usual handful at once, rather than doubling up from one.
    constexpr size_t kFirstRoom = 8;
    // A full array asks for room for 8 entries, then 16, then 32. This runs before the id is
    // looked up, so even setting an existing id can move the entries.
    if (m_Properties.size() == m_Properties.capacity())
        m_Properties.reserve(std::max(kFirstRoom, 2 * m_Properties.size()));
    // Files mostly give properties in ascending id order: try the end first.
    if (m_Properties.empty() || m_Properties.back().id < id) {
        m_Properties.push_back(CProperty{CCFValueHolder(), id});
        return m_Properties.back().value;
    }
    auto at = std::lower_bound(m_Properties.begin(), m_Properties.end(), id,
                               [](const CProperty& p, int32_t wanted) { return p.id < wanted; });
    // An id already there reuses its entry; a new one goes in front of the first larger id, which
    // keeps the order.
    if (at == m_Properties.end() || at->id != id)
        at = m_Properties.insert(at, CProperty{CCFValueHolder(), id});
    return at->value;
}

void CCFNode::SetProperty(int32_t id, const CCFValueHolder& value)
{
    // Cloned before the slot is made: the value may live in this very node,
    // and making a slot can move the entries.
    CCFValueHolder copy(value);
    Slot(id) = std::move(copy);
}

void CCFNode::SetProperty(int32_t id, CCFValueHolder&& value)
{
    // As in the copying version, value may refer to an entry of this node that Slot is about to
    // move.
    CCFValueHolder taken(std::move(value));
    Slot(id) = std::move(taken);
}

void CCFNode::ReplaceProperty(int32_t id, const CCFValueHolder& value)
{
    if (CCFValueHolder* found = Find(id)) {
        CCFValueHolder copy(value);
        *found = std::move(copy);
    }
}

void CCFNode::RemoveProperty(int32_t id)
{
    auto at = std::lower_bound(m_Properties.begin(), m_Properties.end(), id,
                               [](const CProperty& p, int32_t wanted) { return p.id < wanted; });
    if (at != m_Properties.end() && at->id == id)
        m_Properties.erase(at);
}

CCFValueHolder& CCFNode::GetPropertyAt(int32_t index, int32_t& id)
{
    if (index < 0 || index >= GetPropertyCount())
        ThrowCanonicalException();
    CProperty& entry = m_Properties[static_cast<size_t>(index)];
    id = entry.id;
    return entry.value;
}

bool CCFNode::GetProperty(int32_t id, CCFValueHolder& out) const
{
    const CCFValueHolder* found = Find(id);
    if (!found)
        return false;
    out = *found;
    return true;
}

CCFValueHolder& CCFNode::GetPropertyRef(int32_t id)
{
    CCFValueHolder* found = Find(id);
    if (!found)
        ThrowCanonicalException();
    return *found;
}

void CCFNode::AddParamRecord(const CCFParamRecord& record)
{
    m_Params.push_back(std::make_unique<CCFParamRecord>(record));
}

void CCFNode::AddParamRecord(CCFParamRecord&& record)
{
    m_Params.push_back(std::make_unique<CCFParamRecord>(std::move(record)));
}

void CCFNode::RemoveParamRecord(const CCFParamRecord* record)
{
    auto found = std::find_if(m_Params.begin(), m_Params.end(),
                              [record](const std::unique_ptr<CCFParamRecord>& r) { return r.get() == record; });
    if (record && found != m_Params.end())
        m_Params.erase(found);
}

CCFParamRecord* CCFNode::GetParamRecord(int32_t index)
{
    if (index < 0 || index >= GetParamRecordCount())
        ThrowCanonicalException();
    return m_Params[static_cast<size_t>(index)].get();
}

CCFParamRecord* CCFNode::FindParamRecord(const CCFWideString& name)
{
    for (const std::unique_ptr<CCFParamRecord>& record : m_Params) {
        if (record->m_Name.Equals(name))
            return record.get();
    }
    return nullptr;
}

void CCFNode::CopyFrom(const CCFNode& other)
{
    if (this == &other)
        return;
    // Copy first, then swap in: a failed copy leaves this node as it was.
    CCFCompactArray<CProperty> properties;
    properties.reserve(other.m_Properties.size());
    // The source is already in id order, so plain appending keeps the order without Slot's
    // searches.
    for (const CProperty& property : other.m_Properties)
        properties.push_back(CProperty{property.value, property.id});
    CCFOwnedList<CCFParamRecord> params;
    params.reserve(other.m_Params.size());
    for (const std::unique_ptr<CCFParamRecord>& record : other.m_Params)
        params.push_back(std::make_unique<CCFParamRecord>(*record));
    m_Properties.swap(properties);
    m_Params.swap(params);
}

void CCFNode::ShrinkToFit()
{
    // This can move the property entries, so references from GetPropertyRef or GetPropertyAt must
    // not be kept across the call.
    m_Properties.shrink_to_fit();
    m_Params.shrink_to_fit();
    m_Children.shrink_to_fit();
}
