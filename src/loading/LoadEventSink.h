// Where a load thread sends its reports (progress, error, completion). Called
// on the load thread: the sink copies the event, which the thread changes
// again for its next report.
#pragma once

#include <cstdint>

class CEvent;

class ILoadEventSink {
public:
    virtual ~ILoadEventSink() = default;
    virtual void PostLoadEvent(const CEvent& event, int32_t cookie) = 0;
};
