// A presentation stand-in for shared-buffer tests: an event host whose
// dispatcher logs every buffer release as "kind:{unique id}".
#pragma once

#include <string>
#include <vector>

#include "foundation/text/TextConvert.h"
#include "media/buffers/BufferEventHost.h"
#include "properties/events/EventDispatch.h"

class CRecordingBufferHost : public IBufferEventHost, public IEventDispatchListener {
public:
    CRecordingBufferHost() { m_Dispatch.AddListener(this); }
    ~CRecordingBufferHost() override { m_Dispatch.RemoveListener(this); }

    CEventDispatch* GetEventDispatch() override { return &m_Dispatch; }
    void OnBufferReleased(int32_t bufferKind, CGUID id) override { m_Released.push_back(Entry(bufferKind, id)); }

    static std::string Entry(int32_t kind, const CGUID& id)
    {
        return std::to_string(kind) + ":" + Utf16ToUtf8(id.ToString().ToU16String());
    }

    std::vector<std::string> m_Released;

private:
    CEventDispatch m_Dispatch;
};
