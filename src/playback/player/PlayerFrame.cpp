// The player's frame on its control thread: the pending resize, the deferred
// messages, the view layout, the current presentation's update and render,
// the cursor and the host's frame notification; the script collection in the
// time a paced frame leaves; and the redraw outside the running loop.
#include <algorithm>
#include <cstdint>

#include "components/node/Scene.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/math/Color.h"
#include "foundation/math/FloatToInt.h"
#include "foundation/threads/CriticalSection.h"
#include "playback/player/Player.h"
#include "playback/player/ViewRects.h"
#include "playback/presentation/Presentation.h"

namespace {

// The two scale modes LayoutView computes a size for; with any other value the source keeps its
// own size and is only centred.
constexpr int32_t kScaleFree = 0;
constexpr int32_t kScaleAspect = 32;

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// All four edges count as inside, so a rectangle from 0 to 100 contains both x = 0 and x = 100.
bool Contains(const CPixelRect& rect, int32_t x, int32_t y)
{
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

}  // namespace

void CPlayer::OnControllerFrame()
{
    // An ended player draws no more, also on a thread that comes back to
    // this frame from a wait its end gave up on.
    if (IsEnding())
        return;
    // The scope takes the presentation's own run, or m_Ending when there is no presentation or it
    // has no run.
    const CCancellationScope run(RunOf(m_CurrentPresentation));
    try {
        // The order matters: a resize marks the layout dirty, so LayoutView picks it up in the
        // same pass. LayoutView also throws without a render context, which keeps the drawing
        // below from reaching a null one.
        ApplyPendingResize();
        DispatchDeferredMessages();
        LayoutView();
        if (m_CurrentPresentation && m_CurrentPresentation->IsReady()) {
            CPointerPosition point;
            bool inside = false;
            if (GetMousePosition(point))
                inside = IsPointInPresentation(point, false);
            // Scene changers on other threads wait for the whole frame.
            CScopedLock lock(m_CurrentPresentation->GetScene()->GetLock());
            m_CurrentPresentation->RenderFrame(m_RenderContext.get(), inside, point);
            // Its scripts may have waited on a box or a load meanwhile.
            if (IsEnding())
                return;
            m_RenderContext->Render();
            m_CurrentPresentation->ApplyFirstFrame();
            UpdateCursor();
        }
        // Reached even when no presentation was ready to draw. The scene lock is released by now,
        // so the host is notified without it.
        m_Host.Notify(IPlayerHost::kNotifyFrame, 0);
    } catch (const CZVExceptionClass& e) {
        // A device failure is reported only if the switch to software fails too; any other error
        // of this class is reported directly.
        if (e.GetCode() != CRenderContext::kErrorDeviceFailure || !FallBackToSoftware())
            ReportControlThreadException(e);
    } catch (...) {
        // The next pass tries again.
    }
}

void CPlayer::OnControllerSpareTime()
{
    const CCancellationScope run(RunOf(m_CurrentPresentation));
    try {
        if (m_CurrentPresentation)
            m_CurrentPresentation->CollectGarbageBetweenFrames();
    } catch (const CZVExceptionClass& e) {
        ReportControlThreadException(e);
    } catch (...) {
        // The next frame collects what this one could not.
    }
}

// Draws a single picture while the player is not playing. During play only the window background
// is submitted again, and the running loop draws the rest. An error rethrown from here passes
// through HandleCommand, whose completion object then marks the waiting caller's command as
// failed.
void CPlayer::RenderOneFrame()
{
    if (!m_CurrentPresentation || IsEnding())
        return;
    try {
        SubmitWindowBackground();
        if (IsPlaying() || !m_PlayWanted.load())
            return;
        ZV_CHECK(m_RenderContext != nullptr, kErrorPlayer, "no render context to draw with");
        ApplyPendingResize();
        LayoutView();
        m_CurrentPresentation->Redraw(m_RenderContext.get());
        // Checked again because the player may have ended while Redraw ran.
        if (!IsEnding())
            m_RenderContext->Render();
    } catch (const CZVExceptionClass& e) {
        if (e.GetCode() != CRenderContext::kErrorDeviceFailure || !FallBackToSoftware())
            throw;
    } catch (...) {
        // Only the system's own failures reach the caller.
    }
}

void CPlayer::ApplyPendingResize()
{
    if (!m_PendingResize)
        return;
    m_PendingResize = false;
    // Feeding the current rectangle back in marks the layout dirty and, with fit to window on,
    // asks the context for its surface size. The copy keeps the argument apart from m_ViewRect,
    // which HandleViewRect assigns.
    const CPixelRect view = m_ViewRect;
    HandleViewRect(view);
    SyncPresentationClock();
}

// The player's own border colour, scale mode and size are ignored for the built-in presentation.
// With neither presentation set, both pointers are null and the answer is false as well.
bool CPlayer::OverridesApply() const
{
    return m_CurrentPresentation != m_BuiltInPresentation;
}

uint32_t CPlayer::EffectiveBorderColor() const
{
    // The flag is read before the value, so a setter that stores the value first and then releases
    // the flag is never seen half done.
    if (m_BorderColorSet.load(std::memory_order_acquire) && OverridesApply())
        return static_cast<uint32_t>(m_BorderColor.load(std::memory_order_acquire));
    return m_CurrentPresentation ? m_CurrentPresentation->GetBorderColor() : 0;
}

void CPlayer::LayoutView()
{
    ZV_CHECK(m_RenderContext != nullptr, kErrorPlayer, "no render context to lay the view out");
    if (!m_LayoutDirty || !m_CurrentPresentation)
        return;
    const int32_t viewWidth = RectWidth(m_ViewRect);
    const int32_t viewHeight = RectHeight(m_ViewRect);
    if (viewWidth < 1 && viewHeight < 1)
        return;
    // Cleared only here: the returns above leave it set, so the layout stays due until there is a
    // presentation and a view with some size.
    m_LayoutDirty = false;

    CColor border;
    const uint32_t packed = EffectiveBorderColor();
    // The low byte goes first: 0x00FF8040 passes 0x40, 0x80 and 0xFF. The top byte is dropped in
    // favour of a fixed 255.
    border.SetBytes(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
                    255);
    m_RenderContext->SetClearColor(border.GetRed(), border.GetGreen(), border.GetBlue());
    const int32_t scaleMode = m_ScaleModeSet.load(std::memory_order_acquire) && OverridesApply()
                                  ? m_ScaleMode.load(std::memory_order_acquire)
                                  : m_CurrentPresentation->GetScaleMode();
    m_RenderContext->SetScaleMode(scaleMode);

    m_PresentationManager.OnViewRect(m_ViewRect);
    m_RenderContext->SetTargetRect(m_ViewRect);
    m_RenderContext->SetFlip(m_ViewOffset.x, m_ViewOffset.y);
    // Until a command sets a viewport, it follows the view's size at each layout.
    if (!m_ViewportSet)
        m_ViewportRect = {0, 0, viewWidth, viewHeight};
    m_RenderContext->SetViewRect(m_ViewportRect);

    CPixelRect source = m_CurrentPresentation->GetFrameRect();
    {
        // The lock covers only the test and the copy of the size, not the calls into the context.
        std::lock_guard lock(m_SettingsLock);
        if (m_PresentationSize && OverridesApply())
            source = *m_PresentationSize;
    }
    int32_t width = RectWidth(source);
    int32_t height = RectHeight(source);
    if (scaleMode == kScaleFree) {
        width = viewWidth;
        height = viewHeight;
    } else if (scaleMode == kScaleAspect) {
        if (width <= 0 || height <= 0) {
            // No authored shape to keep: the view is the shape.
            width = viewWidth;
            height = viewHeight;
        } else {
            // The wider shape fills the width, the other fills the height. In an 800x600 view, a
            // 400x200 source has aspect 2 and becomes 800x400, while a 300x300 source has aspect 1
            // and becomes 600x600.
            const double aspect = static_cast<double>(width) / height;
            if (viewHeight > 0 && aspect > static_cast<double>(viewWidth) / viewHeight) {
                width = viewWidth;
                height = FloatToInt(viewWidth / aspect);
            } else {
                height = viewHeight;
                width = FloatToInt(aspect * viewHeight);
            }
        }
    }
    // Centres the result, with 64-bit sums so that extreme sizes clamp instead of overflowing. A
    // height of 400 in a view of 600 gives top 100 and bottom 500; a width of 1000 in a view of
    // 800 gives left -100 and right 900.
    const int32_t left = ClampToInt32((int64_t{viewWidth} - width) / 2);
    const int32_t top = ClampToInt32((int64_t{viewHeight} - height) / 2);
    m_PresentationRect = {left, top, ClampToInt32(int64_t{left} + width), ClampToInt32(int64_t{top} + height)};
    m_CurrentPresentation->SetPresentationRect(m_PresentationRect);
    m_RenderContext->SetClipRect(m_PresentationRect);
    // Comes after m_PresentationRect is set, because the background record copies that rectangle.
    SubmitWindowBackground();
    m_RenderContext->SetFrameStatistics(&m_FrameRecord);
}

void CPlayer::SubmitWindowBackground()
{
    m_WindowBackground.viewRect = m_ViewRect;
    m_WindowBackground.presentationRect = m_PresentationRect;
    m_WindowBackground.color = EffectiveBorderColor();
    if (m_RenderContext)
        m_RenderContext->Submit({&m_WindowBackground, nullptr, 0.0f, false});
}

bool CPlayer::GetMousePosition(CPointerPosition& point)
{
    // Starts at the view's corner, which stands if the host leaves the coordinates untouched.
    point = {m_ViewRect.left, m_ViewRect.top};
    m_Host.GetMousePosition(point.x, point.y);
    int32_t x = point.x;
    int32_t y = point.y;
    // A mirrored view measures from the far edges.
    if (m_ViewOffset.x > 0 || m_ViewOffset.y > 0) {
        // Only the test uses the mirrored values; the caller still gets the point as the host gave
        // it. With right at 800, a point at 100 is tested as 700.
        x = ClampToInt32(int64_t{m_ViewRect.right} - point.x);
        y = ClampToInt32(int64_t{m_ViewRect.bottom} - point.y);
    }
    return Contains(m_ViewRect, x, y);
}

bool CPlayer::IsPointInPresentation(CPointerPosition point, bool relative) const
{
    // A relative point counts from the presentation's top left corner, so it is moved into the
    // coordinates of m_PresentationRect first.
    if (relative) {
        point.x = ClampToInt32(int64_t{point.x} + m_PresentationRect.left);
        point.y = ClampToInt32(int64_t{point.y} + m_PresentationRect.top);
    }
    return Contains(m_PresentationRect, point.x, point.y);
}

void CPlayer::UpdateCursor()
{
    if (!m_CurrentPresentation)
        return;
    const int32_t cursor = m_CurrentPresentation->GetCursor(CPresentation::kCursorEffective);
    // The host hears only of changes. HandleRestart sets m_CurrentCursor to 0, so a non-zero
    // cursor is sent again after a restart.
    if (cursor == m_CurrentCursor)
        return;
    ZV_LOG(LOG_PLAYER, u"PLAYER: Cursor changed (0x%08X).", cursor);
    m_Host.SetCursor(cursor);
    m_CurrentCursor = cursor;
}

// Sets the clock from the player's present state instead of toggling it: running when playing,
// otherwise frozen if scripting is on and paused if it is off.
void CPlayer::SyncPresentationClock()
{
    if (!m_CurrentPresentation)
        return;
    if (IsPlaying())
        m_CurrentPresentation->Thaw();
    else if (IsScriptingOn())
        m_CurrentPresentation->Freeze();
    else
        m_CurrentPresentation->Pause();
}
