// The pixels of an image or a text: 32-bit pixels with their pixel-format
// record, shared between components through ZVSharedPtr. Writers (the text's
// rasteriser, later the decoders) and readers (the renderers' texture upload)
// meet under the buffer's own pixel lock; the changed flag tells renderers
// that the texture made from the pixels is stale.
//
// The pixels are kept as the writer gives them: 4 bytes per pixel, rows of
// `pitch` bytes; the text writes its canvas rows top down.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/buffers/SharedBuffer.h"
#include "zmfile/image/ImagePixelFormat.h"

class CImageBuffer : public CSharedBuffer {
public:
    // An empty buffer of the kind (kBufferKindTextImage for a text).
    explicit CImageBuffer(int32_t kind);
    // A copy of the other's kind, pixels and format under its lock, with a
    // unique id of its own and no content id.
    CImageBuffer(CImageBuffer& other);
    ~CImageBuffer() override;

    // Copies pitch x height bytes in under the pixel lock and marks the
    // buffer changed. A record that is not 4 bytes a pixel (pitch below
    // width x 4), a shape above the image cap or missing pixels for a
    // non-empty shape raise 0x80004005 and leave the buffer as it was; a
    // zero width or height empties it.
    void WriteRawPixels(const ImagePixelFormat& format, const uint8_t* pixels);
    // Copies of the pixels and their format, taken under the pixel lock.
    void GetRawBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format);
    ImagePixelFormat GetRawFormat();
    int32_t GetWidth();
    int32_t GetHeight();
    // Set when the pixels change; renderers clear it once a texture was made.
    bool IsDirty() const { return m_Dirty.load(std::memory_order_acquire); }
    void SetDirty(bool dirty) { m_Dirty.store(dirty, std::memory_order_release); }
    // Held while pixels are written or read.
    std::recursive_mutex& GetPixelLock() { return m_PixelLock; }

    // Tells the host's dispatcher that the pixels changed (nothing without a host).
    void NotifyChanged() override;
    // The pixels behind the content id.
    const uint8_t* GetData(int32_t& count) override;
    void ReportMembers(CTrackedObject& record);

private:
    std::recursive_mutex m_PixelLock;
    std::vector<uint8_t> m_Pixels;
    ImagePixelFormat m_Format;
    std::atomic<bool> m_Dirty{false};
};
