// The player's public operations: they run on the window's thread, post
// commands to the control thread and, where they need a result, wait for it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "components/asset/ComponentFactory.h"
#include "components/asset/TypesFactory.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/threads/Cancellation.h"
#include "foundation/threads/Profiler.h"
#include "loading/ICECoordinator.h"
#include "loading/InterpreterRegistry.h"
#include "playback/player/Player.h"
#include "playback/presentation/Presentation.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

// The one priority that PostCommand, RunCommandAndWait and RunOnControlThreadWaiting all post
// with.
constexpr int32_t kCommandPriority = 1;

}  // namespace

// False means nothing was queued, either for lack of a controller or because it refused the
// message. A caller that passes a pointer as the parameter then still owns what it points to.
bool CPlayer::PostCommand(int32_t command, intptr_t parameter)
{
    CController* controller = GetController();
    return controller && controller->PostMessage(command, parameter, kCommandPriority);
}

// True says only that the command has ended, not that it succeeded: the caller reads handled and
// failed from the wait for that. The parameter has to lead the handler to this same wait, as the
// request in AttachWindow or the wait's own address in Paint does, or nobody signals it.
bool CPlayer::RunCommandAndWait(int32_t command, CCommandWait& wait, intptr_t parameter)
{
    CController* controller = GetController();
    if (!controller)
        return false;
    if (controller->IsControlThread()) {
        // Waiting here would wait for this very thread.
        OnControllerMessage(command, parameter);
        return true;
    }
    if (!controller->PostMessage(command, parameter, kCommandPriority))
        return false;
    // This wait has no time limit, which lets callers keep the wait and the request on their
    // stack: the frame stays until the command is done with them.
    wait.done.Wait();
    return true;
}

bool CPlayer::RunOnControlThread(const std::function<void()>& work, int32_t waitMilliseconds)
{
    return RunOnControlThreadWaiting(work, [&](CConditional& done) { return done.Wait(waitMilliseconds); });
}

// Like RunOnControlThread, but the controller governs the wait: it gets a function that waits one
// slice on the call's conditional, together with the time limit and the grace period.
bool CPlayer::RunOnControlThreadUnlessStalled(const std::function<void()>& work, int32_t waitMilliseconds,
                                              int32_t graceMs)
{
    return RunOnControlThreadWaiting(work, [&](CConditional& done) {
        CController* controller = GetController();
        // A controller that is gone by now counts as a wait that did not end, so the call returns
        // false.
        return controller &&
               controller->WaitOnThread([&](int32_t slice) { return done.Wait(slice); }, waitMilliseconds, graceMs);
    });
}

// Shared body of the two functions above, which differ only in how they wait. The work is wrapped
// in a heap call and posted; an exception it throws is carried back and thrown again here. False
// covers no controller, a refused post, a wait given up and a command discarded without running.
// After a wait given up, the work may still run later.
bool CPlayer::RunOnControlThreadWaiting(const std::function<void()>& work,
                                        const std::function<bool(CConditional& done)>& wait)
{
    CController* controller = GetController();
    if (!controller)
        return false;
    if (controller->IsControlThread()) {
        // On the control thread itself the work runs inline, since a posted command could not
        // start before this function returned. Its exceptions pass straight to the caller.
        work();
        return true;
    }
    // Held by this caller and by the command: a caller that stops waiting
    // leaves it to the command, or to the discard of a command never run.
    auto* call = new CControlThreadCall;
    // The work is copied because the command may run after the caller has stopped waiting and its
    // own function object is gone.
    call->work = work;
    if (!controller->PostMessage(kCommandRunOnControlThread, reinterpret_cast<intptr_t>(call), kCommandPriority)) {
        // No command was queued, so the caller is the sole holder and deletes the call outright
        // instead of letting go of a share.
        delete call;
        return false;
    }
    const bool ended = wait(call->wait.done);
    // The outcome is read only after the wait has ended; before that the control thread may still
    // be writing it. Both values are copied out before LetGo, after which the call may no longer
    // exist.
    const std::exception_ptr error = ended ? call->error : nullptr;
    const bool handled = ended && call->wait.handled;
    call->LetGo();
    // Thrown only after the caller's share is dropped, so a failure does not leak the call.
    if (error)
        std::rethrow_exception(error);
    return handled;
}

// Without a controller the player counts as not playing.
bool CPlayer::IsPlaying() const
{
    CController* controller = GetController();
    return controller && controller->GetState() == CController::PLAYSTATE_PLAY;
}

// Blocks until the control thread has dealt with the window. A missing rectangle is reported as a
// failure and gives false, the same result as a command that was not posted, not handled or
// failed.
bool CPlayer::AttachWindow(WindowHandle window, const CPixelRect* rect)
{
    try {
        ZV_CHECK(rect != nullptr, kErrorPlayer, "no rectangle to attach the window with");
        CAttachRequest request;
        request.window = window;
        request.rect = *rect;
        if (!RunCommandAndWait(kCommandAttachWindow, request.wait, reinterpret_cast<intptr_t>(&request)))
            return false;
        return request.wait.handled && !request.wait.failed;
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
        return false;
    }
}

// Does nothing and returns false while the controller plays. Otherwise true means the command was
// posted or, with wait set, that it has ended; whether it painted is not told.
bool CPlayer::Paint(bool wait)
{
    if (IsPlaying())
        return false;
    if (!wait)
        return PostCommand(kCommandPaint, 0);
    CCommandWait done;
    return RunCommandAndWait(kCommandPaint, done, reinterpret_cast<intptr_t>(&done));
}

// The command outlives this call, so it carries a heap copy of the rectangle. The pointer is
// released only once the post succeeded; otherwise the unique_ptr frees the copy here.
void CPlayer::SetViewRect(const CPixelRect& rect)
{
    auto copy = std::make_unique<CPixelRect>(rect);
    if (PostCommand(kCommandSetViewRect, reinterpret_cast<intptr_t>(copy.get())))
        copy.release();  // the control thread frees it
}

void CPlayer::SetViewportRect(const CPixelRect& rect)
{
    auto copy = std::make_unique<CPixelRect>(rect);
    if (PostCommand(kCommandSetViewportRect, reinterpret_cast<intptr_t>(copy.get())))
        copy.release();
}

// Same hand-over as in SetViewRect: the copy changes owner only when the post succeeds.
void CPlayer::SetViewOffset(int32_t x, int32_t y)
{
    auto copy = std::make_unique<CViewOffset>(CViewOffset{x, y});
    if (PostCommand(kCommandSetViewOffset, reinterpret_cast<intptr_t>(copy.get())))
        copy.release();
}

void CPlayer::SetFitToWindow(bool fit)
{
    {
        // The command carries no value, so the setting is stored before the post to be in place
        // when the command is handled. The lock is dropped before posting.
        std::lock_guard lock(m_SettingsLock);
        m_RendererInfo.fitToWindow = fit ? 1 : 0;
        m_RendererInfo.fallback = 0;
    }
    PostCommand(kCommandSetFitToWindow, 0);
}

int32_t CPlayer::GetScaleMode()
{
    // A mode set through SetScaleMode wins and needs no trip to the control thread. Otherwise the
    // current presentation is asked, with 0 as the answer when there is none.
    if (m_ScaleModeSet.load(std::memory_order_acquire))
        return m_ScaleMode.load(std::memory_order_acquire);
    int32_t mode = 0;
    try {
        RunOnControlThread([&] { mode = m_CurrentPresentation ? m_CurrentPresentation->GetScaleMode() : 0; });
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
    }
    return mode;
}

void CPlayer::SetScaleMode(int32_t mode)
{
    // The value is stored before its flag: a reader that sees the flag with acquire order also
    // sees this mode. SetBorderColor keeps the same order.
    m_ScaleMode.store(mode, std::memory_order_release);
    m_ScaleModeSet.store(true, std::memory_order_release);
    m_LayoutDirty = true;
}

void CPlayer::SetPresentationSize(const CPixelRect* rect)
{
    {
        std::lock_guard lock(m_SettingsLock);
        // A null rectangle removes the size set earlier.
        if (rect)
            m_PresentationSize = *rect;
        else
            m_PresentationSize.reset();
    }
    m_LayoutDirty = true;
}

void CPlayer::SetBorderColor(int32_t packedColor)
{
    m_BorderColor.store(packedColor, std::memory_order_release);
    m_BorderColorSet.store(true, std::memory_order_release);
    m_LayoutDirty = true;
}

void CPlayer::SendCommand(const CString& command, const CString& parameter)
{
    CEvent event(g_GlobalEventTarget, kEventOnCommand);
    SetEventInternalCommand(event, command, parameter);
    PostEvent(event, 0);
}

// Any failure gives true; only a CZVExceptionClass is also reported.
bool CPlayer::FilterInput(const IInputMessage* message)
{
    try {
        return m_MessageFilter.Filter(message);
    } catch (const CZVExceptionClass& error) {
        // A message the filter cannot read stops the player, as any failure.
        ReportException(error);
        return true;
    } catch (...) {
        return true;
    }
}

// Applies to presentations opened afterwards, as OpenStreamHere reads the policy when it creates
// one. With a null policy it derives one from the source address instead.
void CPlayer::SetOriginPolicy(std::shared_ptr<COriginPolicy> policy)
{
    std::lock_guard lock(m_SettingsLock);
    m_OriginPolicy = std::move(policy);
}

// OpenURL combines this base with addresses that have no scheme of their own. The manager is told
// after the settings lock is released, so the two are not updated as one step.
void CPlayer::SetBaseURL(const CString& url)
{
    {
        std::lock_guard lock(m_SettingsLock);
        m_BaseURL = url;
    }
    m_PresentationManager.SetBaseURL(url);
}

void CPlayer::RestartPresentation()
{
    // The run ends now, as at a close: a script waiting on a transfer or a
    // box comes back at once, and the control thread gets to the restart.
    if (const std::shared_ptr<CCancellation> run = m_PresentationManager.GetActiveRun())
        run->Cancel();
    PostCommand(kCommandRestartPresentation, 0);
}

void CPlayer::SetActivePresentation(int32_t presentationId)
{
    m_LayoutDirty = true;
    // The id itself travels as the parameter, so there is nothing to free if the post fails.
    PostCommand(kCommandSetActivePresentation, presentationId);
}

void CPlayer::DestroyPresentation(int32_t presentationId)
{
    m_LayoutDirty = true;
    PostCommand(kCommandDestroyPresentation, presentationId);
}

bool CPlayer::EnableBuiltInPresentation(bool query, bool enable)
{
    if (query)
        return false;
    // Returns the setting that was in force before this call.
    return m_LoadBuiltIn.exchange(enable);
}

// The result starts as true and stays so when no presentation is current or the script call
// throws.
bool CPlayer::EvaluateScript(const CString& text, int32_t* resultLength)
{
    bool result = true;
    try {
        RunOnControlThread([&] {
            if (m_CurrentPresentation)
                result = m_CurrentPresentation->EvaluateScript(text, resultLength);
        });
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
    }
    return result;
}

CString CPlayer::GetScriptResult()
{
    CString result;
    try {
        RunOnControlThread([&] {
            if (m_CurrentPresentation)
                result = m_CurrentPresentation->GetScriptResult();
        });
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
    }
    return result;
}

int32_t CPlayer::GetPresentationTime()
{
    int32_t time = 0;
    try {
        RunOnControlThread([&] { time = m_CurrentPresentation ? m_CurrentPresentation->GetCurrentTime() : 0; });
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
    }
    return time;
}

// Returns what the presentation gives back for the change, or 0 when there is no current
// presentation or the call failed.
int32_t CPlayer::SetPresentationTime(int32_t milliseconds)
{
    int32_t previous = 0;
    try {
        RunOnControlThread([&] {
            if (m_CurrentPresentation)
                previous = m_CurrentPresentation->SetCurrentTime(milliseconds);
        });
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
    }
    return previous;
}

// A recorded failure takes precedence over whatever state the controller is in.
int32_t CPlayer::GetPlayState() const
{
    if (m_Failed.load(std::memory_order_acquire))
        return kFailed;
    return IsPlaying() ? kPlaying : kNotPlaying;
}

bool CPlayer::DoPause()
{
    CController* controller = GetController();
    if (!controller)
        return false;
    // Read before Pause changes it, so the caller can tell whether there is something to resume.
    const bool wasPlaying = controller->GetState() == CController::PLAYSTATE_PLAY;
    controller->Pause();
    ZV_LOG(LOG_PLAYER, u"PLAYER: DoPause - paused...");
    return wasPlaying;
}

// Returns true even without a controller, so the result does not show that playing began.
bool CPlayer::DoPlay()
{
    if (CController* controller = GetController()) {
        controller->Play();
        ZV_LOG(LOG_PLAYER, u"PLAYER: DoPlay - play...");
    }
    return true;
}

bool CPlayer::Play()
{
    // Recorded here and not in DoPlay, so a direct DoPlay leaves the wish to play untouched. It is
    // set even if no controller exists yet.
    m_PlayWanted = true;
    return DoPlay();
}

void CPlayer::Step()
{
    try {
        CController* controller = GetController();
        ZV_CHECK(controller != nullptr, kErrorNoController, "no controller to step");
        controller->Step();
        ZV_LOG(LOG_PLAYER, u"PLAYER: Stepping the controller...");
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
    }
}

// The option decides what value points to and whether it is read or written. A null value ends the
// call at once, even for options that ignore it, such as the profile reset. The result is true in
// every case, so failures show only through ReportException.
bool CPlayer::DoOption(int32_t option, void* value, size_t capacity)
{
    if (!value)
        return true;
    CController* controller = GetController();
    try {
        switch (option) {
            case kOptionFrameRecord:
                *static_cast<CFrameRecord**>(value) = &m_FrameRecord;
                break;
            case kOptionIsPaced:
                *static_cast<int32_t*>(value) = controller && controller->GetFrameRate() == kPacedFrameRate ? 1 : 0;
                break;
            case kOptionPacing:
                if (controller)
                    controller->SetFrameRate(*static_cast<const int32_t*>(value) != 0 ? kPacedFrameRate
                                                                                      : kUnpacedFrameRate);
                break;
            case kOptionProfileText: {
                // The caller's buffer holds capacity bytes: the text is cut to
                // fit with its terminator.
                if (capacity == 0)
                    break;
                std::string text;
                CProfiler& profiler = CProfiler::GetInstance();
                try {
                    for (int32_t i = 0; i < profiler.GetCounterCount(); ++i)
                        text += std::string(profiler.GetCounter(i).ToString().GetNarrowText()) + "\n";
                } catch (const std::out_of_range&) {
                    // A counter went meanwhile: the text ends with the ones before it.
                }
                // One byte is kept for the terminator: with 25 characters of text and a capacity
                // of 10, 9 are copied and the zero goes to index 9. The cut may fall within a
                // line.
                const size_t length = std::min(text.size(), capacity - 1);
                std::memcpy(value, text.data(), length);
                static_cast<char*>(value)[length] = 0;
                break;
            }
            case kOptionResetProfile:
                CProfiler::GetInstance().ResetAll();
                break;
            case kOptionSceneOption: {
                // Read on the caller's thread, so the control thread gets a plain value and does
                // not touch the caller's buffer.
                const bool on = *static_cast<const int32_t*>(value) != 0;
                RunOnControlThread([&] {
                    if (m_CurrentPresentation)
                        m_CurrentPresentation->SetSceneOption(on);
                });
                break;
            }
            case kOptionFixedTimeStep: {
                // Out-of-range steps are pulled to the nearest limit: -5 becomes 0, and anything
                // above kMaxFixedTimeStep becomes that maximum.
                const int32_t step = std::clamp(*static_cast<const int32_t*>(value), 0, kMaxFixedTimeStep);
                RunOnControlThread([&] {
                    if (m_CurrentPresentation)
                        m_CurrentPresentation->SetFixedTimeStep(step);
                });
                break;
            }
            default:
                break;
        }
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
    }
    return true;
}

void CPlayer::SetRendererInfo(const CRendererInfo& info)
{
    {
        std::lock_guard lock(m_SettingsLock);
        m_RendererInfo.kind = info.kind;
        m_RendererInfo.secondValue = info.secondValue;
        m_RendererInfo.fitToWindow = info.fitToWindow;
        m_RendererInfo.fallback = info.fallback;
    }
    PostCommand(kCommandSetRendererInfo, 0);
}

CRendererInfo CPlayer::GetRendererInfo() const
{
    std::lock_guard lock(m_SettingsLock);
    return m_RendererInfo;
}

void CPlayer::SetRasterizerPath(const CString& path)
{
    std::lock_guard lock(m_SettingsLock);
    m_RasterizerPath = path;
}

void CPlayer::ReadPixels(void* destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    try {
        RunOnControlThread([&] {
            // Thrown on the control thread, carried back by RunOnControlThreadWaiting and reported
            // in the handler below.
            ZV_CHECK(m_RenderContext != nullptr, kErrorPlayer, "no render context to read pixels from");
            m_RenderContext->ReadPixels(destination, x, y, width, height);
        });
    } catch (const CZVExceptionClass& e) {
        ReportException(e);
    }
}

void CPlayer::FlushRenderContext()
{
    try {
        RunOnControlThread([&] {
            if (m_CurrentPresentation && m_RenderContext)
                m_RenderContext->Flush();
        });
    } catch (...) {
        // A failed flush changes nothing the caller could act on.
    }
}

// Has the control thread create the render context and blocks until that has ended. False means no
// controller, a refused post, or a creation that was not handled or failed.
bool CPlayer::WaitForController()
{
    CCommandWait wait;
    if (!RunCommandAndWait(kCommandCreateRenderContext, wait, reinterpret_cast<intptr_t>(&wait)))
        return false;
    return wait.handled && !wait.failed;
}

void CPlayer::DestroyRenderContext()
{
    PostCommand(kCommandDestroyRenderContext, 0);
}

// The coordinator answers with a number; zero and above count as success.
bool CPlayer::RegisterInterpreter(IInterpreterRegistry* registry)
{
    return m_Coordinator->RegisterInterpreter(registry) >= 0;
}

bool CPlayer::UnregisterInterpreter(IInterpreterRegistry* registry)
{
    return m_Coordinator->UnregisterInterpreter(registry) >= 0;
}

bool CPlayer::AddRegistration(int32_t kind, int32_t firstValue, int32_t secondValue, int32_t& sequenceNumber)
{
    CController* controller = GetController();
    return controller && controller->AddRegistration(kind, firstValue, secondValue, sequenceNumber);
}

void CPlayer::RemoveRegistration(int32_t sequenceNumber)
{
    if (CController* controller = GetController())
        controller->RemoveRegistration(sequenceNumber);
}

CComponentFactory& CPlayer::GetComponentFactory()
{
    return CComponentFactory::Instance();
}

ITypesFactory& CPlayer::GetTypesFactory()
{
    // The leading colons matter: without them the name would find this member and call itself
    // without end.
    return ::GetTypesFactory();
}

CICECoordinator& CPlayer::GetInterpreterSupport(IInterpreterRegistry** registry)
{
    // The function returns a reference and so cannot report a missing coordinator by value; it
    // throws, and the caller has to be ready for that. The registry is an optional extra, filled
    // only when a place for it is given.
    ZV_CHECK(m_Coordinator != nullptr, kErrorEmptyPointer, "the player has no interpreter coordinator");
    if (registry)
        *registry = &GetInterpreterRegistry();
    return *m_Coordinator;
}
