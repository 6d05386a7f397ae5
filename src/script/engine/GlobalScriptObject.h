// The native of one presentation's global object: what every native may need
// to reach from any script: the prototypes of the script classes by class id,
// the script error texts, the DOM manager's record and its error sink.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/text/CString.h"
#include "script/engine/BaseScriptObject.h"
#include "script/engine/ScriptErrors.h"

class CDOMObjectData;
class CGlobalScriptContext;
class CScriptContext;

class CGlobalScriptObject : public CBaseScriptObject {
public:
    // Makes the global object in a realm of its own on the calling thread's
    // engine, with the engine's standard classes; it stays alive until this
    // native is deleted.
    explicit CGlobalScriptObject(CGlobalScriptContext* context);
    ~CGlobalScriptObject() override;

    // All bits set: natives recognise the global object by it.
    int32_t GetClassId() const override { return -1; }

    // The text for a code, or "Unknown Error" outside the table.
    CString GetErrorText(int32_t code) const;
    void SetErrorTexts(const char16_t* const* texts, uint32_t count)
    {
        m_ErrorTexts = texts;
        m_ErrorTextCount = count;
    }
    void SetDOMObjectData(CDOMObjectData* data) { m_DOMObjectData = data; }
    CDOMObjectData* GetDOMObjectData() const { return m_DOMObjectData; }
    void SetErrorSink(IScriptErrorSink* sink) { m_ErrorSink = sink; }

    // The first registration of a class id stays; always true.
    bool RegisterPrototype(int32_t classId, CBaseScriptObject* prototype);
    // True and *out set when the id is registered; *out untouched otherwise.
    bool LookupPrototype(int32_t classId, CBaseScriptObject** out) const;

    // The context the global object was made through.
    CScriptContext* GetGlobalContext() const;

    // Caps the memory of the presentation's scripts (0: no cap); past it a
    // script gets the engine's out-of-memory failure. False when the cap
    // could not be set.
    bool SetMemoryCap(uint64_t bytes);
    // The bytes the engine counts for the presentation now.
    uint64_t GetMemoryBytes() const;
    // True when the presentation's scripts may hold that many bytes more
    // (garbage collected first when needed); otherwise false with the
    // engine's out-of-memory failure pending for the running script.
    bool ReserveMemory(uint64_t bytes) const;

    // Deletes the global object's properties, and those of the objects they
    // hold, so nothing of the presentation's scripts outlives scripting.
    void ClearGlobalScope();

    // Hands a script error to the error sink (dropped while none is set).
    virtual void OnScriptError(int32_t errorNumber, int32_t reserved1, const CString& message, const CString& file,
                               int32_t reserved2, int32_t line);

    // The global native of the presentation whose script runs on this thread
    // right now; null outside script.
    static CGlobalScriptObject* Current();

private:
    CGlobalScriptContext* m_ScriptContext;
    const char16_t* const* m_ErrorTexts = nullptr;
    uint32_t m_ErrorTextCount = 0;
    CDOMObjectData* m_DOMObjectData = nullptr;
    IScriptErrorSink* m_ErrorSink = nullptr;
    std::map<int32_t, CBaseScriptObject*> m_Prototypes;
};
