/*
 * Translates input messages into events by looking their codes up in two tables, one for keys and
 * one for the mouse. Filter finds the event id, checks that the message is of the matching kind,
 * fills in the event's parameters and posts it through the outlet, which is either the caller's or
 * an adapter around the player. On the way it records button presses in an atomic bit mask, which
 * IsButtonDown reads without a lock from another thread. Codes in neither table leave both the
 * mask and the outlet alone.
 */
#include "playback/player/PlayerMessageFilter.h"

#include "foundation/errors/ZVException.h"
#include "playback/player/Player.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventTargets.h"

namespace {

// Lets the filter reach the player through the same interface as any other outlet. It holds a
// plain reference, so the player must outlive the filter that owns this adapter.
class CPlayerInputOutlet : public IInputEventOutlet {
public:
    explicit CPlayerInputOutlet(CPlayer& player) : m_Player(player) {}
    void GetMousePosition(int32_t& x, int32_t& y) override { m_Player.GetMousePosition(x, y); }
    void PostEvent(const CEvent& event, int32_t presentationId) override { m_Player.PostEvent(event, presentationId); }

private:
    CPlayer& m_Player;
};

struct CodeRow {
    int32_t code;
    int32_t eventId;
};

const CodeRow kKeyboardRows[] = {
    {IInputMessage::kKeyDown, kEventOnKeyDown},
    {IInputMessage::kKeyUp, kEventOnKeyUp},
    {IInputMessage::kCharacter, kEventOnChar},
};

// Mouse moves have no row: the frame raises over and out itself.
const CodeRow kMouseRows[] = {
    {IInputMessage::kLeftDown, kEventOnMouseDown},
    {IInputMessage::kLeftUp, kEventOnMouseUp},
    {IInputMessage::kLeftDoubleClick, kEventOnMouseDblClick},
    {IInputMessage::kRightDown, kEventOnRightMouseDown},
    {IInputMessage::kRightUp, kEventOnRightMouseUp},
    {IInputMessage::kRightDoubleClick, kEventOnRightMouseDblClick},
    {IInputMessage::kMiddleDown, kEventOnMiddleMouseDown},
    {IInputMessage::kMiddleUp, kEventOnMiddleMouseUp},
    {IInputMessage::kMiddleDoubleClick, kEventOnMiddleMouseDblClick},
    {IInputMessage::kWheel, kEventOnMouseWheel},
};

// A result of 0 means no row, and Filter tests it as false, so an event id of 0 could not be used
// in the tables.
template <size_t N>
int32_t EventIdOf(const CodeRow (&rows)[N], int32_t code)
{
    for (const CodeRow& row : rows)
        if (row.code == code)
            return row.eventId;
    return 0;
}

// Modifiers arrive as numbers and leave as booleans, true above 0. Of the modifiers only shift,
// control and caps lock are passed on.
void SetKeyboardParameters(CEvent& event, const IKeyboardMessage& message)
{
    event.SetParameter(CString(u"shift"), CAttribute(message.GetModifier(IKeyboardMessage::kShift) > 0));
    event.SetParameter(CString(u"ctrl"), CAttribute(message.GetModifier(IKeyboardMessage::kControl) > 0));
    event.SetParameter(CString(u"capsLock"), CAttribute(message.GetModifier(IKeyboardMessage::kCapsLock) > 0));
    const char16_t character[2] = {message.GetCharacter(), 0};
    event.SetParameter(CString(u"keyChar"), CAttribute(CString(character)));
    event.SetParameter(CString(u"keyCode"), CAttribute(message.GetKeyCode()));
}

}  // namespace

// The adapter is built first and m_Outlet then points into it, which relies on m_PlayerOutlet
// being declared before m_Outlet. A null player leaves both null, and the filter then posts
// nothing.
CPlayerMessageFilter::CPlayerMessageFilter(CPlayer* player)
    : m_PlayerOutlet(player ? std::make_unique<CPlayerInputOutlet>(*player) : nullptr), m_Outlet(m_PlayerOutlet.get())
{
}

CPlayerMessageFilter::~CPlayerMessageFilter() = default;

bool CPlayerMessageFilter::Filter(const IInputMessage* message)
{
    ZV_CHECK(message != nullptr, kErrorNoMessage, "no input message to filter");
    const int32_t code = message->GetCode();
    CEvent event(g_GlobalEventTarget, 0);
    if (const int32_t id = EventIdOf(kKeyboardRows, code)) {
        const auto* keyboard = dynamic_cast<const IKeyboardMessage*>(message);
        ZV_CHECK(keyboard != nullptr, kErrorGeneric, "a key code on a message without keys");
        event.SetId(id);
        SetKeyboardParameters(event, *keyboard);
    } else if (const int32_t mouseId = EventIdOf(kMouseRows, code)) {
        const auto* mouse = dynamic_cast<const IMouseMessage*>(message);
        // This check comes before RecordButton, so a message of the wrong kind raises without
        // changing the button mask.
        ZV_CHECK(mouse != nullptr, kErrorGeneric, "a mouse code on a message without a mouse");
        event.SetId(mouseId);
        RecordButton(code);
        if (code == IInputMessage::kWheel) {
            event.SetParameter(CString(u"mouseScroll"), CAttribute(mouse->GetWheelDelta()));
        } else {
            // Where the pointer is now, as the host tells it; not the message's own.
            int32_t x = 0;
            int32_t y = 0;
            if (m_Outlet)
                m_Outlet->GetMousePosition(x, y);
            event.SetParameter(CString(u"positionX"), CAttribute(x));
            event.SetParameter(CString(u"positionY"), CAttribute(y));
        }
    } else {
        return false;
    }
    if (m_Outlet)
        m_Outlet->PostEvent(event, 0);
    return false;
}

// ActivatePresentation calls this, so a button held across the switch reads as up for the new
// presentation until it is pressed again.
void CPlayerMessageFilter::Reset()
{
    m_State[0] = 0;
    m_State[1] = 0;
    m_Buttons.store(0, std::memory_order_relaxed);
}

// Keeps one bit per button: left 1, middle 2, right 4. A code that is no button code, such as the
// wheel, matches no row and changes nothing. Relaxed order is enough because the mask publishes no
// other data.
void CPlayerMessageFilter::RecordButton(int32_t code)
{
    struct ButtonRow {
        int32_t down;
        int32_t doubleClick;
        int32_t up;
    };
    static constexpr ButtonRow kButtons[] = {
        {IInputMessage::kLeftDown, IInputMessage::kLeftDoubleClick, IInputMessage::kLeftUp},
        {IInputMessage::kMiddleDown, IInputMessage::kMiddleDoubleClick, IInputMessage::kMiddleUp},
        {IInputMessage::kRightDown, IInputMessage::kRightDoubleClick, IInputMessage::kRightUp},
    };
    for (uint32_t button = 0; button < 3; ++button) {
        const ButtonRow& row = kButtons[button];
        // A double click counts as a press: Windows sends it in place of the second down message,
        // so without this the button would read as up while held in the second click.
        if (code == row.down || code == row.doubleClick)
            m_Buttons.fetch_or(1u << button, std::memory_order_relaxed);
        else if (code == row.up)
            m_Buttons.fetch_and(~(1u << button), std::memory_order_relaxed);
    }
}

bool CPlayerMessageFilter::IsButtonDown(int32_t button) const
{
    // The range test must come first, since shifting by a negative or too large count is
    // undefined.
    return button >= 0 && button < 3 && (m_Buttons.load(std::memory_order_relaxed) & (1u << button)) != 0;
}
