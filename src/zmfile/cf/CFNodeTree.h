// Walks over a canonical-form tree. They visit nodes from an explicit stack,
// so a tree of any depth is walked without deep recursion.
#pragma once

#include <cstdint>
#include <functional>

#include "zmfile/cf/CFNode.h"

// Calls visit on the node and every descendant in pre-order (a node, then each
// child's subtree in child order) until visit returns false. Returns false
// when the walk was stopped.
bool WalkPreOrder(CCFNode& root, const std::function<bool(CCFNode&)>& visit);

// The first direct child of the type, or null.
CCFNode* FindChildOfType(CCFNode& parent, int32_t type);

// The first node of the type in pre-order, or null.
CCFNode* FindNodeOfType(CCFNode& root, int32_t type);

// Sets the Version property of the first presentation-settings node to a LONG
// holding the revision; nothing when the tree has no such node.
void StampRevision(CCFNode& root, int32_t revision);
