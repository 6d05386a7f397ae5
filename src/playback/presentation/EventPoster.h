// The player's event poster as a presentation holds it: load threads and
// media components hand it events for the control thread, and scripts
// register their listeners through it.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "loading/LoadEventSink.h"

class CEvent;
class CGUID;
class IEventListener;

// The sink of the presentation's load threads too.
class IEventPoster : public ILoadEventSink {
public:
    ~IEventPoster() override = default;
    // May be called from any thread; the event is copied.
    void PostLoadEvent(const CEvent& event, int32_t presentationId) override = 0;
    // The listener operations act on the registry of the presentation of
    // that id and answer 0 when there is none. AddEventListener answers the
    // event id of the name.
    virtual int32_t AddEventListener(const CGUID& /*target*/, const CString& /*name*/, IEventListener* /*listener*/,
                                     int32_t /*presentationId*/)
    {
        return 0;
    }
    virtual int32_t RemoveEventListener(const CGUID& /*target*/, const CString& /*name*/, IEventListener* /*listener*/,
                                        int32_t /*presentationId*/)
    {
        return 0;
    }
    virtual void RemoveEventTarget(const CGUID& /*target*/, int32_t /*presentationId*/) {}
    // Drops the events still queued for that presentation (freed), and only those.
    virtual void DiscardQueuedMessages(int32_t /*presentationId*/) {}
};
