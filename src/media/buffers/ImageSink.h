// What an image buffer tells the components that show it when a remote load
// ends. Implemented by the image component.
#pragma once

#include <cstdint>

class IImageSink {
public:
    // 25 ("onBuffered") when the downloaded picture is installed, 26
    // ("onMediaError") when the load failed. Called on the loader thread.
    virtual void OnRemoteLoadResult(int32_t eventId) = 0;

protected:
    ~IImageSink() = default;
};
