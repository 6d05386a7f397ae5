// CAsset: the parent, the child lists and the attached flag.
#include <algorithm>

#include "components/asset/Asset.h"
#include "components/asset/ComponentErrors.h"
#include "foundation/errors/Log.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/commands/ActivationHost.h"

namespace {

uint32_t KindOf(const CAsset& component)
{
    return ChildKindOf(static_cast<uint32_t>(component.GetTypeCode()));
}

}  // namespace

bool CAsset::CanAttachChild(const CAsset* component) const
{
    return component &&
           IsAttachable(static_cast<uint32_t>(m_TypeCode), static_cast<uint32_t>(component->GetTypeCode()));
}

bool CAsset::IsSelfOrAncestor(const CAsset* child) const
{
    if (child->m_AssetId == m_AssetId)
        return true;
    // Only a component with children can be above this one; a new leaf, the
    // usual case while a tree is built, costs nothing.
    const bool hasChildren = std::any_of(child->m_AssetMap.begin(), child->m_AssetMap.end(),
                                         [](const auto& entry) { return !entry.second.empty(); });
    if (!hasChildren)
        return false;
    for (const CAsset* above = m_Parent; above; above = above->m_Parent)
        if (above->m_AssetId == child->m_AssetId)
            return true;
    return false;
}

void CAsset::AddChild(CAsset* child)
{
    ZV_CHECK(m_Host, kErrorComponent, "child added to a component that is not initialised");
    if (!child)
        return;
    if (!CanAttachChild(child)) {
        ZV_LOG(LOG_SCENE,
               u"\"COMPONENT: *** ATTACHABLE ALERT *** Child is not attachable to this type of parent ####\"");
        ZV_THROW(kErrorNotAttachable, "child kind not allowed under this parent");
    }
    // A component under itself or under one of its descendants would make
    // every walk of the tree endless.
    if (IsSelfOrAncestor(child)) {
        ZV_LOG(LOG_SCENE, u"\"COMPONENT: *** ATTACHABLE ALERT *** Cannot attach a child to itself ####\"");
        if (child->m_AssetId == m_AssetId)
            ZV_THROW(kErrorAttachToItself, "child attached to itself");
        ZV_THROW(kErrorAttachToItself, "child attached below itself");
    }
    if (CAsset* oldParent = child->m_Parent) {
        ZV_LOG(LOG_SCENE, u"COMPONENT: *** PARENT ALERT *** Child %ld had Parent %ld, now has parent %ld ####",
               child->m_AssetId, oldParent->m_AssetId, m_AssetId);
        DetachFromParent(child);
    }
    child->SetParent(this);
    InsertByPriority(m_AssetMap[KindOf(*child)], child);
    child->OnAttach(this);
    m_Tracking.GetTrackedObject().AddChild(&child->m_Tracking);
    child->SetAttached(m_Attached);
}

// Lists are kept in priority order (AddChild and the sorts leave them so),
// which makes this the order a stable sort after appending would give,
// without reading every sibling's priority on each add.
void CAsset::InsertByPriority(ChildList& list, CAsset* child)
{
    const int32_t priority = child->GetPriority();
    if (list.empty() || list.back()->GetPriority() >= priority) {
        list.push_back(child);
        return;
    }
    const auto place = std::upper_bound(list.begin(), list.end(), priority, [](int32_t value, const CAsset* sibling) {
        return value > sibling->GetPriority();
    });
    list.insert(place, child);
}

void CAsset::RemoveChild(CAsset* child)
{
    ZV_CHECK(child, kErrorComponent, "null child removed");
    if (!child->m_Parent)
        return;
    if (child->m_Parent->m_AssetId != m_AssetId) {
        ZV_LOG(LOG_SCENE, u"\"COMPONENT: *** PARENT ALERT *** Child %ld is not a child of Parent %ld ####\"",
               child->m_AssetId, m_AssetId);
        return;
    }
    m_Tracking.GetTrackedObject().RemoveChild(&child->m_Tracking);
    child->OnDetach(this);
    const auto list = m_AssetMap.find(KindOf(*child));
    if (list == m_AssetMap.end())
        return;
    // From the end: children leave last added first, so even a parent of
    // tens of thousands finds each at once.
    ChildList& children = list->second;
    const auto found = std::find(children.rbegin(), children.rend(), child);
    if (found != children.rend())
        children.erase(std::next(found).base());
    child->SetParent(nullptr);
    child->SetAttached(false);
    // The child and its subtree have left the tree (for now, at least).
    if (m_Host)
        m_Host->ForgetHoverTarget(child);
}

void CAsset::DetachFromParent(CAsset* component)
{
    if (!component)
        return;
    if (CAsset* parent = component->m_Parent)
        parent->RemoveChild(component);
    else
        component->SetParent(nullptr);
}

namespace {

// One component being emptied: its kinds (last first, as they were when it
// started), the kind at hand and the next index in it, counting down.
struct CRemovalFrame {
    CAsset* component;
    std::vector<uint32_t> kinds;
    size_t kindPos = 0;
    int32_t index = -1;

    explicit CRemovalFrame(CAsset* owner) : component(owner)
    {
        for (const auto& [kind, list] : owner->GetChildMap())
            kinds.insert(kinds.begin(), kind);
        if (!kinds.empty())
            index = owner->GetChildCount(kinds[0]) - 1;
    }

    // The next child to take out, or null when the component is empty.
    CAsset* Next()
    {
        while (kindPos < kinds.size()) {
            if (index < 0) {
                if (++kindPos < kinds.size())
                    index = component->GetChildCount(kinds[kindPos]) - 1;
                continue;
            }
            if (CAsset* child = component->GetChild(kinds[kindPos], index--))
                return child;
        }
        return nullptr;
    }
};

}  // namespace

void CAsset::RemoveAllChildren(bool recursive)
{
    // Each removed child's subtree is emptied before its next sibling goes,
    // as a recursive walk would, from a stack of components being emptied.
    std::vector<CRemovalFrame> frames;
    frames.emplace_back(this);
    while (!frames.empty()) {
        CAsset* child = frames.back().Next();
        if (!child) {
            frames.pop_back();
            continue;
        }
        frames.back().component->RemoveChild(child);
        if (recursive)
            frames.emplace_back(child);
    }
}

int32_t CAsset::GetChildCount(uint32_t kind) const
{
    const auto list = m_AssetMap.find(kind);
    return list == m_AssetMap.end() ? 0 : static_cast<int32_t>(list->second.size());
}

CAsset* CAsset::GetChild(uint32_t kind, int32_t index) const
{
    const auto list = m_AssetMap.find(kind);
    if (list == m_AssetMap.end() || index < 0 || index >= static_cast<int32_t>(list->second.size()))
        return nullptr;
    return list->second[static_cast<size_t>(index)];
}

uint32_t CAsset::GetChildKind(int32_t index) const
{
    if (index < 0)
        index = 0;
    if (index >= GetChildKindCount())
        return 0;
    return std::next(m_AssetMap.begin(), index)->first;
}

void CAsset::SortChildren(uint32_t kind)
{
    ChildList& list = m_AssetMap[kind];
    std::stable_sort(list.begin(), list.end(),
                     [](const CAsset* a, const CAsset* b) { return a->GetPriority() > b->GetPriority(); });
}

void CAsset::SortAllChildren()
{
    for (auto& [kind, list] : m_AssetMap)
        SortChildren(kind);
}

void CAsset::SetAttached(bool attached)
{
    ApplyAttached(attached);
    SetAttachedBelow(attached);
}

void CAsset::ApplyAttached(bool attached)
{
    if (attached != m_Attached)
        OnAttachedChanged(attached);
    m_Attached = attached;
}

void CAsset::SetAttachedBelow(bool attached)
{
    // Parents before children, children in list order: the order of a
    // recursive walk. Every change reaches a whole subtree, so below this
    // component a child's flag always equals its parent's (a scene, which
    // keeps its own, is never a child): a child that already has the value
    // has it in its whole subtree, which is left alone. Building or emptying
    // a deep tree thus touches each component once, not once per ancestor.
    std::vector<CAsset*> pending;
    const auto pushChildren = [&pending, attached](const CAsset& component) {
        for (auto kind = component.m_AssetMap.rbegin(); kind != component.m_AssetMap.rend(); ++kind)
            for (auto child = kind->second.rbegin(); child != kind->second.rend(); ++child)
                if ((*child)->m_Attached != attached)
                    pending.push_back(*child);
    };
    pushChildren(*this);
    while (!pending.empty()) {
        CAsset* component = pending.back();
        pending.pop_back();
        component->ApplyAttached(attached);
        pushChildren(*component);
    }
}
