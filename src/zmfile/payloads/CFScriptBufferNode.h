// The canonical-form node of a behaviour script buffer (node type 12): the
// script text with its name, language and version, and the descriptions of
// its parameters, actions and events.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/cf/CFBehaviorRecords.h"
#include "zmfile/cf/CFNode.h"

class CCFScriptBufferNode : public CCFNode {
public:
    CCFScriptBufferNode();
    ~CCFScriptBufferNode() override = default;

    // Each replaces that array by n default records (a negative n raises
    // CCanonicalException).
    void AllocParams(int32_t n);
    void AllocActions(int32_t n);
    void AllocEvents(int32_t n);
    int32_t GetParamCount() const { return static_cast<int32_t>(m_Params.size()); }
    int32_t GetActionCount() const { return static_cast<int32_t>(m_Actions.size()); }
    int32_t GetEventCount() const { return static_cast<int32_t>(m_Events.size()); }
    // The index must be below that array's count (CCanonicalException).
    CCFParamRecord* GetParam(int32_t index);
    CCFActionRecord* GetAction(int32_t index);
    CCFEventRecord* GetEvent(int32_t index);
    const CCFParamRecord* GetParam(int32_t index) const;
    const CCFActionRecord* GetAction(int32_t index) const;
    const CCFEventRecord* GetEvent(int32_t index) const;

    void SetVersion(int32_t version) { m_Version = version; }
    int32_t GetVersion() const { return m_Version; }

    // Read and assigned directly by the behaviour reader, writer and saver.
    CCFWideString m_ScriptText;
    CCFWideString m_BehaviorName;
    CCFWideString m_ScriptType;  // "JavaScript" in a new node

private:
    std::vector<CCFParamRecord> m_Params;
    std::vector<CCFActionRecord> m_Actions;
    std::vector<CCFEventRecord> m_Events;
    int32_t m_Version = 1;
};
