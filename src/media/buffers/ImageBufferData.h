// The compressed form of an image: an image data block (64-byte header, then
// the codec bytes) with the settings it was encoded with and the id of the
// image buffer that made it. Image buffers hold a current and a backup record
// through ZVSharedPtr; buffers of equal content share one record.
#pragma once

#include <cstdint>
#include <vector>

#include "media/buffers/SharedBuffer.h"
#include "media/stream/MediaLoads.h"
#include "zmfile/image/ImagePixelFormat.h"

class CImageBufferData : public CSharedBuffer {
public:
    CImageBufferData();
    ~CImageBufferData() override;

    bool HasBytes() const { return !m_Bytes.empty(); }
    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }
    // Takes the bytes and sets the compressed byte count to their length.
    void SetBytes(std::vector<uint8_t> bytes);
    void FreeBytes();
    // The presentation's media memory the bytes were downloaded into: held
    // until they go (freed, replaced or with the record).
    void HoldMediaMemory(CMediaMemoryShare held);

    ImageCompressionSettings& Settings() { return m_Settings; }
    const ImageCompressionSettings& Settings() const { return m_Settings; }

    void SetOwnerID(const CGUID& id) override { m_OwnerID = id; }
    const CGUID* GetOwnerID() override { return &m_OwnerID; }
    const uint8_t* GetData(int32_t& count) override;

private:
    std::vector<uint8_t> m_Bytes;
    ImageCompressionSettings m_Settings;
    CGUID m_OwnerID;
    CMediaMemoryShare m_Held;
};
