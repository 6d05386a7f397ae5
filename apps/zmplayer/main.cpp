// The desktop player: the frame threads under the thread manager, over the
// Qt window backend, their players drawing into the view windows.
#include <string>
#include <vector>

#include "dom/components/ComponentClasses.h"
#include "dom/keyboard/KeyboardClasses.h"
#include "dom/xml/XmlClasses.h"
#include "foundation/errors/Log.h"
#include "foundation/files/DesktopLauncher.h"
#include "foundation/files/UserCacheFolder.h"
#include "foundation/files/UserStateFolder.h"
#include "foundation/net/HttpTransport.h"
#include "foundation/settings/RegistryStore.h"
#include "foundation/settings/SystemFontLookup.h"
#include "foundation/threads/ExitGuard.h"
#include "foundation/threads/StartupMarks.h"
#include "platform/CurlHttpTransport.h"
#include "platform/FileLogComponent.h"
#include "platform/FileRegistryStore.h"
#include "platform/FontconfigFontLookup.h"
#include "platform/MediaLibraryPreload.h"
#include "platform/XdgDesktopLauncher.h"
#include "platform/gl/HeadlessGLStrings.h"
#include "platform/services/DesktopPlayerServices.h"
#include "platform/window/QtWindowBackend.h"
#include "render/probe/RendererProbe.h"
#include "script/dom/DOMManager.h"
#include "script/engine/SelfHostedCodeCache.h"
#include "shell/app/TerminationSignals.h"
#include "shell/app/ThreadManager.h"
#include "shell/association/FileAssociation.h"
#include "shell/crash/CrashHandler.h"
#include "shell/crash/CrashReportOffer.h"
#include "shell/frame/LoadRequestChannel.h"
#include "shell/projector/RunningProjector.h"
#include "shell/view/PlayerServicesMaker.h"

int main(int argc, char** argv)
{
    MarkStartup("main");
    // Before any other thread starts: the termination signals are taken on
    // a thread of their own, which closes the frames the normal way.
    BlockTerminationSignals();
    // FFmpeg's and libcurl's libraries load while the program sets up; a
    // player plays its first frame only once they are in (loaded by a first
    // video, they would hold back the frames playing then).
    StartPreloadingMediaLibraries();
    // Each argument stays one, whatever blanks or quotes a file name holds.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Every thread's entries (load errors, scripts' output) go to the user's
    // log file, bounded in size.
    SetLogComponentFactory(&CreateFileLogComponent);
    CreateLogInterface();
    auto backend = CreateQtWindowBackend(argc, argv);
    SetRegistryStore(CreateFileRegistryStore());
    // Texts find installed faces (and the default face) through fontconfig;
    // without it only the user's own fonts folder is searched.
    SetSystemFontLookup(CreateFontconfigFontLookup());
    // Scripts' navigate requests and the error screen's help page open in the
    // user's browser.
    SetDesktopLauncher(CreateXdgDesktopLauncher());
    // Presentations and what they load (images, media, XML) at http and https
    // addresses.
    SetHttpTransport(CreateCurlHttpTransport());
    // This run's dump file first; the reports of earlier runs that crashed
    // come below.
    const std::string crashFolder = GetCrashFolder();
    InstallCrashHandler(crashFolder);
    // Frame sockets that killed runs left behind.
    RemoveStaleLoadRequestSockets();
    // Presentations run their behaviours' scripts, with the value, component
    // XML and keyboard classes.
    InstallComponentScriptClasses();
    InstallXmlScriptClasses();
    InstallKeyboardScriptClasses();
    CDOMManager::InstallAsScriptManager();
    // The script engine's compiled built-ins are read from the user's cache
    // rather than compiled at every start, signed with a key kept in the
    // user's state folder.
    SetSelfHostedCodeCacheFolder(GetUserCacheFolder(), GetUserStateFolder());
    // The renderers this machine can run are taken from the last start's
    // answer until the first frame is shown, then probed again.
    CRendererProbe::RememberAnswers(true);
    // Before the first frame starts the sound library, which then opens the
    // sound device while the window is made.
    InstallDesktopSoundOutput();
    SetPlayerServicesMaker([] { return CreateDesktopPlayerServices(EGLSurfaceKind::kOnScreen); });
    // Frames make ".zm" files open with this program (unless quiet).
    EnableFileAssociationOffer(true);
    // A copy with a presentation appended plays it by itself.
    SetProjectorReader(&ReadRunningProjector);
    // From here an exit while frame or control threads still run (Qt's, when
    // the X connection breaks; main's, after a control thread was given up)
    // ends the process at once rather than destroy what they use.
    InstallExitGuard();
    int32_t exitCode = 0;
    {
        CThreadManager manager(*backend);
        // A termination signal closes every frame (and cancels the offer below).
        CTerminationSignalWatch watch([&manager](int) { manager.RequestShutdown(); });
        // Earlier crashes, once a window can show them (a start without a
        // display keeps them for a start with one).
        if (backend->CanShowWindows())
            OfferPendingCrashReports(crashFolder, *backend, ReadHeadlessGLStrings, ReadCrashMailSettings());
        exitCode = manager.Run(arguments, SW_SHOWNORMAL);
    }
    UninstallCrashHandler();
    ReleaseLogInterface();
    return exitCode;
}
