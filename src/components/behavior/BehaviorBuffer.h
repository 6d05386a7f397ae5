// The shared data of a behaviour: its script text, name, script type, format
// version and the functions and events it publishes. Behaviours that are
// copies of one another hold one buffer through a counted handle. The
// behaviour's own parameters live in its component's memento, not here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "components/behavior/BehaviorDescriptor.h"
#include "foundation/errors/ClassInfo.h"
#include "media/buffers/SharedBuffer.h"

class CBehaviorBuffer : public CSharedBuffer {
public:
    using FunctionList = std::vector<std::unique_ptr<CBehaviorDescriptor>>;
    using EventList = std::vector<std::unique_ptr<CBehaviorEventDescriptor>>;

    CBehaviorBuffer();
    ~CBehaviorBuffer() override;

    // Each appends a copy the buffer owns and returns it.
    CBehaviorDescriptor* AddFunction(const CBehaviorDescriptor& function);
    CBehaviorEventDescriptor* AddEvent(const CBehaviorEventDescriptor& event);
    // The first entry whose key equals the text exactly (case-sensitive);
    // removing keeps the order of the rest. False or null when there is none.
    bool RemoveFunction(const CString& formalName);
    bool RemoveEvent(const CString& name);
    CBehaviorDescriptor* FindFunction(const CString& formalName) const;
    CBehaviorEventDescriptor* FindEvent(const CString& name) const;
    int32_t GetFunctionCount() const { return static_cast<int32_t>(m_Functions.size()); }
    int32_t GetEventCount() const { return static_cast<int32_t>(m_Events.size()); }
    // Null outside 0..count-1.
    CBehaviorDescriptor* GetFunction(int32_t index) const;
    CBehaviorEventDescriptor* GetEvent(int32_t index) const;
    const FunctionList& GetFunctions() const { return m_Functions; }
    const EventList& GetEvents() const { return m_Events; }
    void ClearFunctions() { m_Functions.clear(); }
    void ClearEvents() { m_Events.clear(); }

    void SetScriptText(const CString& text) { m_ScriptText = text; }
    const CString& GetScriptText() const { return m_ScriptText; }
    void SetBehaviorName(const CString& name) { m_BehaviorName = name; }
    CString GetBehaviorName() const { return m_BehaviorName; }
    void SetScriptType(const CString& type) { m_ScriptType = type; }
    CString GetScriptType() const { return m_ScriptType; }
    void SetVersion(int32_t version) { m_Version = version; }
    // Writes the version to out and returns 0; a null out raises 0x80045849.
    int32_t GetVersion(int32_t* out) const;

    void ReportMembers(CTrackedObject& record);

private:
    FunctionList m_Functions;
    EventList m_Events;
    CString m_ScriptText;
    CString m_BehaviorName;
    CString m_ScriptType{u"JavaScript"};
    int32_t m_Version = 2;
    CInstanceCounter<g_ClassInfo_CBehaviorBuffer, CBehaviorBuffer> m_Instance;
};
