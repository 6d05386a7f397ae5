// Receives the progress of a load: current of total (0 to 30000 of 30000).
// Raising from here stops the load like any read error.
#pragma once

#include <cstdint>

class ILoadProgress {
public:
    virtual ~ILoadProgress() = default;
    virtual void OnParseProgress(int32_t current, int32_t total) = 0;
};
