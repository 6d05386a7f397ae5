// The desktop player: the frame threads under the thread manager, over the
// Qt window backend, their players drawing with OpenGL into the view windows.
#include <string>

#include "dom/values/ValueClasses.h"
#include "foundation/settings/RegistryStore.h"
#include "platform/FileRegistryStore.h"
#include "platform/XdgDesktopLauncher.h"
#include "platform/gl/HeadlessGLStrings.h"
#include "platform/raster/RasterCore.h"
#include "platform/services/DesktopPlayerServices.h"
#include "platform/window/QtWindowBackend.h"
#include "render/soft/SWRenderContext.h"
#include "script/dom/DOMManager.h"
#include "shell/app/ThreadManager.h"
#include "shell/crash/CrashHandler.h"
#include "shell/crash/CrashReportOffer.h"
#include "shell/view/PlayerServicesMaker.h"

namespace {

// The arguments as one line, as the frames parse it: an argument with a blank
// goes in quotes so that it stays one.
std::string JoinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!line.empty())
            line.push_back(' ');
        if (argument.find(' ') != std::string::npos)
            line += '"' + argument + '"';
        else
            line += argument;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string commandLine = JoinArguments(argc, argv);
    // The software kind draws with our own rasteriser. The window backend has
    // no image path for it yet, so its frames stay in memory.
    RegisterSoftwareRenderContext(&CreateRasterCore);
    auto backend = CreateQtWindowBackend(argc, argv);
    SetRegistryStore(CreateFileRegistryStore());
    // Scripts' navigate requests open in the user's browser.
    SetDesktopLauncher(CreateXdgDesktopLauncher());
    // This run's dump file first, then the reports of earlier runs that crashed.
    const std::string crashFolder = GetCrashFolder();
    InstallCrashHandler(crashFolder);
    OfferPendingCrashReports(crashFolder, *backend, ReadHeadlessGLStrings, ReadCrashMailSettings());
    // Presentations run their behaviours' scripts, with the value classes.
    InstallValueScriptClasses();
    CDOMManager::InstallAsScriptManager();
    SetPlayerServicesMaker([] { return CreateDesktopPlayerServices(EGLSurfaceKind::kOnScreen); });
    int32_t exitCode = 0;
    {
        CThreadManager manager(*backend);
        exitCode = manager.Run(commandLine, SW_SHOWNORMAL);
    }
    UninstallCrashHandler();
    return exitCode;
}
