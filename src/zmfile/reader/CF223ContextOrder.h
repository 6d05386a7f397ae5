// The order in which the components made for an older tree's time contexts
// enter the component list, and the renumbering of their priorities.
#pragma once

#include <vector>

class CCFNode;

// Context components link to their parent component by property 162 of their
// type-20 child. Returns the components to place, in order: each top-level
// one (no 162) followed by its descendants depth first, each level in the
// order given. A component whose 162 names itself, or whose parent is not
// among the components, is left out. In the first top-level component's
// subtree, the children of each level are ranked by Priority (24), high to
// low (none counts as -1); a ranked child that has a Priority loses it and
// the Priority of its type-21 grandchild, when it has one, becomes the rank
// (1 first). Walks from work lists, so long parent chains are safe.
std::vector<CCFNode*> OrderContextComponents(const std::vector<CCFNode*>& components);
