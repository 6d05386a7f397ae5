// The translation rules that carry the properties of an older tree's nodes
// into the current shape: which properties move to another id, which become a
// colour and which are dropped. One process-wide table, filled once on first
// use (thread-safe), shared by every conversion.
#pragma once

#include <cstdint>

class CCFNode;

enum class ECFPropertyConversion : int32_t {
    Move,     // the value, unchanged, under the target id
    ToColor,  // the value converted to COLOR under the target id
    Drop,     // not copied
};

struct CFPropertyRule {
    int32_t m_SourceId;
    int32_t m_TargetId;
    ECFPropertyConversion m_Conversion;
    int32_t m_NodeType;  // 0: any node type
};

// The rule for a property of a node of the type: the row for that exact type
// first, then the row for any type; null when no row matches.
const CFPropertyRule* FindPropertyRule(int32_t sourceId, int32_t nodeType);

// Copies every property of from into to through the rules (matched against
// from's type); a property without a rule keeps its id and value. A value
// that cannot become a colour raises CCanonicalException.
void CopyTranslatedProperties(const CCFNode& from, CCFNode& to);
