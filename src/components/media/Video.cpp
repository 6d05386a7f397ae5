#include "components/media/Video.h"

#include "foundation/values/ComponentTypes.h"
#include "properties/ids/PropertyTable.h"

CVideo::CVideo() : CImageBase(GetComponentTypeName(kTypeVideo), kTypeVideo) {}

CString CVideo::GetRemoteSource() const
{
    return GetMemento().GetString(kPropertyRemoteSource);
}
void CVideo::SetRemoteSource(const CString& address)
{
    GetMemento().SetString(kPropertyRemoteSource, address);
}
bool CVideo::GetConnect() const
{
    return GetMemento().GetBool(kPropertyConnect);
}
void CVideo::SetConnect(bool connect)
{
    GetMemento().SetBool(kPropertyConnect, connect);
}

int32_t CVideo::LoadFrom(const CString& address)
{
    SetRemoteSource(address);
    SetConnect(true);
    return Load(true);
}
