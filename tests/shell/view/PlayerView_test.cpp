/*
 * Checks how a player view turns keyboard and mouse events into records for its player, and how
 * the view's window, player and sound system come and go together. Two tests call the conversion
 * functions alone; the others drive a view on a headless backend. Tests built on the fixture feed
 * events from the test's thread while a second thread runs the loop, then wait until the recording
 * view has noted the records. The rest run no loop and call the view directly on the test's
 * thread. A view is created, then opened, then destroyed; the two-step creation lets a player
 * start in between.
 */
#include "shell/view/PlayerView.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "foundation/settings/SystemFontLookup.h"
#include "media/sound/SoundSystem.h"
#include "platform/FontconfigFontLookup.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "playback/player/Player.h"
#include "shell/app/RunOnLoop.h"
#include "shell/view/InputRecords.h"
#include "shell/view/KeyTable.h"

namespace {

using EKind = CViewInputEvent::EKind;
using EButton = CViewInputEvent::EButton;

// Fields without a parameter here, such as the modifiers and the side key, keep the event's
// defaults; a test that needs them sets them on the returned event.
CViewInputEvent Key(EKind kind, int32_t virtualKey, char16_t character = 0)
{
    CViewInputEvent event;
    event.kind = kind;
    event.virtualKey = virtualKey;
    event.character = character;
    return event;
}

// Positions are signed, since a drag can leave the view to the left or above. The wheel amount can
// be given with a kind other than the wheel, which one test uses to see it dropped.
CViewInputEvent Mouse(EKind kind, EButton button, int32_t x, int32_t y, int32_t wheel = 0)
{
    CViewInputEvent event;
    event.kind = kind;
    event.button = button;
    event.x = x;
    event.y = y;
    event.wheelDelta = wheel;
    return event;
}

TEST(PlayerViewInput, KeysBecomeRecordsWithTheirCodes)
{
    struct Case {
        CViewInputEvent event;
        // The keyboard kind 0x1000000 plus 1 for a key down, 2 for a key up and 3 for a character.
        int32_t code;
        // Held apart from the event's own key because the two can differ: the last row goes in
        // with 0 and must come out as 0xFF.
        int32_t virtualKey;
        int32_t keyCode;
    };
    // Letters and digits keep their number as key code (0x41 is 65, 0x35 is 53), while other keys
    // are mapped: F1 is 0x70 and 131, and F24 lies 23 further on in both, at 0x87 and 154. A key
    // without a key code gives -1.
    const Case cases[] = {
        {Key(EKind::kKeyDown, 0x41, u'a'), 0x1000001, 0x41, 65},  // "A"
        {Key(EKind::kKeyUp, 0x41), 0x1000002, 0x41, 65},
        {Key(EKind::kCharacter, 0x41, u'a'), 0x1000003, 0x41, 65},
        {Key(EKind::kKeyDown, 0x08), 0x1000001, 0x08, 91},   // Backspace
        {Key(EKind::kKeyDown, 0x0D), 0x1000001, 0x0D, 94},   // Return
        {Key(EKind::kKeyDown, 0x1B), 0x1000001, 0x1B, 99},   // Escape
        {Key(EKind::kKeyDown, 0x20), 0x1000001, 0x20, 100},  // Space
        {Key(EKind::kKeyDown, 0x25), 0x1000001, 0x25, 105},  // Left
        {Key(EKind::kKeyDown, 0x2E), 0x1000001, 0x2E, 113},  // Delete
        {Key(EKind::kKeyDown, 0x35), 0x1000001, 0x35, 53},   // "5"
        {Key(EKind::kKeyDown, 0x6F), 0x1000001, 0x6F, 130},  // pad divide
        {Key(EKind::kKeyDown, 0x70), 0x1000001, 0x70, 131},  // F1
        {Key(EKind::kKeyDown, 0x87), 0x1000001, 0x87, 154},  // F24
        {Key(EKind::kKeyDown, 0x91), 0x1000001, 0x91, 156},  // Scroll Lock
        {Key(EKind::kKeyDown, 0xA5), 0x1000001, 0xA5, 162},  // right Menu
        {Key(EKind::kKeyDown, 0xC0), 0x1000001, 0xC0, 169},  // OEM 3
        {Key(EKind::kKeyDown, 0xDE), 0x1000001, 0xDE, 173},  // OEM 7
        {Key(EKind::kKeyDown, 0x12), 0x1000001, 0x12, -1},   // Menu has no key code
        // A character with no key on the layout.
        {Key(EKind::kCharacter, 0, u'\u20ac'), 0x1000003, 0xFF, -1},
    };
    for (const Case& c : cases) {
        const CKeyMessage record = MakeKeyMessage(c.event);
        EXPECT_EQ(record.GetKind(), 0x1000000);
        EXPECT_EQ(record.GetCode(), c.code) << c.virtualKey;
        EXPECT_EQ(record.GetVirtualKey(), c.virtualKey);
        EXPECT_EQ(record.GetKeyCode(), c.keyCode) << c.virtualKey;
        EXPECT_EQ(record.GetCharacter(), c.event.character);
    }
    // The table runs both ways.
    EXPECT_EQ(KeyCodeToVirtualKey(97), 0x13);
    // A number that is no key code gives -1, the same mark a virtual key without a key code gets
    // above.
    EXPECT_EQ(KeyCodeToVirtualKey(300), -1);

    // Two flags are set and two left clear, so a modifier read from the wrong place, such as
    // control from the Shift flag, comes out with the wrong value.
    CViewInputEvent shifted = Key(EKind::kKeyDown, 0x41, u'A');
    shifted.shift = true;
    shifted.capsLock = true;
    const CKeyMessage record = MakeKeyMessage(shifted);
    EXPECT_EQ(record.GetModifier(IKeyboardMessage::kShift), 1);
    EXPECT_EQ(record.GetModifier(IKeyboardMessage::kControl), 0);
    EXPECT_EQ(record.GetModifier(IKeyboardMessage::kCapsLock), 1);
    EXPECT_EQ(record.GetModifier(IKeyboardMessage::kFurtherFlag), 0);
}

TEST(PlayerViewInput, MouseEventsBecomeRecordsWithSignedPositionsAndWheel)
{
    struct Case {
        CViewInputEvent event;
        int32_t code;
    };
    // The buttons take three codes apiece in the order down, up, double click. Left starts at
    // 0x2000005, so right starts at 0x2000008 and middle at 0x200000B; the move comes just before
    // them and the wheel just after.
    const Case cases[] = {
        {Mouse(EKind::kMouseMove, EButton::kNone, 5, 6), 0x2000004},
        {Mouse(EKind::kButtonDown, EButton::kLeft, 5, 6), 0x2000005},
        {Mouse(EKind::kButtonUp, EButton::kLeft, 5, 6), 0x2000006},
        {Mouse(EKind::kDoubleClick, EButton::kLeft, 5, 6), 0x2000007},
        {Mouse(EKind::kButtonDown, EButton::kRight, 5, 6), 0x2000008},
        {Mouse(EKind::kButtonUp, EButton::kRight, 5, 6), 0x2000009},
        {Mouse(EKind::kDoubleClick, EButton::kRight, 5, 6), 0x200000A},
        {Mouse(EKind::kButtonDown, EButton::kMiddle, 5, 6), 0x200000B},
        {Mouse(EKind::kButtonUp, EButton::kMiddle, 5, 6), 0x200000C},
        {Mouse(EKind::kDoubleClick, EButton::kMiddle, 5, 6), 0x200000D},
        {Mouse(EKind::kWheel, EButton::kNone, 5, 6, -120), 0x200000E},
    };
    for (const Case& c : cases) {
        const CMouseMessage record = MakeMouseMessage(c.event);
        EXPECT_EQ(record.GetKind(), 0x2000000);
        EXPECT_EQ(record.GetCode(), c.code);
        EXPECT_EQ(record.GetX(), 5);
        EXPECT_EQ(record.GetY(), 6);
    }
    EXPECT_EQ(MakeMouseMessage(Mouse(EKind::kWheel, EButton::kNone, 0, 0, -120)).GetWheelDelta(), -120);
    // The amount counts for a wheel event alone: the same -120 on a move must come out as 0.
    EXPECT_EQ(MakeMouseMessage(Mouse(EKind::kMouseMove, EButton::kNone, 0, 0, -120)).GetWheelDelta(), 0);
    // A drag left of and above the view stays negative.
    const CMouseMessage outside = MakeMouseMessage(Mouse(EKind::kMouseMove, EButton::kNone, -3, -40));
    EXPECT_EQ(outside.GetX(), -3);
    EXPECT_EQ(outside.GetY(), -40);
}

// What reached the player, in order.
struct CSent {
    int32_t code = 0;
    int32_t virtualKey = 0;
    int32_t keyCode = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Notes what the view sends and still passes it on, so the player behaves as it would with the
// plain view. Input that the view holds back, for want of a player or because a filter took it,
// leaves no entry.
class CRecordingView : public CPlayerView {
public:
    using CPlayerView::CPlayerView;
    // Returns a copy made under the lock, because the frame thread may append while the test's
    // thread reads.
    std::vector<CSent> Sent()
    {
        std::lock_guard hold(m_Lock);
        return m_Sent;
    }

protected:
    bool SendRecord(const IInputMessage& record) override
    {
        // Only the code is given; the other fields stay 0, so a mouse record shows no key and a
        // keyboard record no position.
        CSent sent{record.GetCode()};
        if (record.GetKind() == IInputMessage::kKindKeyboard) {
            const auto& key = static_cast<const CKeyMessage&>(record);
            sent.virtualKey = key.GetVirtualKey();
            sent.keyCode = key.GetKeyCode();
        } else {
            // The kind decides the cast: whatever is not a keyboard record is taken for a mouse
            // record.
            const auto& mouse = static_cast<const IMouseMessage&>(record);
            sent.x = mouse.GetX();
            sent.y = mouse.GetY();
        }
        {
            // The lock is let go before the record is passed on, so a waiting test is not held up
            // while the player handles it. An entry therefore shows that the record was sent, not
            // that the player has finished with it.
            std::lock_guard hold(m_Lock);
            m_Sent.push_back(sent);
        }
        return CPlayerView::SendRecord(record);
    }

private:
    std::mutex m_Lock;
    std::vector<CSent> m_Sent;
};

// A view in a headless frame whose loop runs on a thread of its own.
struct CViewFixture {
    // The backend and the loop come before the view that uses them, so they are destroyed after
    // it.
    CHeadlessWindowBackend backend;
    CMessageLoop loop;
    CRecordingView view{backend, CPlayerContainerServices{}};
    std::thread frameThread;

    CViewFixture()
    {
        const FrameWindowId frame = backend.CreateFrameWindow(nullptr, {0, 0, 320, 240});
        // Not an ASSERT, because GoogleTest's fatal assertions return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(view.Create(loop, frame));
        view.Open(CString());  // the player with no presentation
        // Started last, so that creating the window and opening the player are over before another
        // thread takes the view's messages.
        frameThread = std::thread([this] { loop.Run(); });
    }
    ~CViewFixture()
    {
        // The order matters: the loop is told to end, its thread is joined, and only then is the
        // view destroyed, when nothing can be handling its messages. A thread still joinable at
        // its destruction would end the process.
        loop.PostQuitMessage(0);
        frameThread.join();
        view.Destroy();
    }
    bool WaitForSent(size_t count)
    {
        // More records than asked for also satisfy the wait, so a test that needs an exact number
        // checks the size itself. False means the limit passed first.
        return CHeadlessWindowBackend::WaitUntil([&] { return view.Sent().size() >= count; }, 10000);
    }
};

// The sound library starts while the view is made and stays started until
// the player holds the only sound system.
TEST(PlayerView, TheSoundLibraryStartsWithTheViewAndPassesToThePlayer)
{
    CHeadlessWindowBackend backend;
    CMessageLoop loop;
    CPlayerView view(backend, CPlayerContainerServices{});
    ASSERT_TRUE(view.Create(loop, backend.CreateFrameWindow(nullptr, {0, 0, 320, 240})));
    EXPECT_EQ(CSoundSystem::GetInstanceCount(), 1);
    view.Open(CString());
    ASSERT_TRUE(view.GetContainer().HasPlayer());
    // Still 1, not 2: the player takes over the started sound system instead of adding one of its
    // own.
    EXPECT_EQ(CSoundSystem::GetInstanceCount(), 1);
    view.Destroy();
    EXPECT_EQ(CSoundSystem::GetInstanceCount(), 0);
}

// A player started while the window is made is nobody's until the open
// takes it: no input, play or size reaches it; the open makes no second one.
TEST(PlayerView, APlayerStartedBeforeItsWindowWaitsForTheOpen)
{
    CHeadlessWindowBackend backend;
    CMessageLoop loop;
    // Counts the players prepared, which tells a player taken over by the open from a second one
    // made by it.
    int32_t made = 0;
    CPlayerContainerServices services;
    services.preparePlayer = [&made](CPlayer&) { ++made; };
    CRecordingView view(backend, services);
    view.BeginCreate(loop, backend.CreateFrameWindow(nullptr, {0, 0, 320, 240}));
    view.StartPlayer();
    CPlayerContainer& container = view.GetContainer();
    EXPECT_EQ(made, 1);
    // The player exists, as the count shows, but the container does not hand it out yet.
    EXPECT_FALSE(container.HasPlayer());
    EXPECT_EQ(container.GetPlayer(), nullptr);
    const auto playing = [&container] { return container.GetPlayState() == CPlayer::kPlaying; };
    // Running is asked for before the open. It must not set the waiting player going, yet it is
    // remembered: after the open the player plays without being asked again.
    container.SetRunning(true);
    // A wait that is meant to fail uses up its whole limit, so this one is short.
    EXPECT_FALSE(CHeadlessWindowBackend::WaitUntil(playing, 100));
    ASSERT_TRUE(view.FinishCreate());
    // -1 says there was no player to take the event; with a player the result is 0 or more, as for
    // the key up below.
    EXPECT_EQ(view.OnInput(Key(EKind::kKeyDown, 0x41, u'a')), -1);
    view.Open(CString());
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(container.HasPlayer());
    EXPECT_TRUE(CHeadlessWindowBackend::WaitUntil(playing, 10000));
    EXPECT_GE(view.OnInput(Key(EKind::kKeyUp, 0x41)), 0);
    // The one record is the key up: the key down that came before the open was dropped, not kept
    // for later.
    ASSERT_EQ(view.Sent().size(), 1u);
    EXPECT_EQ(view.Sent()[0].code, 0x1000002);
    view.Destroy();
    EXPECT_EQ(CSoundSystem::GetInstanceCount(), 0);
}

// No window (the desktop is shutting down): the player started for it goes
// with the view.
TEST(PlayerView, APlayerStartedForAWindowThatIsNeverMadeGoesWithTheView)
{
    CHeadlessWindowBackend backend;
    CMessageLoop loop;
    const FrameWindowId frame = backend.CreateFrameWindow(nullptr, {0, 0, 320, 240});
    // Cancelled once the frame exists, so it is the view's own window that cannot be made.
    backend.CancelBlockingCalls();
    CPlayerView view(backend, CPlayerContainerServices{});
    view.BeginCreate(loop, frame);
    view.StartPlayer();
    EXPECT_FALSE(view.FinishCreate());
    EXPECT_FALSE(view.GetContainer().HasPlayer());
    // Needed even though the creation failed: the started player belongs to no open, and this is
    // where it is stopped and its sound system released.
    view.Destroy();
    EXPECT_EQ(view.GetContainer().GetPlayState(), CPlayer::kNotPlaying);
    EXPECT_EQ(CSoundSystem::GetInstanceCount(), 0);
}

TEST(PlayerView, KeyAFromTheDesktopReachesThePlayerOnTheFrameThread)
{
    CViewFixture f;
    // Checked first because without a player no record is sent, and the wait below would just run
    // out.
    ASSERT_TRUE(f.view.GetContainer().HasPlayer());
    ASSERT_TRUE(f.backend.FeedViewInput(f.view.GetWindow(), Key(EKind::kKeyDown, 0x41, u'a')));
    ASSERT_TRUE(f.WaitForSent(1));
    const CSent sent = f.view.Sent()[0];
    EXPECT_EQ(sent.code, 0x1000001);
    EXPECT_EQ(sent.virtualKey, 0x41);
    EXPECT_EQ(sent.keyCode, 65);
}

// The left Shift key: the player's record names the plain key, the key
// table holds the side the desktop told.
TEST(PlayerView, ASidedModifierKeyIsHeldByItsSideAndThePlainKey)
{
    CViewFixture f;
    CViewInputEvent left = Key(EKind::kKeyDown, 0x10, 0);
    // The event names the plain key, 0x10, and carries the side apart from it. The record is made
    // from the first (key code 95), the key table from both (95 and 157).
    left.sideKey = 0xA0;
    ASSERT_TRUE(f.backend.FeedViewInput(f.view.GetWindow(), left));
    ASSERT_TRUE(f.WaitForSent(1));
    EXPECT_EQ(f.view.Sent()[0].virtualKey, 0x10);
    EXPECT_EQ(f.view.Sent()[0].keyCode, 95);
    // Read as soon as the record is noted, so the test counts on the table being set before the
    // record is sent.
    const CKeyDownTable& keys = f.view.GetKeyTable();
    EXPECT_TRUE(keys.IsKeyCodeDown(157));   // "lshift"
    EXPECT_FALSE(keys.IsKeyCodeDown(158));  // "rshift"
    EXPECT_TRUE(keys.IsKeyCodeDown(95));    // "shift"
}

TEST(PlayerView, ACaptureCancelSendsTheReleaseAtOnceAndIgnoresTheRealOne)
{
    CViewFixture f;
    const ViewWindowId view = f.view.GetWindow();
    // Pressed at 10, 20 and then moved elsewhere, so the position of the release made by the
    // cancel tells the last move from the press.
    f.backend.FeedViewInput(view, Mouse(EKind::kButtonDown, EButton::kRight, 10, 20));
    f.backend.FeedViewInput(view, Mouse(EKind::kMouseMove, EButton::kNone, -5, -7));
    // The move has to be handled before the cancel is posted, since the release takes its position
    // from it.
    ASSERT_TRUE(f.WaitForSent(2));
    f.loop.PostMessage(&f.view, WM_VIEW_CANCEL_CAPTURE);
    ASSERT_TRUE(f.WaitForSent(3));
    // The button's real release, arriving after the cancel has already sent one; it must add no
    // record.
    f.backend.FeedViewInput(view, Mouse(EKind::kButtonUp, EButton::kRight, -5, -7));
    // A cancel with nothing held does nothing; the move after it shows the queue ran.
    f.loop.PostMessage(&f.view, WM_VIEW_CANCEL_CAPTURE);
    f.backend.FeedViewInput(view, Mouse(EKind::kMouseMove, EButton::kNone, 1, 2));
    ASSERT_TRUE(f.WaitForSent(4));
    const std::vector<CSent> sent = f.view.Sent();
    // The wait accepts more than four, so the exact number is checked here. A record from the real
    // release or the second cancel would also push the move out of the last place.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].code, 0x2000008);
    EXPECT_EQ(sent[1].code, 0x2000004);
    EXPECT_EQ(sent[1].x, -5);
    EXPECT_EQ(sent[1].y, -7);
    EXPECT_EQ(sent[2].code, 0x2000009);  // made by the cancel, at the last position
    EXPECT_EQ(sent[2].x, -5);
    EXPECT_EQ(sent[3].code, 0x2000004);
}

TEST(PlayerView, ResizesReachTheContainerAndNothingReachesAMissingPlayer)
{
    CViewFixture f;
    EXPECT_TRUE(f.backend.ResizeView(f.view.GetWindow(), 640, 480));
    // On the frame's thread, after the resize, as the frame's own close runs.
    ASSERT_TRUE(RunOnLoop(f.loop, [&] { f.view.GetContainer().Close(); }));
    // The window is still there after the close and can be fed; what is gone is the player.
    f.backend.FeedViewInput(f.view.GetWindow(), Key(EKind::kKeyDown, 0x41));
    f.backend.FeedViewInput(f.view.GetWindow(), Key(EKind::kKeyUp, 0x41));
    // Give the frame thread the chance to (wrongly) send them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(f.view.Sent().empty());
}

TEST(PlayerView, APluginFilterTakesWhatItWantsBeforeThePlayer)
{
    // Declared before the view, which is given its address, so it outlives the view.
    class CKeyTaker : public IPluginMessageFilter {
    public:
        uint8_t ProcessMessage(const CViewInputEvent& event) override
        {
            // Counted before the decision, so events the filter takes are included.
            ++offered;
            // 1 keeps the event from the player, 0 lets it go on.
            return event.kind == EKind::kKeyDown ? 1 : 0;
        }
        int32_t offered = 0;
    } filter;
    CHeadlessWindowBackend backend;
    CMessageLoop loop;
    CRecordingView view{backend, CPlayerContainerServices{}};
    ASSERT_TRUE(view.Create(loop, backend.CreateFrameWindow(nullptr, {0, 0, 320, 240})));
    view.SetMessageFilter(&filter);
    // Without a player nothing is offered.
    EXPECT_EQ(view.OnInput(Key(EKind::kKeyDown, 0x41, u'a')), -1);
    EXPECT_EQ(filter.offered, 0);
    view.Open(CString());
    // 0 rather than -1: there is a player now, but the filter took the event.
    EXPECT_EQ(view.OnInput(Key(EKind::kKeyDown, 0x41, u'a')), 0);
    view.OnInput(Key(EKind::kKeyUp, 0x41));
    EXPECT_EQ(filter.offered, 2);
    const std::vector<CSent> sent = view.Sent();
    // Both events were offered, yet only the key up, which the filter let go, became a record.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x1000002);
    view.Destroy();
}

TEST(PlayerView, EveryErrorShownOffersTheCrashReportOnTheDesktop)
{
    CHeadlessWindowBackend backend;
    CMessageLoop loop;
    CPlayerContainerServices services;
    services.isOnline = [] { return false; };
    CPlayerView view(backend, services);
    ASSERT_TRUE(view.Create(loop, backend.CreateFrameWindow(nullptr, {0, 0, 320, 240})));
    view.GetContainer().ShowError(0x80040005u, 1, CString(u"disk on fire"), CString(u"Loader"), 3, "at Load");
    // Offered as well, although the error screen keeps showing the first error.
    view.GetContainer().ShowError(0x80040006u, 1, CString(u"again"), CString(u"Loader"), 4, "");
    const auto dialogs = backend.GetReportDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    const std::string document = dialogs[0].shownDocument.ToUtf8();
    EXPECT_NE(document.find("disk on fire"), std::string::npos);
    EXPECT_NE(document.find("at Load"), std::string::npos);
    view.Destroy();
}

TEST(PlayerView, AMissingFileShowsThePaintedErrorScreenInTheViewAndLeavesNoPlayer)
{
    // The lookup is set for the whole process, so the painted text finds a font here and the end
    // of the test takes it away again.
    SetSystemFontLookup(CreateFontconfigFontLookup());
    CHeadlessWindowBackend backend;
    CMessageLoop loop;
    CPlayerContainerServices services;
    services.isOnline = [] { return false; };
    CPlayerView view(backend, services);
    ASSERT_TRUE(view.Create(loop, backend.CreateFrameWindow(nullptr, {0, 0, 320, 240})));
    EXPECT_FALSE(view.Open(CString(u"/nonexistent/missing.zm")));
    EXPECT_FALSE(view.GetContainer().HasPlayer());
    EXPECT_EQ(view.GetContainer().GetErrorScreen().details,
              CString(u"Failed to load the presentation file. (0x800438BB)"));
    std::vector<CHeadlessWindowBackend::ViewRecord> views = backend.GetViews();
    ASSERT_EQ(views.size(), 1u);
    ASSERT_TRUE(views[0].image);
    // The picture covers the view: the background at the corner, white text
    // below the centred splash.
    const CViewImage& image = *views[0].image;
    ASSERT_EQ(image.width, CHeadlessWindowBackend::kViewWidth);
    ASSERT_EQ(image.height, CHeadlessWindowBackend::kViewHeight);
    EXPECT_EQ(image.RgbAt(0, 0), GetSplashImage().RgbAt(0, 0));
    // Counts pure white pixels over the full width of rows 160 to 179. Asking for more than 20
    // shows that text was drawn without tying the test to the shapes of one font.
    int32_t white = 0;
    for (int32_t y = 160; y < 180; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            white += image.RgbAt(x, y) == 0xFFFFFFu ? 1 : 0;
    EXPECT_GT(white, 20);
    // A resize paints the screen again at the new size.
    ASSERT_TRUE(backend.ResizeView(view.GetWindow(), 200, 100));
    // No loop runs in this test, so the resize stays queued until the view is told to take its
    // events.
    view.HandleMessage(WM_VIEW_EVENTS, 0, 0);  // as the frame thread takes the queue
    const auto resized = backend.GetViews()[0].image;
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->width, 200);
    EXPECT_EQ(resized->height, 100);
    // The next open that works shows the presentation again.
    view.Open(CString());
    // The error picture is gone from the window, leaving it to the player.
    EXPECT_FALSE(backend.GetViews()[0].image);
    view.Destroy();
    // The backend keeps the record of a destroyed window and marks it, so the first entry can
    // still be read.
    EXPECT_TRUE(backend.GetViews()[0].destroyed);
    SetSystemFontLookup(nullptr);
}

}  // namespace
