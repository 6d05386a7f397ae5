// What the per-frame scene walk carries from component to component: stacks
// that components push in PreTraverse and pop in PostTraverse, and the
// frame's statistics record. Positioned components, layers, groups and
// models add stacks of their own here.
#pragma once

#include "components/FrameStatistics.h"
#include "components/TraversalStack.h"

class CUpdateMessenger {
public:
    CUpdateMessenger() = default;
    CUpdateMessenger(const CUpdateMessenger&) = delete;
    CUpdateMessenger& operator=(const CUpdateMessenger&) = delete;

    // Whether the component being walked, or one around it, listens to the mouse.
    CTraversalStack<bool>& GetPickStack() { return m_PickStack; }
    // Whether anything below the top is pick enabled; a component's pop
    // passes its value on to the entry below.
    CTraversalStack<bool>& GetSubtreeStack() { return m_SubtreeStack; }

    // Null when the presentation keeps no statistics.
    CFrameStatistics* GetFrameStatistics() const { return m_FrameStatistics; }
    void SetFrameStatistics(CFrameStatistics* statistics) { m_FrameStatistics = statistics; }

private:
    CTraversalStack<bool> m_PickStack{false};
    CTraversalStack<bool> m_SubtreeStack{false};
    CFrameStatistics* m_FrameStatistics = nullptr;
};
