// The Behavior wrapper: the script, its description, its parameters and the
// functions and events it publishes, exchanged through plain records whose
// texts live in the caller's buffers.
#pragma once

#include <cstdint>

#include "components/wrappers/PropertyAccessorBase.h"
#include "components/wrappers/RecordText.h"

class CBehavior;
class CBVSParam;

// One behaviour parameter. Reading fills every field; adding builds a
// parameter from them, its value parsed from the value text.
struct ParamRecord {
    int32_t type = 0;
    int32_t subtype = 0;
    uint8_t animatable = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    RecordText name;
    RecordText formalName;
    RecordText help;
    RecordText value;
    int32_t publishLevel = 0;
};

// A published function.
struct BehaviorActionInfo {
    RecordText formalName;
    RecordText function;
    RecordText help;
    RecordText category;
};

// A published event.
struct BehaviorEventInfo {
    RecordText name;
    RecordText formalName;
    RecordText help;
    RecordText category;
};

class IBehavior : public CPropertyAccessorBase {
public:
    explicit IBehavior(CAsset* component);
    ~IBehavior() override { m_Behavior = nullptr; }

    virtual CString GetScriptText();
    virtual void SetScriptText(const char16_t* text);
    virtual CString GetScriptType();
    virtual void SetScriptType(const char16_t* type);
    virtual int32_t GetVersion();
    virtual void SetVersion(int32_t version);

    virtual void ClearParams();
    // Replaces the parameter of the same name, else appends.
    virtual void AddParam(const ParamRecord& record);
    virtual int32_t GetParamCount();
    // An index outside the parameters raises the generic failure.
    virtual void GetParam(int32_t index, ParamRecord& record);

    virtual int32_t GetEventCount();
    virtual void AddEvent(const BehaviorEventInfo& record);
    // False, record untouched, for an index outside the events.
    virtual bool GetEvent(int32_t index, BehaviorEventInfo& record);
    virtual void AddAction(const BehaviorActionInfo& record);
    virtual bool GetAction(int32_t index, BehaviorActionInfo& record);
    virtual int32_t GetActionCount();
    // On the function of that formal name; a name no function has raises
    // the generic failure.
    virtual void AddActionParam(const char16_t* formalName, const ParamRecord& record);
    virtual int32_t GetActionParamCount(const char16_t* formalName);
    virtual void GetActionParam(const char16_t* formalName, int32_t index, ParamRecord& record);

    CBehavior* GetBehavior() const { return m_Behavior; }

private:
    CBehavior& Behavior() const;

    CBehavior* m_Behavior;
};

// The parameter a record describes, and the record filled from a parameter.
CBVSParam ParamFromRecord(const ParamRecord& record);
void ParamToRecord(const CBVSParam& parameter, ParamRecord& record);
