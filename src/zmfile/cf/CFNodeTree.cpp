/*
 * Searches a node tree by type code, either among direct children or through the whole subtree.
 * FindNodeOfType stops WalkPreOrder at the first match, and StampRevision builds on it.
 */
#include "zmfile/cf/CFNodeTree.h"

#include <vector>

bool WalkPreOrder(CCFNode& root, const std::function<bool(CCFNode&)>& visit)
{
    std::vector<CCFNode*> pending{&root};
    while (!pending.empty()) {
        CCFNode* node = pending.back();
        pending.pop_back();
        // Children are read after the visit, so visit may change the node's own child list. It
        // must not destroy nodes still waiting on the stack, which holds plain pointers.
        if (!visit(*node))
            return false;
        // Pushed last to first, so the first child comes off the stack next.
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    return true;
}

CCFNode* FindChildOfType(CCFNode& parent, int32_t type)
{
    for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
        if (parent.GetChild(i)->GetType() == type)
            return parent.GetChild(i);
    }
    return nullptr;
}

CCFNode* FindNodeOfType(CCFNode& root, int32_t type)
{
    CCFNode* found = nullptr;
    WalkPreOrder(root, [&](CCFNode& node) {
        if (node.GetType() != type)
            return true;
        found = &node;
        return false;
    });
    return found;
}

void StampRevision(CCFNode& root, int32_t revision)
{
    if (CCFNode* settings = FindNodeOfType(root, kCFNodePresentationSettings))
        settings->SetProperty(kCFPropVersion, CCFValueHolder(revision));
}
