// The streamed music component. Its four media operations are what the
// media commands and the script object call.
#pragma once

#include "components/Asset.h"

class CMusic : public CAsset {
public:
    CMusic();

    // Least form: nothing plays until the media backend takes these over.
    virtual void Play() {}
    virtual void Pause() {}
    virtual void Stop() {}
    // Moves the playing channel.
    virtual void Seek(float /*seconds*/) {}
};
