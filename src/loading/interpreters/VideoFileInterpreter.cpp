/*
 * Supplies the shared media interpreter with the extensions, asset type and error code for video,
 * and passes a file's path to the video component.
 */
#include "loading/interpreters/VideoFileInterpreter.h"

#include "components/wrappers/InterfaceWrappers.h"
#include "foundation/values/ComponentTypes.h"

namespace {
CSharedExtensionList& Extensions()
{
    static CSharedExtensionList list{u"AVI", u"MOV", u"QT", u"MPE", u"MPEG", u"MPG", u"M1V", u"ASF", u"WMV"};
    return list;
}
}  // namespace

CVideoFileInterpreter::CVideoFileInterpreter()
    : CMediaFileInterpreter(Extensions(), kTypeVideo, kErrorVideoFileArgument)
{
}

int32_t CVideoFileInterpreter::GetLiveCount()
{
    return Extensions().GetLiveCount();
}

bool CVideoFileInterpreter::SetSource(CPropertyAccessorBase& target, const CString& localPath)
{
    // A target without the video interface is left untouched, and the false makes Interpret raise
    // the argument code.
    auto* video = dynamic_cast<IVideo*>(&target);
    if (!video)
        return false;
    video->SetRemoteSource(localPath.GetText());
    return true;
}
