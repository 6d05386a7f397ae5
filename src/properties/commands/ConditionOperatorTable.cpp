/*
 * Compares a value with its operands through routines kept in one fixed table. The constructor
 * enters the routines in order, and the position of each becomes the index by which a condition
 * names it. Evaluate checks the index, the tags and the operand count before it calls a routine,
 * so the routines can use typed access without tests of their own. OperandAt supplies the bounds
 * check for the routines and for the property commands.
 */
#include "properties/commands/ConditionOperatorTable.h"

#include <stdexcept>

namespace {

int32_t LongAt(const CAttributeList& operands, int32_t index)
{
    return OperandAt(operands, index).GetLong();
}
float FloatAt(const CAttributeList& operands, int32_t index)
{
    return OperandAt(operands, index).GetFloat();
}

// Both ends belong to the range, whichever operand is the smaller.
template <class T>
bool InRange(T value, T a, T b)
{
    // The ends are put in order first: operands 10 and 3 give low 3 and high 10, so 7, 3 and 10
    // are all inside.
    const T low = b < a ? b : a;
    const T high = b < a ? a : b;
    return low <= value && value <= high;
}

bool LongGreater(const CAttribute& v, const CAttributeList& o)
{
    return v.GetLong() > LongAt(o, 0);
}
bool LongLess(const CAttribute& v, const CAttributeList& o)
{
    return v.GetLong() < LongAt(o, 0);
}
bool LongEqual(const CAttribute& v, const CAttributeList& o)
{
    return v.GetLong() == LongAt(o, 0);
}
bool LongDifferent(const CAttribute& v, const CAttributeList& o)
{
    return v.GetLong() != LongAt(o, 0);
}
bool LongInside(const CAttribute& v, const CAttributeList& o)
{
    return InRange(v.GetLong(), LongAt(o, 0), LongAt(o, 1));
}
bool LongOutside(const CAttribute& v, const CAttributeList& o)
{
    // As the negation of the inclusive range, this excludes both ends: 3 is not outside 3 and 10,
    // while 2 is.
    return !InRange(v.GetLong(), LongAt(o, 0), LongAt(o, 1));
}

// With a NaN on either side: greater, equal and inside fail; less, different
// and outside hold ("less" is "not greater and different").
bool FloatGreater(const CAttribute& v, const CAttributeList& o)
{
    return v.GetFloat() > FloatAt(o, 0);
}
bool FloatLess(const CAttribute& v, const CAttributeList& o)
{
    const float value = v.GetFloat(), operand = FloatAt(o, 0);
    // A plain < would answer false for a NaN. Here NaN > 1 is false and NaN != 1 is true, so the
    // result is true.
    return !(value > operand) && value != operand;
}
bool FloatEqual(const CAttribute& v, const CAttributeList& o)
{
    return v.GetFloat() == FloatAt(o, 0);
}
bool FloatDifferent(const CAttribute& v, const CAttributeList& o)
{
    return v.GetFloat() != FloatAt(o, 0);
}
bool FloatInside(const CAttribute& v, const CAttributeList& o)
{
    return InRange(v.GetFloat(), FloatAt(o, 0), FloatAt(o, 1));
}
bool FloatOutside(const CAttribute& v, const CAttributeList& o)
{
    return !InRange(v.GetFloat(), FloatAt(o, 0), FloatAt(o, 1));
}

// Vector comparisons were never given a meaning: each answers a constant.
// Every one is a routine of its own (the table refuses a routine twice), so
// each keeps its own slot.
template <int Slot, bool Answer>
bool VectorConstant(const CAttribute&, const CAttributeList&)
{
    static volatile int slot = Slot;  // keeps identical bodies from being folded into one routine
    (void)slot;
    return Answer;
}

// Lives as long as the program because GetOperator hands out a reference to it.
const ConditionOperator kNeutralOperator{};

}  // namespace

const CAttribute& OperandAt(const CAttributeList& list, int32_t index)
{
    if (index < 0 || index >= list.GetCount())
        throw std::out_of_range("condition operand index");
    return list.GetAt(index);
}

const CConditionOperatorTable& CConditionOperatorTable::Get()
{
    // The language guarantees a single construction even when several threads make the first call
    // together.
    static const CConditionOperatorTable table;
    return table;
}

CConditionOperatorTable::CConditionOperatorTable()
{
    // The order of these calls is the numbering: longs take 0 to 5, floats 6 to 11, vectors 12 to
    // 17. Conditions store only the number, so a new operator belongs at the end; a row put in
    // earlier would change the meaning of every index after it.
    Add(ELONG, ELONG, 1, &LongGreater);
    Add(ELONG, ELONG, 1, &LongLess);
    Add(ELONG, ELONG, 1, &LongEqual);
    Add(ELONG, ELONG, 1, &LongDifferent);
    Add(ELONG, ELONG, 2, &LongInside);
    Add(ELONG, ELONG, 2, &LongOutside);
    Add(EFLOAT, EFLOAT, 1, &FloatGreater);
    Add(EFLOAT, EFLOAT, 1, &FloatLess);
    Add(EFLOAT, EFLOAT, 1, &FloatEqual);
    Add(EFLOAT, EFLOAT, 1, &FloatDifferent);
    Add(EFLOAT, EFLOAT, 2, &FloatInside);
    Add(EFLOAT, EFLOAT, 2, &FloatOutside);
    // The first template argument repeats the row's index. It is all that tells 12, 14 and 16
    // apart, since each answers false; with a shared number Add would drop the later ones.
    Add(EVECTOR3, EVECTOR3, 1, &VectorConstant<12, false>);
    Add(EVECTOR3, EVECTOR3, 1, &VectorConstant<13, true>);
    Add(EVECTOR3, EFLOAT, 1, &VectorConstant<14, false>);
    Add(EVECTOR3, EFLOAT, 1, &VectorConstant<15, true>);
    Add(EVECTOR3, EVECTOR3, 2, &VectorConstant<16, false>);
    Add(EVECTOR3, EVECTOR3, 2, &VectorConstant<17, true>);
}

void CConditionOperatorTable::Add(int32_t valueType, int32_t operandType, int32_t operandCount,
                                  ConditionRoutine routine)
{
    // Routines are compared by address. A refused row uses up no index, so the rows after it would
    // move down by one.
    for (const ConditionOperator& entry : m_Operators)
        if (entry.routine == routine)
            return;
    // The count is taken before the row is added, which makes it the row's own position.
    m_Operators.push_back({GetCount(), valueType, operandType, operandCount, routine});
}

const ConditionOperator& CConditionOperatorTable::GetOperator(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return kNeutralOperator;
    return m_Operators[static_cast<size_t>(index)];
}

bool CConditionOperatorTable::Evaluate(const CAttribute& value, const CAttributeList& operands, int32_t index) const
{
    // An unknown index counts as no restriction: with 18 rows, index 18 holds just as -1 does.
    if (index < 0 || index >= GetCount())
        return true;
    const ConditionOperator& entry = m_Operators[static_cast<size_t>(index)];
    // Tags are not converted: an ELONG 5 against an EFLOAT operand fails, even under "different".
    // The count is a minimum, so surplus operands pass this test.
    if (value.GetType() != entry.valueType || operands.GetCount() < entry.operandCount)
        return false;
    // Surplus operands are checked too: "greater" reads only the first, yet a text in second place
    // makes the condition fail.
    for (const CAttribute& operand : operands)
        if (operand.GetType() != entry.operandType)
            return false;
    return entry.routine(value, operands);
}

void CConditionOperatorTable::OperatorsForType(int32_t valueType, std::vector<ConditionOperator>& out) const
{
    // Only the tested value's tag counts, so EVECTOR3 yields rows 12 to 17, with vector and float
    // operands mixed.
    for (const ConditionOperator& entry : m_Operators)
        if (entry.valueType == valueType)
            out.push_back(entry);
}
