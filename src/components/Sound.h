// The positioned sound component. Its four media operations are what the
// media commands, the script object and the wrapper call.
#pragma once

#include "components/Node.h"

class CSound : public CNode {
public:
    CSound();

    // Least form: nothing plays until the media backend takes these over.
    virtual void Play() {}
    virtual void Pause() {}
    virtual void Stop() {}
    virtual void Seek(float /*seconds*/) {}
};
