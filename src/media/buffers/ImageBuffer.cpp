#include "media/buffers/ImageBuffer.h"

#include <cstring>

#include "foundation/errors/ZVException.h"
#include "foundation/objects/TrackedCallbacks.h"
#include "properties/events/EventDispatch.h"

CImageBuffer::CImageBuffer(int32_t kind)
    : CSharedBuffer(kind, "ImageBuffer", static_cast<int32_t>(sizeof(CImageBuffer)))
{
    m_TrackedObject.SetInfoProvider(new CMemberCallback<CImageBuffer>(this, &CImageBuffer::ReportMembers));
}

CImageBuffer::CImageBuffer(CImageBuffer& other) : CImageBuffer(other.GetKind())
{
    std::lock_guard<std::recursive_mutex> lock(other.m_PixelLock);
    m_Pixels = other.m_Pixels;
    m_Format = other.m_Format;
    m_Dirty.store(true, std::memory_order_release);
}

CImageBuffer::~CImageBuffer()
{
    AnnounceRelease();
    // The report reads the members, which go with this object.
    m_TrackedObject.Release();
}

void CImageBuffer::WriteRawPixels(const ImagePixelFormat& format, const uint8_t* pixels)
{
    const bool empty = format.width <= 0 || format.height <= 0;
    if (!empty) {
        ZV_CHECK(IsImageShapeAllowed(format.width, format.height, 4), kErrorGeneric, "image pixels above the cap");
        ZV_CHECK(int64_t{format.pitch} >= int64_t{format.width} * 4, kErrorGeneric,
                 "image pitch below 4 bytes a pixel");
        ZV_CHECK(IsImageShapeAllowed(format.pitch, format.height, 1), kErrorGeneric, "image rows above the cap");
        ZV_CHECK(pixels != nullptr, kErrorGeneric, "image pixels missing");
    }
    const size_t bytes = empty ? 0 : static_cast<size_t>(format.pitch) * static_cast<size_t>(format.height);
    {
        std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
        m_Pixels.assign(pixels, pixels + bytes);
        m_Format = format;
        if (empty) {
            m_Format.width = 0;
            m_Format.height = 0;
        }
        m_Dirty.store(true, std::memory_order_release);
    }
    NotifyChanged();
}

void CImageBuffer::GetRawBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    pixels = m_Pixels;
    format = m_Format;
}

ImagePixelFormat CImageBuffer::GetRawFormat()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    return m_Format;
}

int32_t CImageBuffer::GetWidth()
{
    return GetRawFormat().width;
}

int32_t CImageBuffer::GetHeight()
{
    return GetRawFormat().height;
}

void CImageBuffer::NotifyChanged()
{
    if (IBufferEventHost* host = GetEventHost())
        if (CEventDispatch* dispatch = host->GetEventDispatch())
            dispatch->NotifyBufferChanged(GetKind(), *GetUniqueID(), this);
}

const uint8_t* CImageBuffer::GetData(int32_t& count)
{
    count = static_cast<int32_t>(m_Pixels.size());
    return m_Pixels.empty() ? nullptr : m_Pixels.data();
}

void CImageBuffer::ReportMembers(CTrackedObject& record)
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    record.AddMemberSize("m_Pixels", static_cast<int32_t>(m_Pixels.size()));
}
