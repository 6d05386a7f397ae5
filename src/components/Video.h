// The video component: an image whose pixels come from a playing video.
#pragma once

#include "components/ImageBase.h"

class CVideo : public CImageBase {
public:
    CVideo();

    // Least form: nothing plays until the media backend takes these over.
    virtual void Play() {}
    virtual void Pause() {}
    virtual void Stop() {}
    virtual void Seek(float /*seconds*/) {}
    // An unclocked video follows the time line instead of its own clock.
    virtual void SetUnclocked(bool /*unclocked*/) {}
};
