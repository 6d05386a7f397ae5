/*
 * Checks the table of eighteen condition operators, which is reached through one shared instance
 * and addressed by index. Evaluate first compares the kind of the value, the kind of the operands
 * and their number with the entry, and only then lets the routine of the entry decide. A failed
 * check gives false, but an index outside the table gives true. The tests cover the layout of the
 * table, the answers of the operators, the checks, and routines called directly without them.
 */
#include "properties/commands/ConditionOperatorTable.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// Quiet, so that making and copying it raises no floating-point exception.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Keeps the given order, which the operators rely on, since those with one operand read the first.
CAttributeList Operands(std::initializer_list<CAttribute> values)
{
    CAttributeList list;
    for (const CAttribute& value : values)
        list.Add(value);
    return list;
}

const CConditionOperatorTable& Table()
{
    return CConditionOperatorTable::Get();
}

TEST(ConditionOperatorTable, HoldsEighteenOperatorsWithTheirKindsAndCounts)
{
    struct Row {
        int32_t valueType, operandType, operandCount;
    };
    // The position of a row is the operator index: 0 to 5 test longs, 6 to 11 floats, 12 to 17
    // vectors. Rows 14 and 15 are the odd ones, with a vector value and a float operand.
    const Row rows[] = {
        {ELONG, ELONG, 1},       {ELONG, ELONG, 1},       {ELONG, ELONG, 1},     {ELONG, ELONG, 1},
        {ELONG, ELONG, 2},       {ELONG, ELONG, 2},       {EFLOAT, EFLOAT, 1},   {EFLOAT, EFLOAT, 1},
        {EFLOAT, EFLOAT, 1},     {EFLOAT, EFLOAT, 1},     {EFLOAT, EFLOAT, 2},   {EFLOAT, EFLOAT, 2},
        {EVECTOR3, EVECTOR3, 1}, {EVECTOR3, EVECTOR3, 1}, {EVECTOR3, EFLOAT, 1}, {EVECTOR3, EFLOAT, 1},
        {EVECTOR3, EVECTOR3, 2}, {EVECTOR3, EVECTOR3, 2},
    };
    ASSERT_EQ(Table().GetCount(), 18);
    for (int32_t i = 0; i < 18; ++i) {
        const ConditionOperator& entry = Table().GetOperator(i);
        EXPECT_EQ(entry.index, i);
        EXPECT_EQ(entry.valueType, rows[i].valueType) << i;
        EXPECT_EQ(entry.operandType, rows[i].operandType) << i;
        EXPECT_EQ(entry.operandCount, rows[i].operandCount) << i;
    }
    // Asking for an entry outside the table does not throw; the caller gets an entry whose null
    // routine marks it as unusable.
    for (int32_t outside : {-1, 18})
        EXPECT_EQ(Table().GetOperator(outside).routine, nullptr);

    std::vector<ConditionOperator> floats;
    // The selection goes by the kind of the value. By operand kind it would also catch 14 and 15
    // and return eight entries instead of six.
    Table().OperatorsForType(EFLOAT, floats);
    ASSERT_EQ(floats.size(), 6u);
    EXPECT_EQ(floats.front().index, 6);
    EXPECT_EQ(floats.back().index, 11);
}

// One evaluation and its expected answer; the kinds of value and operands must fit the entry, or
// the row would test the checks and not the comparison.
struct Case {
    int32_t index;
    CAttribute value;
    CAttributeList operands;
    bool holds;
};

TEST(ConditionOperatorTable, ComparesLongsAndFloats)
{
    // Within each block the order is greater, less, equal, different, inside, outside. Greater and
    // less are strict, as 5 against 5 fails both. Index 7 holds for a NaN, so less behaves as the
    // negation of greater-or-equal: NaN >= 1 is false, hence true. A plain < would break those
    // rows.
    const Case cases[] = {
        {0, CAttribute(6), Operands({CAttribute(5)}), true},
        {0, CAttribute(5), Operands({CAttribute(5)}), false},
        {1, CAttribute(5), Operands({CAttribute(5)}), false},
        {1, CAttribute(-7), Operands({CAttribute(5)}), true},
        {2, CAttribute(5), Operands({CAttribute(5)}), true},
        {3, CAttribute(5), Operands({CAttribute(5)}), false},
        // The range is the same whichever operand is the smaller; both ends count.
        {4, CAttribute(2), Operands({CAttribute(10), CAttribute(2)}), true},
        {4, CAttribute(5), Operands({CAttribute(10), CAttribute(2)}), true},
        {4, CAttribute(10), Operands({CAttribute(10), CAttribute(2)}), true},
        {4, CAttribute(1), Operands({CAttribute(10), CAttribute(2)}), false},
        {4, CAttribute(11), Operands({CAttribute(10), CAttribute(2)}), false},
        {5, CAttribute(5), Operands({CAttribute(10), CAttribute(2)}), false},
        {5, CAttribute(11), Operands({CAttribute(10), CAttribute(2)}), true},
        {6, CAttribute(2.5f), Operands({CAttribute(2.0f)}), true},
        {7, CAttribute(2.0f), Operands({CAttribute(2.0f)}), false},
        {8, CAttribute(2.0f), Operands({CAttribute(2.0f)}), true},
        {9, CAttribute(2.0f), Operands({CAttribute(2.5f)}), true},
        {10, CAttribute(1.0f), Operands({CAttribute(1.0f), CAttribute(1.0f)}), true},
        {10, CAttribute(1.0001f), Operands({CAttribute(1.0f), CAttribute(1.0f)}), false},
        {11, CAttribute(3.0f), Operands({CAttribute(2.0f), CAttribute(1.0f)}), true},
        // A NaN on either side: greater, equal and inside fail; less, different and outside hold.
        {6, CAttribute(kNaN), Operands({CAttribute(1.0f)}), false},
        {7, CAttribute(kNaN), Operands({CAttribute(1.0f)}), true},
        {7, CAttribute(1.0f), Operands({CAttribute(kNaN)}), true},
        {8, CAttribute(kNaN), Operands({CAttribute(kNaN)}), false},
        {9, CAttribute(kNaN), Operands({CAttribute(1.0f)}), true},
        {10, CAttribute(kNaN), Operands({CAttribute(0.0f), CAttribute(2.0f)}), false},
        {11, CAttribute(kNaN), Operands({CAttribute(0.0f), CAttribute(2.0f)}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Table().Evaluate(c.value, c.operands, c.index), c.holds)
            << "index " << c.index << " value " << c.value.ToString().ToUtf8();
}

// These answers do not depend on the numbers: an even index fails and an odd one holds, even for
// index 12, whose first operand equals the value.
TEST(ConditionOperatorTable, VectorOperatorsAnswerTheirConstant)
{
    const CAttribute vector(CVector3(1, 2, 3));
    // Two operands serve both pairs: 12 and 13 need one and ignore the second, 16 and 17 need
    // both.
    const CAttributeList vectors = Operands({CAttribute(CVector3(1, 2, 3)), CAttribute(CVector3(9, 9, 9))});
    const CAttributeList floats = Operands({CAttribute(1.0f)});
    for (int32_t index : {12, 13, 16, 17})
        EXPECT_EQ(Table().Evaluate(vector, vectors, index), index % 2 == 1) << index;
    // Needs the float list; with vector operands the kind check would fail and 15 would answer
    // false.
    for (int32_t index : {14, 15})
        EXPECT_EQ(Table().Evaluate(vector, floats, index), index == 15) << index;
}

// The operands are picked so that a check alone decides. Index 13 holds for any plain vector, for
// example, so its false for a shared vector can come only from the kind check.
TEST(ConditionOperatorTable, FailsTheKindAndCountChecksAndHoldsOutsideTheTable)
{
    // A long tested by a float operator, too few operands, an operand of another kind.
    EXPECT_FALSE(Table().Evaluate(CAttribute(5), Operands({CAttribute(1.0f)}), 6));
    // Index 4 needs two operands and gets one.
    EXPECT_FALSE(Table().Evaluate(CAttribute(5), Operands({CAttribute(1)}), 4));
    // The first operand alone would satisfy index 0, as 5 > 1, but the unused second one is a
    // float and spoils the result.
    EXPECT_FALSE(Table().Evaluate(CAttribute(5), Operands({CAttribute(1), CAttribute(2.0f)}), 0));
    // The shared vectors that properties hold are not the plain kind the vector operators test.
    EXPECT_FALSE(Table().Evaluate(CAttribute(CSharedVector3::Make()), Operands({CAttribute(CVector3())}), 13));
    EXPECT_FALSE(Table().Evaluate(CAttribute(), Operands({CAttribute(1)}), 0));
    // More operands than needed are fine when every one has the operand kind.
    EXPECT_TRUE(Table().Evaluate(CAttribute(5), Operands({CAttribute(1), CAttribute(99), CAttribute(7)}), 0));
    // Even an empty value without operands holds here, so a condition with no operator chosen,
    // index -1, does not block anything.
    for (int32_t outside : {-1, 18, 1000})
        EXPECT_TRUE(Table().Evaluate(CAttribute(), CAttributeList(), outside)) << outside;
}

// Evaluate counts the operands before it calls a routine. Code that takes a routine from the table
// and calls it directly skips that step and must be ready for the exception.
TEST(ConditionOperatorTable, RoutinesCalledWithTooFewOperandsRaiseOutOfRange)
{
    const ConditionOperator& inside = Table().GetOperator(4);
    EXPECT_THROW(inside.routine(CAttribute(1), Operands({CAttribute(1)})), std::out_of_range);
    EXPECT_THROW(Table().GetOperator(6).routine(CAttribute(1.0f), CAttributeList()), std::out_of_range);
}

}  // namespace
