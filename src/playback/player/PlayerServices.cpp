// The small interfaces the player offers its presentations and their
// scripts: the script host, cursor, size and request interfaces and the
// event poster's listener operations.
#include "foundation/values/GUID.h"
#include "media/sound/SoundSystem.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerModalGuard.h"
#include "playback/player/ViewRects.h"
#include "playback/presentation/Presentation.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"

// Answers 2 only for an event whose id the presentation of that id counts among its loader ids;
// anything else, including an event for a presentation the manager does not find, gets 1.
int32_t CPlayer::EventPriority(const CEvent& event, int32_t presentationId) const
{
    // This test comes first, so an event carrying the parameter gets 1 without any lookup, even if
    // its id is a loader id.
    if (event.FindParameter(CString(u"_presentationID")))
        return 1;
    // Any thread posts: the loader ids are fixed when the presentation is made.
    CPresentation* presentation = m_PresentationManager.GetPresentation(presentationId);
    return presentation && presentation->IsLoaderEventId(event.GetId()) ? 2 : 1;
}

int32_t CPlayer::AddEventListener(const CGUID& target, const CString& name, IEventListener* listener,
                                  int32_t presentationId)
{
    CPresentation* presentation = m_PresentationManager.GetPresentation(presentationId);
    CEventController* registry = presentation ? presentation->GetEventRegistry() : nullptr;
    if (!registry)
        return 0;
    // The registry turns the name into the id it files listeners under. RemoveEventListener
    // resolves the name the same way, so the same target, name and listener reach the same
    // registration.
    const int32_t id = registry->GetEventId(name);
    registry->AddListener(target, id, listener);
    return id;
}

int32_t CPlayer::RemoveEventListener(const CGUID& target, const CString& name, IEventListener* listener,
                                     int32_t presentationId)
{
    CPresentation* presentation = m_PresentationManager.GetPresentation(presentationId);
    CEventController* registry = presentation ? presentation->GetEventRegistry() : nullptr;
    if (!registry)
        return 0;
    registry->RemoveListener(target, registry->GetEventId(name), listener);
    // The 1 says that a registry was found, not that the listener was registered in it.
    return 1;
}

void CPlayer::RemoveEventTarget(const CGUID& target, int32_t presentationId)
{
    CPresentation* presentation = m_PresentationManager.GetPresentation(presentationId);
    if (CEventController* registry = presentation ? presentation->GetEventRegistry() : nullptr)
        registry->RemoveTarget(target);
}

void CPlayer::DiscardQueuedMessages(int32_t presentationId)
{
    CController* controller = GetController();
    if (!controller)
        return;
    // Only the presentation's own event records: control messages, commands
    // someone waits for and other presentations' events stay queued.
    controller->DiscardQueuedMessages([presentationId](int32_t messageId, intptr_t parameter) {
        // The cast alone reads nothing. The command is compared before the record is dereferenced,
        // because the parameter of another command need not be an event record; reordering the
        // test would read foreign memory as one.
        const auto* record = reinterpret_cast<const CPlayerEventRecord*>(parameter);
        return messageId == kCommandEvent && record && record->presentationId == presentationId;
    });
}

// An ended player's scripts may run a call or two more before their
// interruption takes: none of them reaches the host, whose frame may show
// another presentation by now.
void CPlayer::Alert(const CString& text)
{
    if (IsEnding())
        return;
    // The guard is a local, so it spans the host's call and ends when that returns.
    CPlayerModalGuard guard(m_CurrentPresentation, m_SoundSystem.get());
    m_Host.Alert(text);
}

void CPlayer::Output(const CString& text)
{
    if (IsEnding())
        return;
    m_Host.Output(text);
}

void CPlayer::Beep()
{
    if (IsEnding())
        return;
    m_Host.Beep();
}

uint8_t CPlayer::Navigate(const CNavigateRequest& request)
{
    if (IsEnding())
        return 0;
    return m_Host.Navigate(request);
}

void CPlayer::ExternalCommand(const CString& command, const CString& parameter)
{
    if (IsEnding())
        return;
    m_Host.ExternalCommand(command, parameter);
}

uint8_t CPlayer::Confirm(const CString& text)
{
    // An ending player answers 0 without asking the host, so a script cannot tell this from a host
    // that answered 0.
    if (IsEnding())
        return 0;
    CPlayerModalGuard guard(m_CurrentPresentation, m_SoundSystem.get());
    return m_Host.Confirm(text);
}

void CPlayer::Prompt(const CString& text, const CString& defaultText, int32_t capacity, char16_t* buffer)
{
    if (IsEnding()) {
        // The caller reads the buffer afterwards, so an ending player leaves an empty, terminated
        // text in it. A null buffer or a capacity of 0 has no room even for the terminator and is
        // left alone.
        if (buffer && capacity > 0)
            buffer[0] = u'\0';
        return;
    }
    CPlayerModalGuard guard(m_CurrentPresentation, m_SoundSystem.get());
    m_Host.Prompt(text, defaultText, capacity, buffer);
}

void CPlayer::ReportScriptError(const CScriptErrorReport& report)
{
    if (IsEnding())
        return;
    CPlayerModalGuard guard(m_CurrentPresentation, m_SoundSystem.get());
    m_Host.ReportScriptError(report);
}

void CPlayer::GetMousePosition(int32_t& x, int32_t& y)
{
    m_Host.GetMousePosition(x, y);
}

void CPlayer::GetPresentationMousePosition(int32_t* x, int32_t* y)
{
    // Zeroed first, so the results are defined even if the host writes nothing.
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    GetMousePosition(mouseX, mouseY);
    // Either pointer may be null when only one coordinate is wanted. With the presentation's left
    // edge at 100, a mouse at 130 gives 30 and one at 80 gives -20: positions outside the
    // presentation are not clamped.
    if (x)
        *x = mouseX - m_PresentationRect.left;
    if (y)
        *y = mouseY - m_PresentationRect.top;
}

int32_t CPlayer::GetCursor()
{
    return m_CurrentPresentation ? m_CurrentPresentation->GetCursor(CPresentation::kCursorEffective) : 0;
}

int32_t CPlayer::SetCursor(int32_t cursor)
{
    if (!m_CurrentPresentation)
        return 0;
    // Read before the change, since the script's cursor set next can alter the effective one.
    const int32_t previous = m_CurrentPresentation->GetCursor(CPresentation::kCursorEffective);
    const int32_t effective = m_CurrentPresentation->SetCursor(CPresentation::kCursorScript, cursor);
    // The host gets the cursor the presentation settled on, which can differ from the one the
    // script asked for; m_CurrentCursor keeps that same value.
    m_Host.SetCursor(effective);
    m_CurrentCursor = effective;
    return previous;
}

int32_t CPlayer::GetCursorOverride()
{
    return m_CurrentPresentation ? m_CurrentPresentation->GetCursor(CPresentation::kCursorOverride) : 0;
}

// Works on the presentation's override entry alone and returns the one it replaces. Unlike
// SetCursor, it neither calls the host nor touches m_CurrentCursor.
int32_t CPlayer::SetCursorOverride(int32_t cursor)
{
    if (!m_CurrentPresentation)
        return 0;
    const int32_t previous = m_CurrentPresentation->GetCursor(CPresentation::kCursorOverride);
    m_CurrentPresentation->SetCursor(CPresentation::kCursorOverride, cursor);
    return previous;
}

int32_t CPlayer::GetPresentationWidth()
{
    // Edges at 100 and 740 give 640. An inverted rectangle gives a negative width, not 0.
    return RectWidth(m_PresentationRect);
}

int32_t CPlayer::GetPresentationHeight()
{
    return RectHeight(m_PresentationRect);
}

uint8_t CPlayer::Request(int32_t value)
{
    return m_Host.Request(value);
}

bool CPlayer::IsKeyDown(int32_t keyCode)
{
    return m_Host.IsKeyDown(keyCode);
}
