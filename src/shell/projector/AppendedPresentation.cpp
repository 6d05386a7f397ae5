/*
 * Finds out whether an executable is a projector and, if so, loads what is appended to it. The
 * title check comes first, so a plain executable is never parsed for a trailer. The path override
 * is shared by all callers and guarded by a mutex.
 */
#include "shell/projector/AppendedPresentation.h"

#include <mutex>

#include "foundation/bytes/FileStream.h"
#include "shell/projector/Projector.h"
#include "shell/projector/ProjectorTitle.h"

namespace {

std::mutex g_PathLock;
std::string g_Path;

}  // namespace

std::string GetRunningExecutablePath()
{
    std::lock_guard hold(g_PathLock);
    return g_Path.empty() ? std::string("/proc/self/exe") : g_Path;
}

void SetRunningExecutablePath(const std::string& path)
{
    std::lock_guard hold(g_PathLock);
    g_Path = path;
}

CAppendedPresentation ReadAppendedPresentation(const std::string& executablePath)
{
    CAppendedPresentation appended;
    appended.projector = IsProjectorExecutable(executablePath);
    if (!appended.projector)
        return appended;
    CFileInputStream stream(CString::FromAnsi(executablePath.c_str()));
    CProjector projector;
    // On false the connection stays null while projector stays true, so callers must test both.
    if (projector.ReadFromExecutable(stream)) {
        appended.connection = projector.CreatePresentationConnection();
        appended.info = projector.GetInfo();
    }
    return appended;
}
