// The comparisons a condition can make between a property's current value and
// one or two operands: greater, less, equal, different, inside or outside a
// range, for longs and floats, and six constant answers for vectors. Each
// operator is addressed by its index in one process-wide table.
#pragma once

#include <cstdint>
#include <vector>

#include "properties/attributes/Attribute.h"
#include "properties/attributes/AttributeList.h"

// Reads the value and the first one or two operands through the strict typed
// access; an operand list shorter than that raises std::out_of_range.
using ConditionRoutine = bool (*)(const CAttribute& value, const CAttributeList& operands);

struct ConditionOperator {
    int32_t index = -1;
    int32_t valueType = EEMPTY;    // the tag the tested value must have
    int32_t operandType = EEMPTY;  // the tag every operand must have
    int32_t operandCount = 0;      // the least number of operands
    ConditionRoutine routine = nullptr;
};

class CConditionOperatorTable {
public:
    // Built on first use, never changed.
    static const CConditionOperatorTable& Get();

    int32_t GetCount() const { return static_cast<int32_t>(m_Operators.size()); }
    // The record at the index, or the neutral record {-1, 0, 0, 0, none}
    // for a negative index or one past the table.
    const ConditionOperator& GetOperator(int32_t index) const;
    // An index outside the table holds. Otherwise the value must have the
    // operator's value tag and there must be enough operands, each with the
    // operand tag; when any of this fails the condition fails without the
    // comparison being made.
    bool Evaluate(const CAttribute& value, const CAttributeList& operands, int32_t index) const;
    // Appends, in table order, every operator that tests values of the tag.
    void OperatorsForType(int32_t valueType, std::vector<ConditionOperator>& out) const;

private:
    CConditionOperatorTable();
    // A routine already in the table is not entered twice.
    void Add(int32_t valueType, int32_t operandType, int32_t operandCount, ConditionRoutine routine);

    std::vector<ConditionOperator> m_Operators;
};

// The operand at the index; std::out_of_range past the end (the list's own
// access raises the system's failure instead, which callers of conditions and
// property commands do not expect).
const CAttribute& OperandAt(const CAttributeList& list, int32_t index);
