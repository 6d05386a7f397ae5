// Loads a presentation's streams and the sources of its assets on threads
// of its own. Least form: nothing loads yet, so stopping and the per-frame
// work have nothing to do.
#pragma once

class CPresentationLoader {
public:
    virtual ~CPresentationLoader() = default;
    // Stops every running load; their threads end before it returns.
    virtual void StopAll() {}
    // Finishes, on the control thread, what the loads completed.
    virtual void ProcessFrame() {}
};
