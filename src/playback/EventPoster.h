// The player's event poster as a presentation holds it: load threads and
// media components hand it events for the control thread.
#pragma once

#include <cstdint>

class CEvent;

class IEventPoster {
public:
    virtual ~IEventPoster() = default;
    // May be called from any thread; the event is copied.
    virtual void PostLoadEvent(const CEvent& event, int32_t presentationId) = 0;
};
