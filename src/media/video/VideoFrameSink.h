// Where the video renderer puts frames: the video buffer implements it. The
// player sets the frame size after a load (on the video worker); the renderer
// delivers frames on the graph's streaming thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/stream/MediaLoads.h"
#include "media/video/VideoMediaType.h"

// The pixel format code of 32-bit frames (bytes blue, green, red, unused).
constexpr int32_t kVideoFrameFormatRGB32 = 3;

class IVideoFrameSink {
public:
    virtual ~IVideoFrameSink() = default;
    // The format code is not used.
    virtual void SetFrameSize(int32_t width, int32_t height, int32_t formatCode) = 0;
    // A load that failed after it set the frame size: no frames until the
    // next size, and the block that size took is given back.
    virtual void ResetFrameSize() {}
    // Where the graph counts the bytes of its frames (null: nowhere).
    virtual std::shared_ptr<CMediaMemory> GetFrameMemory() { return nullptr; }
    // rows rows of sourcePitch bytes each, stored in the order given.
    virtual void DeliverFrame(int32_t width, int32_t rows, int32_t sourcePitch, const uint8_t* bytes,
                              int32_t formatCode) = 0;
    // A sample's rows, rowBytes each, stored in the order given. This one
    // has the sample write them to a block of its own and delivers that; the
    // video buffer has them written straight into its display block.
    virtual void DeliverSample(int32_t width, int32_t rows, int32_t rowBytes, IVideoMediaSample& sample,
                               int32_t formatCode)
    {
        std::vector<uint8_t> block(static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
        if (sample.WriteRows(block.data(), rowBytes, rowBytes, rows))
            DeliverFrame(width, rows, rowBytes, block.data(), formatCode);
    }
    // The same rows stored bottom-up.
    virtual void DeliverFrameFlipped(int32_t width, int32_t rows, int32_t sourcePitch, const uint8_t* bytes,
                                     int32_t formatCode) = 0;
};
