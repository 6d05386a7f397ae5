// What the time manager drives once per frame: the presentation's time
// contexts.
#pragma once

#include <cstdint>

struct CFrameStatistics;

class ITimeListener {
public:
    // The presentation time in milliseconds; force is set when the frame is
    // drawn again without input or scripts.
    virtual void Update(int32_t time, bool force) = 0;
    // Brings the listener to the time, with the delta of the last update.
    virtual void Seek(int32_t time, int32_t delta) = 0;
    // The presentation's statistics record (may be null), when added.
    virtual void OnAdded(CFrameStatistics* statistics) = 0;

protected:
    // Nobody owns a listener through this interface.
    ~ITimeListener() = default;
};
