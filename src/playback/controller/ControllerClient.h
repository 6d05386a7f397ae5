// What the control thread asks of its client (the player).
#pragma once

#include <cstdint>

class IControllerClient {
public:
    virtual ~IControllerClient() = default;
    // One queued message, control messages (id -1) included, after the
    // controller applied them.
    virtual void OnControllerMessage(int32_t messageId, intptr_t parameter) = 0;
    // The paused loop is about to wait for the next message.
    virtual void OnControllerIdle() = 0;
    // Produce one frame.
    virtual void OnControllerFrame() = 0;
    // A paced frame is done and the next is not yet due: work that no frame
    // waits for (a collection the script engine wants) runs here rather than
    // inside the next frame.
    virtual void OnControllerSpareTime() {}
    // A message that will never be handled: free or release what its
    // parameter holds.
    virtual void OnControllerDiscard(int32_t messageId, intptr_t parameter) = 0;
};
