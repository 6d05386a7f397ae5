/*
 * Holds one compressed image block with the share of media memory charged for it; replacing or
 * freeing the bytes gives that share back.
 */
#include "media/buffers/ImageBufferData.h"

CImageBufferData::CImageBufferData()
    : CSharedBuffer(kBufferKindImage, "ImageBufferData", static_cast<int32_t>(sizeof(CImageBufferData)))
{
}

CImageBufferData::~CImageBufferData()
{
    AnnounceRelease();
}

void CImageBufferData::SetBytes(std::vector<uint8_t> bytes)
{
    m_Bytes = std::move(bytes);
    // The old share covered the replaced bytes, so HoldMediaMemory has to follow SetBytes, or the
    // new share is dropped here.
    m_Held.Release();
    m_Settings.compressedBytes = static_cast<int32_t>(m_Bytes.size());
}

void CImageBufferData::FreeBytes()
{
    m_Bytes.clear();
    m_Bytes.shrink_to_fit();
    m_Held.Release();
}

void CImageBufferData::HoldMediaMemory(CMediaMemoryShare held)
{
    m_Held = std::move(held);
}

const uint8_t* CImageBufferData::GetData(int32_t& count)
{
    count = static_cast<int32_t>(m_Bytes.size());
    return m_Bytes.empty() ? nullptr : m_Bytes.data();
}
