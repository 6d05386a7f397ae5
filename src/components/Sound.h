// The positioned sound component. Its four media operations are what the
// media commands, the script object and the wrapper call.
#pragma once

#include "components/Node.h"

class CSound : public CNode {
public:
    CSound();

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Seek(float seconds) = 0;
};
