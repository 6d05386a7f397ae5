// What the player does on its control thread: the messages the controller
// hands back, the commands they carry, the frame, and presentation activation.
#include <exception>

#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "playback/player/Player.h"
#include "playback/player/ViewRects.h"
#include "playback/presentation/Presentation.h"
#include "properties/events/EventDispatch.h"

namespace {

// Frees or signals a command's parameter when its handler is done, also when
// the handler fails, so that a waiting caller always resumes.
class CCommandCompletion {
public:
    CCommandCompletion(int32_t command, intptr_t parameter)
        : m_Command(command), m_Parameter(parameter), m_Exceptions(std::uncaught_exceptions())
    {
    }
    ~CCommandCompletion()
    {
        ReleaseCommandParameter(m_Command, m_Parameter, true, std::uncaught_exceptions() > m_Exceptions);
    }
    CCommandCompletion(const CCommandCompletion&) = delete;
    CCommandCompletion& operator=(const CCommandCompletion&) = delete;

private:
    int32_t m_Command;
    intptr_t m_Parameter;
    int m_Exceptions;
};

template <class T>
T* ParameterAs(intptr_t parameter)
{
    return reinterpret_cast<T*>(parameter);
}

}  // namespace

void CPlayer::OnControllerMessage(int32_t messageId, intptr_t parameter)
{
    try {
        // Control messages are applied by the controller already; keeping the
        // presentation's clock in step with them comes with the frame work.
        if (messageId == CController::kControlMessage)
            return;
        HandleCommand(messageId, parameter);
    } catch (const CZVExceptionClass& e) {
        ReportControlThreadException(e);
    } catch (...) {
        // Nothing else may end the control thread's batch.
    }
}

void CPlayer::OnControllerIdle() {}

void CPlayer::OnControllerDiscard(int32_t messageId, intptr_t parameter)
{
    ReleaseCommandParameter(messageId, parameter, false, true);
}

void CPlayer::OnControllerFrame()
{
    try {
        LayoutView();
        m_Host.Notify(IPlayerHost::kNotifyFrame, 0);
    } catch (const CZVExceptionClass& e) {
        if (e.GetCode() != CRenderContext::kErrorDeviceFailure || !FallBackToSoftware())
            ReportControlThreadException(e);
    } catch (...) {
    }
}

void CPlayer::HandleCommand(int32_t command, intptr_t parameter)
{
    CCommandCompletion completion(command, parameter);
    switch (command) {
        case kCommandPaint:
            RenderOneFrame();
            break;
        case kCommandSetViewRect:
            if (parameter)
                HandleViewRect(*ParameterAs<CPixelRect>(parameter));
            break;
        case kCommandRestartPresentation:
            HandleRestart();
            break;
        case kCommandSetActivePresentation:
            HandleSetActivePresentation(static_cast<int32_t>(parameter));
            break;
        case kCommandAttachWindow:
            if (parameter)
                HandleAttachWindow(*ParameterAs<CAttachRequest>(parameter));
            break;
        case kCommandSetFitToWindow:
        case kCommandRecreateAndLayout:
            RecreateRenderContext();
            LayoutView();
            break;
        case kCommandCreateRenderContext:
            CreateRenderContext();
            break;
        case kCommandDestroyRenderContext:
            ReleaseRenderContext();
            break;
        case kCommandSetViewportRect:
            if (parameter) {
                m_ViewportRect = *ParameterAs<CPixelRect>(parameter);
                m_ViewportSet = true;
                m_LayoutDirty = true;
            }
            break;
        case kCommandSetViewOffset:
            if (parameter) {
                m_ViewOffset = *ParameterAs<CViewOffset>(parameter);
                m_LayoutDirty = true;
            }
            break;
        case kCommandRecreateRenderContext:
            RecreateRenderContext();
            break;
        case kCommandSetRendererInfo:
            RecreateRenderContext();
            m_Host.SetRenderer(GetRendererInfo());
            break;
        case kCommandEvent:
            if (parameter)
                DeliverEvent(*ParameterAs<CPlayerEventRecord>(parameter));
            break;
        case kCommandDestroyPresentation:
            HandleDestroyPresentation(static_cast<int32_t>(parameter));
            break;
        case kCommandRunOnControlThread:
            if (auto* call = ParameterAs<CControlThreadCall>(parameter)) {
                try {
                    call->work();
                } catch (...) {
                    call->error = std::current_exception();  // raised again in the caller
                }
            }
            break;
        default:
            break;
    }
}

void CPlayer::HandleViewRect(const CPixelRect& rect)
{
    m_LayoutDirty = true;
    if (GetRendererInfo().fitToWindow != 0 && m_RenderContext) {
        // A context that does not know the client size leaves the given one.
        int32_t width = RectWidth(rect);
        int32_t height = RectHeight(rect);
        m_RenderContext->GetSurfaceSize(width, height);
        m_ViewRect = {0, 0, width, height};
    } else {
        m_ViewRect = rect;
    }
}

void CPlayer::HandleAttachWindow(const CAttachRequest& request)
{
    m_Window = request.window;
    m_ViewRect = request.rect;
    OpenRenderContext();
}

void CPlayer::HandleRestart()
{
    m_MessageFilter.Reset();
    m_CurrentCursor = 0;
    if (m_CurrentPresentation) {
        m_CurrentPresentation->Restart();
        m_CurrentPresentation->AddInfoObjects(*this);
    }
    if (!IsPlaying()) {
        RenderOneFrame();
        DoPause();
    }
}

void CPlayer::HandleSetActivePresentation(int32_t presentationId)
{
    // Activation reaches the player back through OnManagerNotify, which makes
    // the presentation current and negotiates its renderer.
    m_PresentationManager.SetActivePresentation(presentationId);
    ZV_CHECK(m_CurrentPresentation != nullptr, kErrorNoCurrentPresentation, "no current presentation after activation");
}

void CPlayer::HandleDestroyPresentation(int32_t presentationId)
{
    if (presentationId != 0 && presentationId == m_BuiltInPresentationId) {
        m_BuiltInPresentation = nullptr;
        m_BuiltInPresentationId = 0;
    }
    m_PresentationManager.DestroyPresentation(presentationId);
}

void CPlayer::DeliverEvent(const CPlayerEventRecord& record)
{
    if (CPresentation* presentation = m_PresentationManager.GetPresentation(record.presentationId))
        presentation->DispatchEvent(record.event);
}

void CPlayer::OnManagerNotify(int32_t type, int32_t value)
{
    if (type != kNotifyPresentationActivated)
        return;
    const auto activate = [&] { ActivatePresentation(value); };
    if (RunOnControlThread(activate))
        return;
    // With no control thread running, nobody else touches what it would own.
    CController* controller = GetController();
    if (!controller || controller->IsStarted() == 0 || controller->HasEnded())
        activate();
}

void CPlayer::ActivatePresentation(int32_t presentationId)
{
    ZV_LOG(LOG_PLAYER, u"PLAYER: NOTIFYTYPE_PRESENTATIONACTIVATED");
    m_MessageFilter.Reset();
    m_CurrentCursor = 0;
    if (m_CurrentPresentation && m_RenderContext)
        m_CurrentPresentation->GetEventDispatch()->RemoveListener(m_RenderContext.get());
    m_CurrentPresentation = presentationId != 0 ? m_PresentationManager.GetPresentation(presentationId) : nullptr;
    if (m_CurrentPresentation) {
        m_CurrentPresentation->SetFrameStatistics(&m_FrameRecord);
        if (m_RenderContext)
            m_CurrentPresentation->GetEventDispatch()->AddListener(m_RenderContext.get());
    }
    m_Host.Notify(IPlayerHost::kNotifyPresentationActivated, presentationId);
    m_PendingResize = true;
    m_LayoutDirty = true;
    NegotiateRenderer();
}

void CPlayer::NegotiateRenderer()
{
    if (!m_CurrentPresentation)
        return;
    // The presentation's preferred renderer joins the request with the
    // presentation's settings; until then the player asks for what it has.
    CRendererInfo info = GetRendererInfo();
    info.fallback = 0;
    m_Host.NegotiateRenderer(info);
}

void CPlayer::RenderOneFrame()
{
    if (!m_CurrentPresentation || IsPlaying() || !m_PlayWanted.load())
        return;
    try {
        ZV_CHECK(m_RenderContext != nullptr, kErrorPlayer, "no render context to draw with");
        LayoutView();
        m_RenderContext->Render();
    } catch (const CZVExceptionClass& e) {
        if (e.GetCode() != CRenderContext::kErrorDeviceFailure || !FallBackToSoftware())
            throw;
    } catch (...) {
        // Only the system's own failures reach the caller.
    }
}

void CPlayer::LayoutView()
{
    ZV_CHECK(m_RenderContext != nullptr, kErrorPlayer, "no render context to lay the view out");
    // Placing the presentation in the view comes with the frame work; the
    // dirty flag stays until then.
}
