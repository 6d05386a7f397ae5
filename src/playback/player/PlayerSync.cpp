#include "playback/player/PlayerSync.h"

#include <unistd.h>

#include "foundation/errors/ZVException.h"

CPlayerSync::CPlayerSync(const CPlayerServiceBundle& services) : CPlayer(services)
{
    // Where a threaded player keeps its control thread's id.
    SetControllerStartResult(static_cast<uint32_t>(gettid()));
}

CPlayerSync::~CPlayerSync()
{
    // Here, while the synchronous operations are still the ones called.
    Destroy();
}

bool CPlayerSync::OnCreate(int32_t ignored, IPlayerHost* host, CInputStream* builtInStream)
{
    CPlayer::OnCreate(ignored, host, builtInStream);
    return true;
}

bool CPlayerSync::AttachWindow(WindowHandle window, const CPixelRect* rect)
{
    MarkLayoutDirty();
    ZV_CHECK(rect != nullptr, kErrorPlayer, "no rectangle to attach the window with");
    CAttachRequest request;
    request.window = window;
    request.rect = *rect;
    HandleAttachWindow(request);
    return true;
}

void CPlayerSync::Step()
{
    OnControllerFrame();
}

bool CPlayerSync::WaitForController()
{
    CreateRenderContext();
    return true;
}

bool CPlayerSync::PostCommand(int32_t command, intptr_t parameter)
{
    // The handler frees or signals the parameter, as on a control thread.
    OnControllerMessage(command, parameter);
    return true;
}

bool CPlayerSync::RunCommandAndWait(int32_t command, CCommandWait&, intptr_t parameter)
{
    OnControllerMessage(command, parameter);
    return true;
}

bool CPlayerSync::RunOnControlThread(const std::function<void()>& work, int32_t)
{
    work();
    return true;
}
