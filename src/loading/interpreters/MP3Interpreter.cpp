/*
 * Supplies the shared media interpreter with the extensions, asset type and error code for music,
 * and passes a file's path to the music component.
 */
#include "loading/interpreters/MP3Interpreter.h"

#include "components/wrappers/MediaInterfaces.h"
#include "foundation/values/ComponentTypes.h"

namespace {
CSharedExtensionList& Extensions()
{
    static CSharedExtensionList list{u"MP3", u"MP2"};
    return list;
}
}  // namespace

CMP3Interpreter::CMP3Interpreter() : CMediaFileInterpreter(Extensions(), kTypeMusic, kErrorMP3Argument) {}

int32_t CMP3Interpreter::GetLiveCount()
{
    return Extensions().GetLiveCount();
}

bool CMP3Interpreter::SetSource(CPropertyAccessorBase& target, const CString& localPath)
{
    // A target of another kind gives false, which Interpret turns into the argument code.
    auto* music = dynamic_cast<IMusic*>(&target);
    if (!music)
        return false;
    music->SetSource(localPath.GetText());
    return true;
}
