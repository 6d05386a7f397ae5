/*
 * Evaluates a condition tree by recursion: groups combine their children's answers, and leaves
 * pass the watched property's current value to the operator table.
 */
#include "properties/commands/PropertyCondition.h"

#include "properties/commands/ConditionOperatorTable.h"

bool CPropertyCondition::Evaluate() const
{
    // Inside an "any" group, one disabled child therefore makes the whole group hold.
    if (!m_Enabled)
        return true;
    // An emptied group is tested as a leaf, so without an operator it holds even when set to
    // "any".
    if (m_Children.empty())
        return EvaluateLeaf();
    for (const CPropertyCondition& child : m_Children) {
        const bool holds = child.Evaluate();
        if (m_AllMustHold && !holds)
            return false;
        if (!m_AllMustHold && holds)
            return true;
    }
    // Every child held (all) or none did (any).
    return m_AllMustHold;
}

bool CPropertyCondition::EvaluateLeaf() const
{
    if (m_OperatorIndex < 0)
        return true;
    return CConditionOperatorTable::Get().Evaluate(m_Watched.GetValue(), m_Operands, m_OperatorIndex);
}
