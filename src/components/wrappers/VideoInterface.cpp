/*
 * Passes the video calls of the wrapper on to the CVideo that the constructor's cast found. If the
 * component is no video the pointer is null, and each of these calls raises the generic failure.
 */
#include "components/media/Video.h"
#include "components/wrappers/InterfaceWrappers.h"
#include "components/wrappers/WrapperForwards.h"

IVideo::IVideo(CAsset* component) : IImage(component), m_Video(dynamic_cast<CVideo*>(component)) {}

CVideo& IVideo::Video() const
{
    return RequireWrapped(m_Video);
}

CString IVideo::GetRemoteSource()
{
    return Video().GetRemoteSource();
}

void IVideo::SetRemoteSource(const char16_t* address)
{
    // A null address is handed on as an empty text.
    Video().SetRemoteSource(address ? CString(address) : CString());
}

bool IVideo::GetConnect()
{
    return Video().GetConnect();
}

void IVideo::SetConnect(bool connect)
{
    Video().SetConnect(connect);
}

int32_t IVideo::LoadFrom(const char16_t* address)
{
    return Video().LoadFrom(address ? CString(address) : CString());
}
