// CAsset: the per-frame scene walk.
#include "components/asset/Asset.h"
#include "components/traversal/MeltHandler.h"
#include "components/traversal/UpdateMessenger.h"

namespace {

// One component whose children are being walked: the kind at hand and the
// next index in it. Lists are read in place, so a list that grows during the
// walk is followed to its new end.
struct CWalkFrame {
    CAsset* component;
    CAsset::ChildMap::const_iterator kind;
    size_t index = 0;

    explicit CWalkFrame(CAsset* owner) : component(owner), kind(owner->GetChildMap().begin()) {}

    CAsset* Next()
    {
        const CAsset::ChildMap& map = component->GetChildMap();
        for (; kind != map.end(); ++kind, index = 0)
            if (index < kind->second.size())
                return kind->second[index++];
        return nullptr;
    }
};

}  // namespace

void CAsset::Traverse(CUpdateMessenger* context)
{
    if (!context) {
        FinishTraversal();
        return;
    }
    // A frozen component that is not melting keeps its children and its
    // PostTraverse out of the walk.
    const auto enters = [context](CAsset& component) {
        return component.PreTraverse(*context) && (!component.m_Frozen || component.m_Melting);
    };
    if (!enters(*this)) {
        FinishTraversal();
        return;
    }
    std::vector<CWalkFrame> frames;
    frames.emplace_back(this);
    while (!frames.empty()) {
        if (CAsset* child = frames.back().Next()) {
            if (enters(*child))
                frames.emplace_back(child);
            else
                child->FinishTraversal();
            continue;
        }
        CAsset* done = frames.back().component;
        frames.pop_back();
        done->PostTraverse(*context);
        done->FinishTraversal();
    }
}

void CAsset::FinishTraversal()
{
    // A component melted along with a frozen ancestor may have no handler of
    // its own: its flags take the same step, so its melt ends too.
    if (m_MeltHandler)
        m_MeltHandler->AfterTraverse();
    else if (m_Melting || m_NeedsMelt)
        CMeltHandler::AfterTraverseOf(*this);
}

bool CAsset::PreTraverse(CUpdateMessenger& context)
{
    const bool active = GetActive();
    if (active != m_ActiveCache) {
        m_ActiveCache = active;
        OnActiveChanged(active);
        for (const auto& [kind, children] : m_AssetMap)
            for (CAsset* child : children)
                child->OnActiveChanged(active);
    }
    // Traverse skips the PostTraverse of a component held frozen, so it must
    // leave nothing to pop.
    if (m_ActiveCache && (!m_Frozen || m_Melting))
        PushPickState(context);
    return m_ActiveCache;
}

void CAsset::PushPickState(CUpdateMessenger& context)
{
    const bool pick = (!m_PickExempt && m_HasMouseListeners) || context.GetPickStack().Top();
    m_PickEnabled = pick;
    context.GetPickStack().Push(pick);
    context.GetSubtreeStack().Push(pick);
}

void CAsset::PostTraverse(CUpdateMessenger& context)
{
    CTraversalStack<bool>& subtree = context.GetSubtreeStack();
    m_SubtreePickable = subtree.Top();
    const bool popped = subtree.Pop();
    subtree.Top() = subtree.Top() || popped;
    context.GetPickStack().Pop();
    if (CFrameStatistics* statistics = context.GetFrameStatistics())
        ++statistics->VisitedComponents;
}
