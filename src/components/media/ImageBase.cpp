/*
 * Keeps an image-like component in step with its memento, where the mapping properties live.
 * ConnectMemento hooks OnPropertyChanged to the memento's change signal, and runs again whenever a
 * different memento is shared. From there a MappingType change may mark the pixel buffer for
 * rebuilding, while Connect and RemoteSource are passed on as instance properties and then to
 * virtual hooks that derived classes fill in. The property setters only write to the memento.
 */
#include "components/media/ImageBase.h"

#include "components/asset/ComponentErrors.h"
#include "components/asset/VAssetMediator.h"
#include "foundation/values/ComponentTypes.h"
#include "media/buffers/ImageBuffer.h"
#include "properties/commands/ActivationHost.h"
#include "properties/containers/ClientMode.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Images and videos: what Assign copies between.
constexpr int32_t kImageLikeTypeBits = 0x1000020;
constexpr int32_t kMappingTypeRebuilt = 8;

}  // namespace

std::atomic<int32_t> CImageBase::s_LiveCount{0};

CImageBase::CImageBase(const CString& typeName, int32_t typeCode) : CAsset(typeName, typeCode)
{
    s_LiveCount.fetch_add(1);
}

CImageBase::CImageBase(const CImageBase& other) : CImageBase(other.GetTypeName(), other.GetTypeCode())
{
    // The delegated constructor has already counted this object, so a copy adds one to the live
    // count, not two. If Assign throws here, the destructor still runs and takes that one back.
    CAsset::Assign(&other);
}

CImageBase::~CImageBase()
{
    // The slots are bound to this object, and a shared memento can outlive it.
    for (sigc::connection& connection : m_Connections)
        connection.disconnect();
    s_LiveCount.fetch_sub(1);
}

void CImageBase::Initialize(IActivationHost* host)
{
    CAsset::Initialize(host);
    ConnectMemento();
}

void CImageBase::Assign(const CAsset* other)
{
    ZV_CHECK(other, kErrorComponent, "image assigned from nothing");
    // One common type bit is enough. Self-assignment and other component types are ignored without
    // an error, unlike null.
    if (other != this && (other->GetTypeCode() & kImageLikeTypeBits) != 0)
        CAsset::Assign(other);
}

void CImageBase::ShareMemento(const CMementoPtr& memento)
{
    // Compared before the base call, which replaces the holder. With the same memento the existing
    // connection still holds.
    const bool same = memento.Get() == GetMementoHolder().Get();
    CAsset::ShareMemento(memento);
    if (!same)
        ConnectMemento();
}

void CImageBase::ConnectMemento()
{
    for (sigc::connection& connection : m_Connections)
        connection.disconnect();
    m_Connections.clear();
    if (HasMemento()) {
        m_Connections.push_back(
            GetMemento().GetChangeSignal().connect(sigc::mem_fun(*this, &CImageBase::OnPropertyChanged)));
        // Taken from the new memento, so that the next change is not compared with the previous
        // memento's type.
        m_LastMappingType = GetMappingType();
    }
}

void CImageBase::OnPropertyChanged(int propertyId)
{
    switch (propertyId) {
        case kPropertyMappingType:
            OnMappingTypeChanged();
            break;
        case kPropertyConnect:
            if (GetMemento().HasProperty(kPropertyConnect)) {
                const bool connect = GetConnect();
                SetInstanceProperty(kPropertyConnect, CAttribute(connect));
                OnConnectChanged(connect);
            }
            break;
        case kPropertyRemoteSource: {
            const CString url = GetRemoteSource();
            SetInstanceProperty(kPropertyRemoteSource, CAttribute(url));
            IActivationHost* host = GetPresentation();
            // The host's own client mode counts when there is a host, the process-wide flag
            // otherwise.
            const bool clientMode = host ? host->IsClientModeSet() : ::IsClientModeSet();
            // A client's host owns the connection: without Connect, nothing loads.
            if ((clientMode && !GetConnect()) || url.IsEmpty())
                break;
            // The base URL is set before the hook runs, so a derived class can resolve against it.
            // Without a host or mediator it stays as it was.
            if (host)
                if (IVAssetMediator* mediator = host->GetMediator())
                    SetBaseURL(mediator->GetBaseURL());
            OnRemoteLoad(url);
            break;
        }
        default:
            break;
    }
}

void CImageBase::OnMappingTypeChanged()
{
    const int32_t type = GetMappingType();
    // Going from 2 to 8 or from 8 to 2 drops the display pixels, while 1 to 2 leaves them alone.
    if (type == kMappingTypeRebuilt || m_LastMappingType == kMappingTypeRebuilt) {
        if (CImageBuffer* buffer = GetImageBuffer()) {
            buffer->ReleaseDisplayPixels();
            buffer->SetDirty(true);
        }
    }
    m_LastMappingType = type;
}

// One Type serves as both return value and parameter, so the string properties, whose setters take
// a const reference, are written out below.
#define ZM_IMAGE_PROPERTY(Type, Name, Id, Getter, Setter) \
    Type CImageBase::Get##Name() const                    \
    {                                                     \
        return GetMemento().Getter(Id);                   \
    }                                                     \
    void CImageBase::Set##Name(Type value)                \
    {                                                     \
        GetMemento().Setter(Id, value);                   \
    }

ZM_IMAGE_PROPERTY(float, ScaleU, kPropertyScaleU, GetFloat, SetFloat)
ZM_IMAGE_PROPERTY(float, ScaleV, kPropertyScaleV, GetFloat, SetFloat)
ZM_IMAGE_PROPERTY(float, PositionU, kPropertyPositionU, GetFloat, SetFloat)
ZM_IMAGE_PROPERTY(float, PositionV, kPropertyPositionV, GetFloat, SetFloat)
ZM_IMAGE_PROPERTY(float, PivotU, kPropertyPivotU, GetFloat, SetFloat)
ZM_IMAGE_PROPERTY(float, PivotV, kPropertyPivotV, GetFloat, SetFloat)
ZM_IMAGE_PROPERTY(int32_t, MappingType, kPropertyMappingType, GetLong, SetLong)
ZM_IMAGE_PROPERTY(int32_t, MappingMode, kPropertyMappingMode, GetLong, SetLong)
ZM_IMAGE_PROPERTY(bool, Visible, kPropertyVisible, GetBool, SetBool)
ZM_IMAGE_PROPERTY(float, Rotation, kPropertyMappingRotation, GetFloat, SetFloat)
ZM_IMAGE_PROPERTY(int32_t, TilingModeHorz, kPropertyTilingModeHorz, GetLong, SetLong)
ZM_IMAGE_PROPERTY(int32_t, TilingModeVert, kPropertyTilingModeVert, GetLong, SetLong)
ZM_IMAGE_PROPERTY(int32_t, OpacityPropagate, kPropertyOpacityPropagate, GetLong, SetLong)
ZM_IMAGE_PROPERTY(bool, Connect, kPropertyConnect, GetBool, SetBool)

#undef ZM_IMAGE_PROPERTY

CString CImageBase::GetRemoteSource() const
{
    return GetMemento().GetString(kPropertyRemoteSource);
}

void CImageBase::SetRemoteSource(const CString& url)
{
    GetMemento().SetString(kPropertyRemoteSource, url);
}

CString CImageBase::GetUnresolvedRemoteSource() const
{
    return GetMemento().GetString(kPropertyUnresolvedRemoteSource);
}

void CImageBase::SetUnresolvedRemoteSource(const CString& url)
{
    // OnPropertyChanged has no case for this id, so storing it starts no load.
    GetMemento().SetString(kPropertyUnresolvedRemoteSource, url);
}
