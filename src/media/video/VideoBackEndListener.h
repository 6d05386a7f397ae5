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
    // A loaded source stopped short of its end (a transfer broke off); what
    // came was shown.
    virtual void OnMediaFailed(const CString& reason) = 0;
};
