// How the video player reports to its owner (the video's media
// implementation), on the thread that runs the player's operations.
#pragma once

#include "foundation/text/CString.h"

class IVideoBackEndListener {
public:
    virtual ~IVideoBackEndListener() = default;
    virtual void OnMediaEnded() = 0;
    virtual void OnLoaded() = 0;
    // The message is the source that failed.
    virtual void OnLoadFailed(const CString& message) = 0;
};
