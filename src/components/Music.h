// The streamed music component. Its four media operations are what the
// media commands and the script object call.
#pragma once

#include "components/Asset.h"

class CMusic : public CAsset {
public:
    CMusic();

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // Moves the playing channel.
    virtual void Seek(float seconds) = 0;
};
