// What a video's media implementation tells the components that play it (the
// video component implements it). Called on the video worker.
#pragma once

#include "foundation/text/CString.h"

class IVideoEventSink {
public:
    virtual ~IVideoEventSink() = default;
    virtual void OnMediaComplete() = 0;
    virtual void OnBuffered() = 0;
    virtual void OnMediaError(const CString& message) = 0;
};
