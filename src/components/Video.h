// The video component: an image whose pixels come from a playing video.
#pragma once

#include "components/ImageBase.h"

class CVideo : public CImageBase {
public:
    CVideo();

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Seek(float seconds) = 0;
    // An unclocked video follows the time line instead of its own clock.
    virtual void SetUnclocked(bool unclocked) = 0;
};
