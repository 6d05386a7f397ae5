// What a shared buffer needs of the presentation whose library caches it: the
// dispatcher through which it announces its release and changes. The library
// hands the buffer its host when it caches it.
#pragma once

class CEventDispatch;

class IBufferEventHost {
public:
    // The presentation's change dispatcher; null when it has none.
    virtual CEventDispatch* GetEventDispatch() = 0;

protected:
    // Nobody owns a host through this interface.
    ~IBufferEventHost() = default;
};
