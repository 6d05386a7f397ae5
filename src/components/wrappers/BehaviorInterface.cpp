/*
 * Translates between a behaviour component and plain records. Adding turns a record into a
 * parameter or descriptor and hands it to the behaviour; reading fetches one and copies its fields
 * and texts out. The methods reach the component through Behavior(), which raises when the wrapped
 * component is of another class. Parameters of a function are addressed by its formal name, so the
 * function has to be added before them.
 */
#include "components/wrappers/BehaviorInterface.h"

#include "components/behavior/Behavior.h"
#include "foundation/errors/ZVException.h"
#include "properties/containers/BVSParam.h"

CBVSParam ParamFromRecord(const ParamRecord& record)
{
    CBVSParam parameter;
    parameter.SetName(ReadFromRecord(record.name));
    parameter.SetFormalName(ReadFromRecord(record.formalName));
    parameter.SetHelp(ReadFromRecord(record.help));
    parameter.SetType(record.type);
    parameter.SetSubtype(record.subtype);
    // Any nonzero byte counts as true, and ParamToRecord writes it back as 1: a 2 comes back as 1.
    parameter.SetAnimatable(record.animatable != 0);
    parameter.SetRange(record.minimum, record.maximum);
    parameter.SetPublishLevel(record.publishLevel);
    // An empty text skips SetValue, so the parameter keeps the value state it was constructed
    // with.
    const CString value = ReadFromRecord(record.value);
    if (!value.IsEmpty())
        parameter.SetValue(CAttribute(value));
    return parameter;
}

void ParamToRecord(const CBVSParam& parameter, ParamRecord& record)
{
    record.type = parameter.GetType();
    record.subtype = parameter.GetSubtype();
    record.animatable = parameter.IsAnimatable() ? 1 : 0;
    record.minimum = parameter.GetMin();
    record.maximum = parameter.GetMax();
    CopyToRecord(parameter.GetName(), record.name);
    CopyToRecord(parameter.GetFormalName(), record.formalName);
    CopyToRecord(parameter.GetHelp(), record.help);
    // A parameter added with an empty value text holds no value yet: its
    // text is empty, not a failure.
    const CAttribute& value = parameter.GetValueConst();
    CopyToRecord(value.GetType() == 0 ? CString() : value.ToString(), record.value);
    record.publishLevel = parameter.GetPublishLevel();
}

// The cast gives null for a null component or one of another class. Construction still succeeds
// then; the failure is raised by the first call that needs the behaviour.
IBehavior::IBehavior(CAsset* component)
    : CPropertyAccessorBase(component), m_Behavior(dynamic_cast<CBehavior*>(component))
{
}

// The one place where the cast's result is tested, so new methods should go through it instead of
// using m_Behavior directly.
CBehavior& IBehavior::Behavior() const
{
    ZV_CHECK(m_Behavior, kErrorGeneric, "behaviour wrapper without a behaviour");
    return *m_Behavior;
}

CString IBehavior::GetScriptText()
{
    return Behavior().GetScriptText();
}

// A null pointer is taken as an empty text, so the behaviour is still called and its script
// replaced.
void IBehavior::SetScriptText(const char16_t* text)
{
    Behavior().SetScriptText(CString(text ? text : u""));
}

CString IBehavior::GetScriptType()
{
    return Behavior().GetScriptType();
}

void IBehavior::SetScriptType(const char16_t* type)
{
    Behavior().SetScriptType(CString(type ? type : u""));
}

int32_t IBehavior::GetVersion()
{
    return Behavior().GetVersion();
}

void IBehavior::SetVersion(int32_t version)
{
    Behavior().SetVersion(version);
}

void IBehavior::ClearParams()
{
    Behavior().ClearParameters();
}

void IBehavior::AddParam(const ParamRecord& record)
{
    // The record is converted first because the search uses the parameter's name. A second add of
    // the same name ends in Assign on the parameter found, not in AddParameter, so the count does
    // not grow.
    const CBVSParam parameter = ParamFromRecord(record);
    if (CBVSParam* existing = Behavior().FindParameter(parameter.GetName()))
        existing->Assign(parameter);
    else
        Behavior().AddParameter(parameter);
}

int32_t IBehavior::GetParamCount()
{
    return Behavior().GetParameterCount();
}

void IBehavior::GetParam(int32_t index, ParamRecord& record)
{
    // The check comes before the copy, so a failing index leaves the caller's record as it was.
    CBVSParam* parameter = Behavior().GetParameterAt(index);
    ZV_CHECK(parameter, kErrorGeneric, "behaviour has no parameters");
    ParamToRecord(*parameter, record);
}

// Counts in the same buffer that GetEvent reads from.
int32_t IBehavior::GetEventCount()
{
    return Behavior().GetBuffer()->GetEventCount();
}

// No search for an event of the same name is made here, unlike in AddParam.
void IBehavior::AddEvent(const BehaviorEventInfo& record)
{
    Behavior().AddEvent(CBehaviorEventDescriptor(ReadFromRecord(record.name), ReadFromRecord(record.formalName),
                                                 ReadFromRecord(record.help), ReadFromRecord(record.category)));
}

bool IBehavior::GetEvent(int32_t index, BehaviorEventInfo& record)
{
    const CBehaviorEventDescriptor* event = Behavior().GetBuffer()->GetEvent(index);
    if (!event)
        return false;
    CopyToRecord(event->GetName(), record.name);
    CopyToRecord(event->GetFormalName(), record.formalName);
    CopyToRecord(event->GetHelp(), record.help);
    CopyToRecord(event->GetCategory(), record.category);
    return true;
}

void IBehavior::AddAction(const BehaviorActionInfo& record)
{
    // The descriptor takes help before function, while the record holds function before help. All
    // four arguments are texts, so swapping two of them would still compile.
    Behavior().AddFunction(CBehaviorDescriptor(ReadFromRecord(record.formalName), ReadFromRecord(record.help),
                                               ReadFromRecord(record.function), ReadFromRecord(record.category)));
}

bool IBehavior::GetAction(int32_t index, BehaviorActionInfo& record)
{
    const CBehaviorDescriptor* function = Behavior().GetBuffer()->GetFunction(index);
    // Leaves before the first copy, so the record keeps its former texts when there is no such
    // function.
    if (!function)
        return false;
    CopyToRecord(function->GetFormalName(), record.formalName);
    CopyToRecord(function->GetFunction(), record.function);
    CopyToRecord(function->GetHelp(), record.help);
    CopyToRecord(function->GetCategory(), record.category);
    return true;
}

int32_t IBehavior::GetActionCount()
{
    return Behavior().GetFunctionCount();
}

namespace {

// Shared lookup for the action parameter methods. A null name is searched for as an empty one. The
// result is a reference to the descriptor found, not a copy, so that AddActionParam changes that
// descriptor itself.
CBehaviorDescriptor& RequireFunction(CBehavior& behavior, const char16_t* formalName)
{
    CBehaviorDescriptor* function = behavior.FindFunction(CString(formalName ? formalName : u""));
    ZV_CHECK(function, kErrorGeneric, "behaviour has no function of that formal name");
    return *function;
}

}  // namespace

void IBehavior::AddActionParam(const char16_t* formalName, const ParamRecord& record)
{
    RequireFunction(Behavior(), formalName).AddParam(ParamFromRecord(record));
}

int32_t IBehavior::GetActionParamCount(const char16_t* formalName)
{
    return RequireFunction(Behavior(), formalName).GetCount();
}

void IBehavior::GetActionParam(const char16_t* formalName, int32_t index, ParamRecord& record)
{
    // The name is resolved before the record is written, so an unknown function raises with the
    // record unchanged.
    ParamToRecord(RequireFunction(Behavior(), formalName).GetAt(index), record);
}
