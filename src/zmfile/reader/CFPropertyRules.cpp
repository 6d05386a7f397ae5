/*
 * Turns the rows of kRules into a two-level lookup, source id first and node type second, and
 * passes a node's properties through it one by one. CopyTranslatedProperties asks FindPropertyRule
 * about each property and moves, converts or skips it by the answer. The table is not changed once
 * filled, so concurrent conversions can search it without a lock.
 */
#include "zmfile/reader/CFPropertyRules.h"

#include <map>

#include "zmfile/cf/CFNode.h"

namespace {

// A pair of source id and node type should occur once, because Rules() assigns and a later row
// would replace an earlier one. The target id of a Drop row is not read.
constexpr CFPropertyRule kRules[] = {
    {23, 5, ECFPropertyConversion::Move, kCFNodePresentationSettings},
    {145, 11, ECFPropertyConversion::Move, kCFNodePresentationSettings},
    {9, 9, ECFPropertyConversion::ToColor, 0},
    {175, 9, ECFPropertyConversion::ToColor, 0},
    {171, 0, ECFPropertyConversion::Drop, 0},
    {172, 0, ECFPropertyConversion::Drop, 0},
    {170, 0, ECFPropertyConversion::Drop, 0},
    {165, 0, ECFPropertyConversion::Drop, 0},
    {166, 0, ECFPropertyConversion::Drop, 0},
    {178, 0, ECFPropertyConversion::Drop, 0},
    {179, 0, ECFPropertyConversion::Drop, 0},
    {26, 0, ECFPropertyConversion::Drop, 0},
    {3, 0, ECFPropertyConversion::Drop, 0},
    {0, 0, ECFPropertyConversion::Drop, 0},
};

using RuleTable = std::map<int32_t, std::map<int32_t, const CFPropertyRule*>>;

const RuleTable& Rules()
{
    // A function-local static: filled exactly once even when two loads
    // start their conversions at the same moment.
    static const RuleTable table = [] {
        RuleTable filled;
        // The stored pointers stay valid because kRules has static storage.
        for (const CFPropertyRule& rule : kRules)
            filled[rule.m_SourceId][rule.m_NodeType] = &rule;
        return filled;
    }();
    return table;
}

}  // namespace

const CFPropertyRule* FindPropertyRule(int32_t sourceId, int32_t nodeType)
{
    const RuleTable& table = Rules();
    auto bySource = table.find(sourceId);
    if (bySource == table.end())
        return nullptr;
    auto exact = bySource->second.find(nodeType);
    if (exact != bySource->second.end())
        return exact->second;
    // Property 23 has a row for kCFNodePresentationSettings alone, so on another node type this
    // search fails too and the property keeps id 23.
    auto any = bySource->second.find(0);
    return any == bySource->second.end() ? nullptr : any->second;
}

void CopyTranslatedProperties(const CCFNode& from, CCFNode& to)
{
    for (int32_t i = 0; i < from.GetPropertyCount(); ++i) {
        int32_t id = 0;
        const CCFValueHolder& value = from.GetPropertyAt(i, id);
        const CFPropertyRule* rule = FindPropertyRule(id, from.GetType());
        if (!rule) {
            to.SetProperty(id, value);
            continue;
        }
        switch (rule->m_Conversion) {
            case ECFPropertyConversion::Move:
                to.SetProperty(rule->m_TargetId, value);
                break;
            case ECFPropertyConversion::ToColor: {
                // The conversion works on a copy, since from is const and must keep its own value.
                CCFValueHolder color(value);
                color.ConvertTo(CCFValue::COLOR);
                to.SetProperty(rule->m_TargetId, color);
                break;
            }
            case ECFPropertyConversion::Drop:
                break;
        }
    }
}
