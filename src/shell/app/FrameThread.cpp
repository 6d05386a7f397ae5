#include "shell/app/FrameThread.h"

#include "shell/app/MainFrame.h"
#include "shell/app/MessageLoop.h"
#include "shell/options/UsageText.h"
#include "shell/projector/AppendedPresentation.h"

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
    CFrameOptions& options = frame.GetOptions();
    const CString base = GetFrameBase();
    ParseCommandLine(options, start.commandLine, base);
    if (options.viewState == kViewTest || options.viewState == kViewTestInfo)
        return 0;
    if (options.viewState == kViewUsage) {
        ShowUsageBox(backend);
        return 0;
    }
    // A projector copy plays the presentation appended to its own file; one
    // that cannot read itself ends here.
    try {
        CAppendedPresentation appended = ReadAppendedPresentation(GetRunningExecutablePath());
        frame.SetProjector(appended.projector);
        frame.SetAppendedPresentation(std::move(appended));
    } catch (const CZevroException&) {
        backend.MessageBox(kNoWindow, CString(kProjectorReadFailedText), CString(kApplicationErrorCaption),
                           MB_ICONHAND);
        return 0;
    }

    // The backend picks the first size and place; a saved placement is not kept yet.
    if (!frame.Create(loop, CWindowRect{}, base))
        return 0;
    // Registered once the window exists, so that a close for every frame
    // reaches this one too; a frame born during shutdown ends at once.
    if (!module.AddMessageLoop(&loop))
        return 0;
    int32_t width = 0;
    int32_t height = 0;
    const bool fullView = IsOneOfWords(frame.GetEffectiveOptions().Get(OPTION_VIEW).ToU16String(), {"Full"});
    if (!fullView && frame.GetRequestedSize(width, height))
        backend.SetWindowRect(frame.GetWindow(), CWindowRect{0, 0, width, height}, true);
    backend.ShowWindow(frame.GetWindow(), start.showCommand);
    backend.SetForegroundWindow(frame.GetWindow());
    frame.CreateView(base);

    const int32_t exitCode = loop.Run();
    // Off the register before the loop goes, so that nobody posts to it then.
    module.RemoveMessageLoop();
    frame.DestroyWindow();
    return exitCode;
}
