// One node of a condition tree. A node with sub-conditions is a group that
// holds when all of them hold (all-must-hold set) or when at least one does;
// a node without them is a leaf that compares the current value of its
// watched property with its operands through an operator of the condition
// table. A disabled node always holds, and so does a leaf without an operator
// (index -1, as built). Copies are deep.
#pragma once

#include <cstdint>
#include <vector>

#include "properties/attributes/AttributeList.h"
#include "properties/commands/ActionParameter.h"

// The property a condition leaf watches.
using CWatchedProperty = CActionParameter;

class CPropertyCondition {
public:
    CPropertyCondition() = default;
    CPropertyCondition(const CPropertyCondition&) = default;
    CPropertyCondition& operator=(const CPropertyCondition&) = default;
    ~CPropertyCondition() = default;

    // Sub-conditions are evaluated in order and stop at the first that decides.
    bool Evaluate() const;
    // The leaf test alone: holds without an operator, without reading the
    // watched property.
    bool EvaluateLeaf() const;

    std::vector<CPropertyCondition>& GetChildren() { return m_Children; }
    const std::vector<CPropertyCondition>& GetChildren() const { return m_Children; }

    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetAllMustHold() const { return m_AllMustHold; }
    void SetAllMustHold(bool all) { m_AllMustHold = all; }

    CWatchedProperty& GetWatchedProperty() { return m_Watched; }
    const CWatchedProperty& GetWatchedProperty() const { return m_Watched; }
    CAttributeList& GetOperands() { return m_Operands; }
    const CAttributeList& GetOperands() const { return m_Operands; }
    int32_t GetOperatorIndex() const { return m_OperatorIndex; }
    void SetOperatorIndex(int32_t index) { m_OperatorIndex = index; }

private:
    std::vector<CPropertyCondition> m_Children;
    bool m_Enabled = true;
    bool m_AllMustHold = true;
    CWatchedProperty m_Watched;
    CAttributeList m_Operands;
    int32_t m_OperatorIndex = -1;
};
