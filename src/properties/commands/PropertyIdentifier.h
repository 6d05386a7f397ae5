// A conditional property command: it names a target object (by GUID or by
// path text), a property or command number and its argument values, carries
// a key (a value and a source name) and a tree of conditions. Applying it
// hands the number and the arguments to the target's command entry when the
// conditions hold. Condition groups are the children of one root condition;
// a group holds when it is disabled, or when all (or, without the
// all-must-hold flag, any) of its conditions hold.
//
// Index errors in arguments, groups and conditions raise std::out_of_range,
// as they would from the standard containers.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/attributes/Attribute.h"
#include "properties/attributes/AttributeList.h"
#include "properties/commands/PropertyCondition.h"

class IVAssetResolver;

class CPropertyIdentifier {
public:
    // Element 0 of the key is the value, element 1 the source name (ESTRING).
    // Fewer than two elements raise std::out_of_range, an element 1 of
    // another kind the attribute's typed-access failure. The target reference
    // is kept only when it holds a GUID or a text.
    CPropertyIdentifier(IVAssetResolver* resolver, const CAttributeList& key, const CAttribute& targetReference);
    // The value directly; the source name stays empty.
    CPropertyIdentifier(IVAssetResolver* resolver, const CAttribute& value, const CAttribute& targetReference);
    CPropertyIdentifier(const CPropertyIdentifier&) = default;
    CPropertyIdentifier& operator=(const CPropertyIdentifier&) = default;
    virtual ~CPropertyIdentifier() = default;

    // Evaluates the conditions; when they hold, hands (number, unshared
    // copies of the arguments, count, value, resolver) to the target's command
    // entry. Always false, whether or not anything was done; a missing target
    // is not an error, a reference that is neither GUID nor text is (once
    // the conditions hold).
    virtual bool Apply(int32_t value);

    IVAssetResolver* GetResolver() const { return m_Resolver; }
    void SetResolver(IVAssetResolver* resolver) { m_Resolver = resolver; }
    int32_t GetPropertyId() const { return m_PropertyId; }
    void SetPropertyId(int32_t id) { m_PropertyId = id; }
    const CNamedGUID& GetSource() const { return m_Source; }
    void SetSource(const CNamedGUID& source) { m_Source = source; }
    const CString& GetSourceName() const { return m_Source.GetName(); }
    void SetSourceName(const CString& name) { m_Source.SetName(name); }
    const CAttribute& GetValue() const { return m_Value; }
    void SetValue(const CAttribute& value) { m_Value = value; }
    const CAttribute& GetTargetReference() const { return m_TargetReference; }
    // Only a GUID or a text is taken; anything else leaves the reference as it is.
    void SetTargetReference(const CAttribute& reference);
    bool GetFlag() const { return m_Flag; }
    void SetFlag(bool flag) { m_Flag = flag; }

    const CAttributeList& GetArguments() const { return m_Arguments; }
    void SetArguments(const CAttributeList& arguments) { m_Arguments = arguments; }
    void AddArgument(const CAttribute& argument) { m_Arguments.Add(argument); }
    const CAttribute& GetArgument(int32_t index) const;
    void ClearArguments() { m_Arguments.Clear(); }

    // The key again: the value, then the source name as ESTRING.
    CAttributeList GetKey() const;

    int32_t GetConditionGroupCount() const { return static_cast<int32_t>(m_Root.GetChildren().size()); }
    // 0 while there is no group at all.
    int32_t GetConditionCount(int32_t group) const;
    // Makes the first group when there is none, then gives the group.
    CPropertyCondition& GetConditionGroup(int32_t index);
    // Before the position; appended for a negative position or one at or past the end.
    void InsertConditionGroup(const CPropertyCondition& group, int32_t position);
    void InsertCondition(const CPropertyCondition& condition, int32_t position, int32_t group);
    void RemoveCondition(int32_t position, int32_t group);
    CPropertyCondition& GetCondition(int32_t position, int32_t group);
    void SetGroupEnabled(bool enabled, int32_t group) { GetConditionGroup(group).SetEnabled(enabled); }
    bool GetGroupEnabled(int32_t group) { return GetConditionGroup(group).IsEnabled(); }
    void SetGroupAllMustHold(bool all, int32_t group) { GetConditionGroup(group).SetAllMustHold(all); }
    bool GetGroupAllMustHold(int32_t group) { return GetConditionGroup(group).GetAllMustHold(); }
    bool EvaluateConditions() const { return m_Root.Evaluate(); }

    // "%ld" of the number, then " TAG:text " for every argument, e.g.
    // "12 ELONG:5  ESTRING:on ".
    CString ToString() const;

private:
    IVAssetResolver* m_Resolver;
    int32_t m_PropertyId = 0;
    CAttributeList m_Arguments;
    CNamedGUID m_Source;
    CAttribute m_Value;
    CAttribute m_TargetReference;
    bool m_Flag = true;
    CPropertyCondition m_Root;
};
