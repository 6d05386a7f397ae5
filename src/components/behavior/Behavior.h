// The Behavior component: a script hung under the component it works on, with
// the functions and events it publishes. Script, name, type, version and the
// published lists live in a behaviour buffer that copies share; the
// behaviour's parameters live in its memento.
#pragma once

#include <cstdint>

#include "components/asset/Asset.h"
#include "components/behavior/BehaviorBuffer.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/values/ZVSharedPtr.h"

class CBehavior : public CAsset {
public:
    // A new, empty buffer of version 1.
    CBehavior();
    // The common state and parameter descriptors of the other, but a new,
    // empty buffer of its own (the script and lists are not copied).
    CBehavior(const CBehavior& other);
    ~CBehavior() override;

    // From another behaviour (not this one): the common state, the mouse
    // listener flag, the parameter descriptors, and the other's buffer, now
    // shared. Other kinds change nothing; null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    // The component name and the buffer's behaviour name together.
    void SetName(const CString& name) override;
    bool HasSharedBuffer() const override { return true; }
    CSharedBuffer* GetSharedBuffer() override { return m_Buffer.Get(); }
    // Shares the other behaviour's buffer; other kinds change nothing.
    void ShareBufferFrom(CAsset* other, const CGUID& contentId) override;
    // Exchanges the two components' buffers; both must hold one (else the
    // generic failure).
    void SwapBuffer(CBehavior& other);
    void ReportMemory(CTrackedObject& record) override;

    CBehaviorBuffer* GetBuffer() const { return m_Buffer.Get(); }
    const ZVSharedPtr<CBehaviorBuffer>& GetBufferHandle() const { return m_Buffer; }

    // The shared buffer's ids (the null id without a buffer).
    CGUID GetBufferUniqueId() const;
    void SetBufferUniqueId(const CGUID& id);
    CGUID GetBufferContentId() const;
    void SetBufferContentId(const CGUID& id);

    // Forwards to the buffer.
    void SetScriptText(const CString& text);
    // Cleared, then the buffer's text.
    void GetScriptText(CString& out) const;
    CString GetScriptText() const;
    void SetVersion(int32_t version);
    // 0 without a buffer.
    int32_t GetVersion() const;
    void SetScriptType(const CString& type);
    CString GetScriptType() const;
    CBehaviorDescriptor* AddFunction(const CBehaviorDescriptor& function);
    bool RemoveFunction(const CString& formalName);
    CBehaviorDescriptor* FindFunction(const CString& formalName) const;
    int32_t GetFunctionCount() const;
    CBehaviorEventDescriptor* AddEvent(const CBehaviorEventDescriptor& event);
    bool RemoveEvent(const CString& name);
    CBehaviorEventDescriptor* FindEvent(const CString& name) const;

private:
    void MergeParameterDescriptors(const CAsset& other);

    ZVSharedPtr<CBehaviorBuffer> m_Buffer;
    CInstanceCounter<g_ClassInfo_CBehavior, CBehavior> m_Instance;
};
