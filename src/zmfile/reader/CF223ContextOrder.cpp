/*
 * Orders components by their parent links, then renumbers priorities. Links become a graph of
 * entries keyed by id, a stack walk from the parentless ones lists each parent before its
 * children, and a second walk ranks siblings under the first parentless one. The ranking changes
 * the components in place but not the order already built.
 */
#include "zmfile/reader/CF223ContextOrder.h"

#include <algorithm>
#include <map>
#include <set>

#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFNodeTree.h"

namespace {

constexpr int32_t kPlacementLink = 162;
constexpr int32_t kPropPriority = 24;
constexpr int32_t kNoPriority = -1;

// The component stays null for an id that is only named as a parent. Such an entry is neither top
// level nor a child, so no walk reaches it.
struct Entry {
    CCFNode* m_Component = nullptr;
    std::vector<Entry*> m_Children;
};

int32_t PriorityOf(const CCFNode& component)
{
    return component.HasProperty(kPropPriority) ? component.GetPropertyRef(kPropPriority).GetLong() : kNoPriority;
}

void RankChildren(Entry& parent)
{
    std::vector<std::pair<int32_t, CCFNode*>> ranked;
    for (Entry* child : parent.m_Children)
        ranked.emplace_back(PriorityOf(*child->m_Component), child->m_Component);
    // Stable, so equal priorities keep their given order. Children with 5, none and 9 sort as 9,
    // 5, none and take ranks 1, 2, 3.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int32_t rank = 0;
    for (const auto& [priority, component] : ranked) {
        // Counted before the skip, so a child without a priority uses up its number though nothing
        // is written.
        ++rank;
        if (!component->HasProperty(kPropPriority))
            continue;
        component->RemoveProperty(kPropPriority);
        CCFNode* placement = FindChildOfType(*component, kCFNodePlacement);
        CCFNode* slide = placement ? FindChildOfType(*placement, kCFNodeSlideEntry) : nullptr;
        if (slide)
            slide->ReplaceProperty(kPropPriority, CCFValueHolder(rank));
    }
}

void RankSubtree(Entry& top)
{
    std::set<const Entry*> ranked;
    std::vector<Entry*> pending{&top};
    while (!pending.empty()) {
        Entry* entry = pending.back();
        pending.pop_back();
        // Components sharing an id share one entry, which can then be reached twice or through
        // itself; the set ends such a loop.
        if (!ranked.insert(entry).second)
            continue;
        RankChildren(*entry);
        pending.insert(pending.end(), entry->m_Children.begin(), entry->m_Children.end());
    }
}

}  // namespace

std::vector<CCFNode*> OrderContextComponents(const std::vector<CCFNode*>& components)
{
    // std::map keeps entry addresses stable while later entries are added.
    std::map<CGUID, Entry, CFGuidLess> entries;
    std::vector<Entry*> topLevel;
    for (CCFNode* component : components) {
        CGUID id;
        component->GetPropertyRef(kCFPropId).GetGuid(id);
        // May already exist, made by a child that was listed before its parent.
        Entry& entry = entries[id];
        entry.m_Component = component;
        CCFNode* placement = FindChildOfType(*component, kCFNodePlacement);
        if (!placement || !placement->HasProperty(kPlacementLink)) {
            topLevel.push_back(&entry);
            continue;
        }
        CGUID parentId;
        placement->GetPropertyRef(kPlacementLink).GetGuid(parentId);
        if (parentId != id)
            entries[parentId].m_Children.push_back(&entry);
    }

    // Given A, B under A, C, and D under A, the result is A, B, D, C.
    std::vector<CCFNode*> ordered;
    std::set<const Entry*> placed;
    for (Entry* top : topLevel) {
        std::vector<Entry*> pending{top};
        while (!pending.empty()) {
            Entry* entry = pending.back();
            pending.pop_back();
            if (!placed.insert(entry).second)
                continue;
            ordered.push_back(entry->m_Component);
            // Last child first, so that the first comes off the stack next.
            pending.insert(pending.end(), entry->m_Children.rbegin(), entry->m_Children.rend());
        }
    }

    if (!topLevel.empty())
        RankSubtree(*topLevel.front());
    return ordered;
}
