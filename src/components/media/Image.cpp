/*
 * Ties an image component to an image buffer that several images can share. The image registers
 * with its buffer as a sink to hear load results, and must leave the old buffer before it takes
 * another. Sampling properties flow from the memento into the buffer when they change. A remote
 * source goes from ConnectRemote through LoadRemote to the buffer, and its result comes back
 * through OnRemoteLoadResult, which posts it to the presentation.
 */
#include "components/media/Image.h"

#include "components/asset/ComponentErrors.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/net/URL.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/commands/ActivationHost.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventParameters.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The target every listener of "AlternateSource" events listens on.
CGUID BroadcastTarget()
{
    const uint8_t all[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return CGUID::FromBytes(all);
}

}  // namespace

CImage::CImage()
    : CImageBase(GetComponentTypeName(kTypeImage), kTypeImage), m_ImageBuffer(new CImageBuffer(kBufferKindImage))
{
}

// The copy shares the buffer but is not yet one of its sinks; that follows from OnAttach or
// ShareMemento.
CImage::CImage(const CImage& other) : CImageBase(other), m_ImageBuffer(other.m_ImageBuffer) {}

CImage::~CImage()
{
    // Once removed, the loader never calls this image again.
    if (CImageBuffer* buffer = m_ImageBuffer.Get())
        buffer->RemoveSink(this);
}

void CImage::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "image assigned from nothing");
    if (other == this || other->GetTypeCode() != kTypeImage)
        return;
    CImageBase::Assign(other);
    if (const auto* image = dynamic_cast<const CImage*>(other)) {
        // Must come before the handle is replaced: the destructor removes this image only from the
        // buffer it holds then, so the old one would keep a pointer to a deleted image.
        if (CImageBuffer* buffer = m_ImageBuffer.Get())
            buffer->RemoveSink(this);
        m_ImageBuffer = image->m_ImageBuffer;
    }
}

void CImage::ShareMemento(const CMementoPtr& memento)
{
    CImageBase::ShareMemento(memento);
    // Library source assets sit outside any tree and are never shown: only
    // an image with a parent hears results from here (attaching always does).
    if (GetParent() != nullptr)
        RegisterAsSink();
}

void CImage::OnAttach(CAsset* /*parent*/)
{
    RegisterAsSink();
}

void CImage::RegisterAsSink()
{
    if (CImageBuffer* buffer = m_ImageBuffer.Get())
        buffer->AddSink(this);
}

void CImage::ShareBufferFrom(CAsset* other, const CGUID& contentId)
{
    auto* image = dynamic_cast<CImage*>(other);
    if (!image || image == this || other->GetTypeCode() != kTypeImage || !image->m_ImageBuffer)
        return;
    // Unlike Assign, this keeps the image's own buffer object and shares only compressed data, so
    // the sink registration stays where it is.
    m_ImageBuffer->ShareCompressedData(*image->m_ImageBuffer, contentId);
}

void CImage::ReportMemory(CTrackedObject& record)
{
    if (CImageBuffer* buffer = m_ImageBuffer.Get())
        buffer->ReportMembers(record);
    CImageBase::ReportMemory(record);
}

int32_t CImage::GetDisplayWidth()
{
    return m_ImageBuffer ? m_ImageBuffer->GetWidth() : 0;
}

int32_t CImage::GetDisplayHeight()
{
    return m_ImageBuffer ? m_ImageBuffer->GetHeight() : 0;
}

bool CImage::HasAlpha()
{
    return m_ImageBuffer && m_ImageBuffer->GetRawFormat().alpha;
}

bool CImage::UsesAlpha()
{
    // 0 uses alpha whatever the pixels hold, 1 does not use it, and 2 asks the buffer, so an image
    // without a buffer answers false there.
    switch (GetOpacityPropagate()) {
        case 0:
            return true;
        case 1:
            return false;
        case 2:
            return HasAlpha();
        default:
            ZV_THROW(kErrorGeneric, "OpacityPropagate outside 0..2");
    }
}

void CImage::OnPropertyChanged(int propertyId)
{
    CImageBuffer* buffer = m_ImageBuffer.Get();
    // Only a value the memento holds is passed on, and only when the buffer has a different one,
    // so a repeated notification does not set the shared buffer again. The three ids handled here
    // do not reach CImageBase.
    const bool held = HasMemento() && GetMemento().HasProperty(propertyId);
    switch (propertyId) {
        case kPropertyMipMapMode:
            if (buffer && held && GetMipMapMode() != buffer->GetMipMapMode())
                buffer->SetMipMapMode(GetMipMapMode());
            break;
        case kPropertyMipMapLODBias:
            if (buffer && held && GetMipMapLODBias() != buffer->GetMipMapLODBias())
                buffer->SetMipMapLODBias(GetMipMapLODBias());
            break;
        case kPropertyAnisotropyDegree:
            if (buffer && held && GetAnisotropyDegree() != buffer->GetAnisotropyDegree())
                buffer->SetAnisotropyDegree(GetAnisotropyDegree());
            break;
        default:
            CImageBase::OnPropertyChanged(propertyId);
    }
}

int32_t CImage::GetMipMapMode() const
{
    return GetMemento().GetLong(kPropertyMipMapMode);
}

void CImage::SetMipMapMode(int32_t mode)
{
    // Changes the memento alone; the buffer takes the value in OnPropertyChanged.
    GetMemento().SetLong(kPropertyMipMapMode, mode);
}

float CImage::GetMipMapLODBias() const
{
    return GetMemento().GetFloat(kPropertyMipMapLODBias);
}

void CImage::SetMipMapLODBias(float bias)
{
    GetMemento().SetFloat(kPropertyMipMapLODBias, bias);
}

int32_t CImage::GetAnisotropyDegree() const
{
    return GetMemento().GetLong(kPropertyAnisotropyDegree);
}

void CImage::SetAnisotropyDegree(int32_t degree)
{
    GetMemento().SetLong(kPropertyAnisotropyDegree, degree);
}

void CImage::OnConnectChanged(bool connect)
{
    if (connect)
        ConnectRemote();
    else
        DisconnectRemote();
}

void CImage::ConnectRemote()
{
    const CString source = GetRemoteSource();
    if (source.IsEmpty())
        return;
    const CString url = CombineURL(GetBaseURL(), source);
    if (!url.IsEmpty())
        LoadRemote(url);
}

void CImage::DisconnectRemote()
{
    if (m_ImageBuffer)
        m_ImageBuffer->RestoreCompressedBackup();
}

bool CImage::IsRemoteLoaded()
{
    // An image without a remote source counts as loaded; one that has a source but no buffer does
    // not.
    if (GetRemoteSource().IsEmpty())
        return true;
    return m_ImageBuffer && m_ImageBuffer->IsRemoteLoaded();
}

void CImage::LoadRemote(const CString& url)
{
    // A relative address is resolved against the base; with no base it is used as given.
    const CString resolved = GetBaseURL().IsEmpty() ? url : CombineURL(GetBaseURL(), url);
    if (!MayReadSource(resolved)) {
        // A refused source is reported like a failed load, and the buffer is not asked to fetch
        // it.
        OnRemoteLoadResult(kEventOnMediaError);
        return;
    }
    if (!m_ImageBuffer)
        return;
    try {
        m_ImageBuffer->LoadRemoteSource(resolved, GetPresentation() ? GetPresentation()->GetMediaLoads() : nullptr);
    } catch (...) {
        // No thread could be made to load it.
        LogMediaFailure(LOG_SCENE, u"CImage::LoadRemote", resolved, MediaReasonOfCurrentFailure());
        OnRemoteLoadResult(kEventOnMediaError);
    }
}

void CImage::SwapImageBuffer(CImage& other)
{
    m_ImageBuffer.SwapContents(other.m_ImageBuffer);
}

void CImage::OnRemoteLoadResult(int32_t eventId)
{
    IActivationHost* host = GetPresentation();
    // Without a presentation there is nowhere to post, and the result is dropped.
    if (!host)
        return;
    // Written once when attached: a load's result may come on another thread.
    const CGUID id = GetEventTargetId();
    CEvent event(id, eventId);
    event.SetDeliveryFlag(1);
    SetEventTargetParameter(event, id);
    SetEventObject(event, id);
    host->PostLoadEvent(event);
    // The same event goes out a second time, to the broadcast target. Its target no longer names
    // the image, so the id travels as the AlternateSource parameter.
    event.SetTarget(BroadcastTarget());
    event.SetParameter(CString(u"AlternateSource"), CAttribute(id));
    host->PostLoadEvent(event);
}
