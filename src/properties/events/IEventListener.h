// A receiver of events from a presentation's event registry. Listeners are
// never owned by the registry; they are compared by identity.
#pragma once

class CEvent;

class IEventListener {
public:
    virtual ~IEventListener() = default;
    // True when the listener handled the event. An event nobody handled may
    // be passed on to the parents of its target by the caller.
    virtual bool OnEvent(const CEvent& event) = 0;
};
