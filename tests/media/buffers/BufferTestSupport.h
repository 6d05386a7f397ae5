// A presentation stand-in for shared-buffer tests: an event host whose
// dispatcher logs every buffer release as "kind:{unique id}", and whose
// library answers duplicate-content questions from a registry of content ids
// and the source assets' buffers, as the library does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/text/TextConvert.h"
#include "media/buffers/SharedBuffer.h"
#include "properties/events/EventDispatch.h"

class CRecordingBufferHost : public IBufferEventHost, public IEventDispatchListener {
public:
    CRecordingBufferHost() { m_Dispatch.AddListener(this); }
    ~CRecordingBufferHost() override { m_Dispatch.RemoveListener(this); }

    CEventDispatch* GetEventDispatch() override { return &m_Dispatch; }
    bool FindDuplicateBuffer(CSharedBuffer& buffer, CSharedBuffer*& sharedBuffer) override
    {
        sharedBuffer = nullptr;
        const CGUID content = *buffer.GetContentID();
        if (content.IsNull())
            return false;
        auto owner = m_ContentOwners.find(content);
        if (owner != m_ContentOwners.end()) {
            auto source = m_SourceBuffers.find(owner->second);
            if (source != m_SourceBuffers.end()) {
                sharedBuffer = source->second;
                return true;
            }
        }
        m_ContentOwners[content] = *buffer.GetOwnerID();
        return false;
    }

    // A source asset whose id is its buffer's owner id; buffer may be null.
    void AddSourceAsset(const CGUID& id, CSharedBuffer* buffer) { m_SourceBuffers[id] = buffer; }
    void OnBufferReleased(int32_t bufferKind, CGUID id) override { m_Released.push_back(Entry(bufferKind, id)); }

    static std::string Entry(int32_t kind, const CGUID& id)
    {
        return std::to_string(kind) + ":" + Utf16ToUtf8(id.ToString().ToU16String());
    }

    std::vector<std::string> m_Released;
    std::map<CGUID, CGUID> m_ContentOwners;
    std::map<CGUID, CSharedBuffer*> m_SourceBuffers;

private:
    CEventDispatch m_Dispatch;
};
