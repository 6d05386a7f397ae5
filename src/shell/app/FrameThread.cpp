#include "shell/app/FrameThread.h"

#include "media/sound/SoundSystem.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MessageLoop.h"
#include "shell/frame/FrameTexts.h"
#include "shell/frame/WindowPlacement.h"
#include "shell/options/UsageText.h"
#include "shell/view/PlayerView.h"

void ShowUsageBox(IWindowBackend& backend)
{
    // A command-line program on this desktop prints its usage rather than
    // opening a box for it.
    backend.WriteUserText(GetUsageText());
}

int32_t FrameThreadProc(const FrameThreadStart& start, IWindowBackend& backend, CAppModule& module)
{
    // The loop outlives the frame, which lets go of its window through it.
    CMessageLoop loop;
    CMainFrame frame(backend);
    // Everything this thread starts, and every thread it starts, ends with the frame.
    const CCancellationScope closing(frame.GetClosing());
    CFrameOptions& options = frame.GetOptions();
    const CString base = GetFrameBase();
    ParseCommandLine(options, start.arguments, base);
    if (options.viewState == kViewTest || options.viewState == kViewTestInfo)
        return 0;
    if (options.viewState == kViewUsage) {
        ShowUsageBox(backend);
        return 0;
    }
    // A presentation appended to the program makes this a projector frame.
    if (const ProjectorReader& reader = GetProjectorReader()) {
        CProjectorRead read = reader();
        if (read.failed) {
            backend.MessageBox(kNoWindow, CString(kProjectorErrorText), CString(kProjectorErrorCaption), MB_ICONHAND);
            return 0;
        }
        frame.SetProjector(std::move(read.presentation));
    }

    // The sound library opens its device while the desktop starts (the work
    // area waits for it), for the player the view makes.
    std::unique_ptr<CSoundSystem> startingSound = CPlayerView::StartSound();
    // The window starts where the last normal-view frame was closed, or over
    // the work area less a margin.
    CWindowPlacement placement(backend.GetWorkArea());
    const bool placementSaved = placement.Load(CString(kPlayerSettingsKey), CString(kMainFramePrefix));
    // No window (no display): the backend has said why.
    if (!frame.Create(loop, placement.normal, base))
        return 1;
    // Registered once the window exists, so that a close for every frame
    // reaches this one too; a frame born during shutdown ends at once.
    if (!module.AddMessageLoop(&loop))
        return 0;
    int32_t width = 0;
    int32_t height = 0;
    const int32_t viewMode = frame.GetSettings().viewMode;
    if (viewMode != kViewFull && frame.GetRequestedSize(width, height)) {
        backend.SetWindowRect(frame.GetWindow(), CWindowRect{0, 0, width, height}, true);
        backend.ShowWindow(frame.GetWindow(), start.showCommand);
    } else if (viewMode != kViewFull && viewMode != kViewCompact && placementSaved) {
        placement.Apply(backend, frame.GetWindow(), start.showCommand);
    } else {
        backend.ShowWindow(frame.GetWindow(), start.showCommand);
    }
    backend.SetForegroundWindow(frame.GetWindow());
    frame.CreateView(base);
    startingSound.reset();

    const int32_t exitCode = loop.Run();
    // Off the register before the loop goes, so that nobody posts to it then.
    module.RemoveMessageLoop();
    frame.DestroyWindow();
    return exitCode;
}
