/*
 * Builds, edits and applies a conditional command. The condition groups are children of m_Root and
 * the conditions are children of their group, so one evaluation of the root decides the whole
 * command. The editing methods reach conditions through GetConditionGroup, while ElementAt and
 * InsertAt keep the index rules in one place. Apply tests the conditions, copies the arguments,
 * and only then resolves the target and calls its command entry.
 */
#include "properties/commands/PropertyIdentifier.h"

#include <stdexcept>
#include <vector>

#include "properties/commands/ConditionOperatorTable.h"
#include "properties/commands/VAssetCommandTarget.h"

namespace {

bool IsTargetReference(const CAttribute& reference)
{
    return reference.GetType() == EGUID || reference.GetType() == ESTRING;
}

template <class Vector>
auto& ElementAt(Vector& items, int32_t index, const char* what)
{
    if (index < 0 || index >= static_cast<int32_t>(items.size()))
        throw std::out_of_range(what);
    return items[static_cast<size_t>(index)];
}

// Before the position, or at the end for a position outside the vector.
template <class T>
void InsertAt(std::vector<T>& items, const T& item, int32_t position)
{
    // With three items, position 1 inserts before the second, while 3 or -1 appends.
    if (position < 0 || position >= static_cast<int32_t>(items.size()))
        items.push_back(item);
    else
        items.insert(items.begin() + position, item);
}

}  // namespace

CPropertyIdentifier::CPropertyIdentifier(IVAssetResolver* resolver, const CAttributeList& key,
                                         const CAttribute& targetReference)
    : m_Resolver(resolver), m_Value(OperandAt(key, 0))
{
    // An empty key has already raised in the initializer list; a key of one element raises here.
    m_Source.SetName(OperandAt(key, 1).RefString());
    // Goes through the setter for its kind check; a refused reference leaves the member empty.
    SetTargetReference(targetReference);
}

CPropertyIdentifier::CPropertyIdentifier(IVAssetResolver* resolver, const CAttribute& value,
                                         const CAttribute& targetReference)
    : m_Resolver(resolver), m_Value(value)
{
    SetTargetReference(targetReference);
}

void CPropertyIdentifier::SetTargetReference(const CAttribute& reference)
{
    if (IsTargetReference(reference))
        m_TargetReference = reference;
}

const CAttribute& CPropertyIdentifier::GetArgument(int32_t index) const
{
    return OperandAt(m_Arguments, index);
}

CAttributeList CPropertyIdentifier::GetKey() const
{
    CAttributeList key;
    key.Add(m_Value);
    // Same order as the key constructor reads, so the key can build another identifier with this
    // value and source name.
    key.Add(CAttribute(m_Source.GetName()));
    return key;
}

int32_t CPropertyIdentifier::GetConditionCount(int32_t group) const
{
    const std::vector<CPropertyCondition>& groups = m_Root.GetChildren();
    // Being const, this cannot make the first group as GetConditionGroup does. While there is
    // none, any index gives 0; afterwards a bad index raises.
    if (groups.empty())
        return 0;
    return static_cast<int32_t>(ElementAt(groups, group, "condition group").GetChildren().size());
}

CPropertyCondition& CPropertyIdentifier::GetConditionGroup(int32_t index)
{
    std::vector<CPropertyCondition>& groups = m_Root.GetChildren();
    // Only index 0 can succeed on an empty root: asking for 2 makes one group, then raises, and
    // the new group stays. The returned reference points into the vector, so inserting or removing
    // groups can invalidate it.
    if (groups.empty())
        groups.emplace_back();
    return ElementAt(groups, index, "condition group");
}

void CPropertyIdentifier::InsertConditionGroup(const CPropertyCondition& group, int32_t position)
{
    InsertAt(m_Root.GetChildren(), group, position);
}

void CPropertyIdentifier::InsertCondition(const CPropertyCondition& condition, int32_t position, int32_t group)
{
    // On a command without groups, group 0 is made on the way, so a first condition needs no group
    // inserted beforehand.
    InsertAt(GetConditionGroup(group).GetChildren(), condition, position);
}

void CPropertyIdentifier::RemoveCondition(int32_t position, int32_t group)
{
    std::vector<CPropertyCondition>& conditions = GetConditionGroup(group).GetChildren();
    // Called only for its bounds check, since erasing at a position outside the vector is
    // undefined.
    ElementAt(conditions, position, "condition");
    // Removing the last condition leaves the group in place, and an empty group without an
    // operator holds.
    conditions.erase(conditions.begin() + position);
}

CPropertyCondition& CPropertyIdentifier::GetCondition(int32_t position, int32_t group)
{
    return ElementAt(GetConditionGroup(group).GetChildren(), position, "condition");
}

bool CPropertyIdentifier::Apply(int32_t value)
{
    // The root keeps its default all-must-hold setting, so every group has to hold. Without groups
    // it is a leaf with no operator, and the command applies unconditionally.
    if (!m_Root.Evaluate())
        return false;
    // The target gets values of its own: it must not reach the stored
    // arguments' shared values through them.
    std::vector<CAttribute> arguments;
    arguments.reserve(static_cast<size_t>(m_Arguments.GetCount()));
    for (const CAttribute& argument : m_Arguments) {
        arguments.push_back(argument);
        arguments.back().Unshare();
    }
    if (IVAssetCommandTarget* target = ResolveTargetReference(m_Resolver, m_TargetReference))
        target->ExecuteCommand(m_PropertyId, arguments.data(), static_cast<int32_t>(arguments.size()), value,
                               m_Resolver);
    return false;
}

CString CPropertyIdentifier::ToString() const
{
    CString text = CString::Formatted(u"%ld", m_PropertyId);
    // The texts go in whole: their 8-bit forms would mangle anything beyond ASCII.
    for (const CAttribute& argument : m_Arguments)
        text.Append(CString::Formatted(u" %s:%s ", argument.GetTypeName(), argument.ToString()).GetText());
    return text;
}
