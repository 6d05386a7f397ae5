/*
 * Checks the services a player offers to presentations and scripts: dialogs, cursors, info
 * objects, event listeners, posted events and source interpreters. The fixture brings up a player
 * with a current presentation and a host that writes its calls to a shared log. The player does
 * its work on a control thread, so tests wait for a logged call, run code on that thread, or hold
 * it inside an activation notice while they fill the queue behind it. Holding must be arranged
 * before the activation that is to be caught, and released before anything waits for the queue to
 * move.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "components/media/Music.h"
#include "components/media/Video.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/values/ComponentTypes.h"
#include "loading/ICECoordinator.h"
#include "media/sound/SoundTestSupport.h"
#include "platform/VideoTestMedia.h"
#include "playback/PlaybackDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerCommands.h"
#include "playback/player/PlayerDoubles.h"
#include "playback/presentation/PresentationComponentFactory.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

using Values = std::vector<int64_t>;

// A host whose dialogs note the presentation's play state while they are
// open, and whose activation notice can be held to keep the control thread busy.
class CDialogHost : public CRecordingHost {
public:
    explicit CDialogHost(CCallLog& log) : CRecordingHost(log), m_Log(log) {}

    void Alert(const CString&) override
    {
        // The state is logged before the throw, so a failing dialog leaves its entry too. It is 0
        // when no presentation is being watched.
        m_Log.Add("Alert", {watched ? watched->GetPlayState() : 0});
        if (throwInDialog)
            throw std::runtime_error("the dialog failed");
    }
    uint8_t Confirm(const CString&) override
    {
        m_Log.Add("Confirm", {watched ? watched->GetPlayState() : 0});
        return 1;
    }
    bool GetContainerInfo(IPlayerContainerInfo** info) override
    {
        *info = reinterpret_cast<IPlayerContainerInfo*>(this);  // only handed on
        return true;
    }
    void SetCursor(int32_t cursor) override { m_Log.Add("SetCursor", {cursor}); }
    // A fixed position lets the cursor test know the answer: with a presentation rectangle
    // starting at 0, x comes back as 50.
    void GetMousePosition(int32_t& x, int32_t& y) override
    {
        x = 50;
        y = 70;
    }
    void Notify(int32_t code, int32_t value) override
    {
        // The call is logged before the thread can be held, so WaitForCall sees an activation even
        // while its notice is still blocked here.
        CRecordingHost::Notify(code, value);
        if (code != kNotifyPresentationActivated)
            return;
        std::unique_lock lock(m_Mutex);
        // m_Held tells WaitUntilHeld that the thread has really arrived here; holdActivation alone
        // only says that it should stop when it does.
        m_Held = holdActivation;
        m_Changed.notify_all();
        // The wait gives up the mutex while it sleeps, which lets Release take it. With no hold
        // set the condition is true at once and the notice passes straight through.
        m_Changed.wait(lock, [this] { return !holdActivation; });
        m_Held = false;
    }
    void Hold()
    {
        // The flag is set under the mutex because the control thread reads it in Notify.
        std::lock_guard lock(m_Mutex);
        holdActivation = true;
    }
    void WaitUntilHeld()
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Held; });
    }
    void Release()
    {
        std::lock_guard lock(m_Mutex);
        holdActivation = false;
        // One condition variable serves both directions, so everyone is woken and each waiter
        // checks its own condition again.
        m_Changed.notify_all();
    }

    CPresentation* watched = nullptr;
    bool throwInDialog = false;
    bool holdActivation = false;

private:
    CCallLog& m_Log;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Held = false;
};

// Notes the ids of the events it hears on the control thread; the test waits for them.
class CLockedRecorder : public IEventListener {
public:
    bool OnEvent(const CEvent& event) override
    {
        // Events arrive on the control thread while the test reads from its own, so the list is
        // touched only under the mutex.
        std::lock_guard lock(m_Mutex);
        m_Events.push_back(event);
        m_Changed.notify_all();
        return false;
    }
    std::vector<CEvent> WaitFor(size_t count)
    {
        std::unique_lock lock(m_Mutex);
        // The wait ends at the time limit as well, so fewer events than asked for may come back;
        // callers check the size before using an index.
        m_Changed.wait_for(lock, kGenerousWait, [&] { return m_Events.size() >= count; });
        return m_Events;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<CEvent> m_Events;
};

// A created player with a current, ready presentation.
struct CServicesFixture {
    CCallLog log;
    CDialogHost host{log};
    CEventRecorder globals;  // outlives the player's presentations
    CPlayer player{RecordingServices(log, host)};
    CPresentation* presentation = nullptr;

    CServicesFixture()
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so failed
        // steps are recorded with EXPECT and the set-up goes on.
        EXPECT_TRUE(player.OnCreate(0, nullptr, nullptr));
        // The presentation is handed to the manager by registration; nothing in these tests
        // deletes it.
        presentation = new CPresentation();
        EXPECT_EQ(player.GetPresentationManager().RegisterPresentation(presentation), 0);
        presentation->SetInitialization(true);
        // Freeze and thaw go to the same recorder, so GlobalIds gives them in the order they
        // happened.
        presentation->GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnGlobalFreeze, &globals);
        presentation->GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnGlobalThaw, &globals);
        host.watched = presentation;
        player.SetActivePresentation(presentation->GetId());
        // Activation completes on the control thread. Without this wait a test could start while
        // no presentation is current, and its dialog would have nothing to freeze.
        EXPECT_TRUE(log.WaitForCall("Notify", {IPlayerHost::kNotifyPresentationActivated, presentation->GetId()}));
    }
    std::vector<int32_t> GlobalIds() const
    {
        std::vector<int32_t> ids;
        for (const CEvent& event : globals.m_Events)
            ids.push_back(event.GetId());
        return ids;
    }
};

// With no current presentation the dialog still reaches the host, but a cursor has nowhere to be
// kept: SetCursor returns 0, and the host is not told.
TEST(PlayerServices, AnAlertWithoutAPresentationOnlyCallsTheHost)
{
    CCallLog log;
    CDialogHost host(log);
    CPlayer player(RecordingServices(log, host));
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));
    player.Alert(CString(u"hello"));
    EXPECT_EQ(log.Named("Alert").size(), 1u);
    EXPECT_EQ(player.GetCursor(), 0);
    EXPECT_EQ(player.SetCursor(4), 0);
    EXPECT_TRUE(log.Named("SetCursor").empty());
}

// The host logs the play state from inside the dialog, which is the only moment when the freeze
// can be seen. The three dialogs give three freeze and thaw pairs, the last from an alert that
// throws.
TEST(PlayerServices, DialogsFreezeThePresentationWhileOpenAndThawItAfterEvenOnFailure)
{
    CServicesFixture f;
    f.player.Alert(CString(u"hello"));
    EXPECT_EQ(f.log.Named("Alert")[0].values, Values({CPresentation::kFrozen}));
    EXPECT_EQ(f.player.Confirm(CString(u"sure?")), 1);
    EXPECT_EQ(f.log.Named("Confirm")[0].values, Values({CPresentation::kFrozen}));
    f.host.throwInDialog = true;
    // The host's exception must reach the caller, and the thaw must have happened on its way out;
    // otherwise the presentation would stay frozen with no dialog open.
    EXPECT_THROW(f.player.Alert(CString(u"again")), std::runtime_error);
    EXPECT_EQ(f.presentation->GetPlayState(), CPresentation::kThawed);
    EXPECT_EQ(f.GlobalIds(), (std::vector<int32_t>{kEventOnGlobalFreeze, kEventOnGlobalThaw, kEventOnGlobalFreeze,
                                                   kEventOnGlobalThaw, kEventOnGlobalFreeze, kEventOnGlobalThaw}));
}

TEST(PlayerServices, APresentationFrozenBeforeTheDialogStaysFrozen)
{
    CServicesFixture f;
    f.presentation->Freeze();
    f.player.Alert(CString(u"hello"));
    EXPECT_EQ(f.presentation->GetPlayState(), CPresentation::kFrozen);
    // The one event comes from the explicit Freeze. The dialog adds neither a freeze nor a thaw,
    // since thawing here would undo what someone else had asked for.
    EXPECT_EQ(f.GlobalIds(), std::vector<int32_t>{kEventOnGlobalFreeze});
}

TEST(PlayerServices, InfoObjectsAreEnumeratedOnceWithTheContainerAndFrameRecord)
{
    CServicesFixture f;
    // The index is both input and cursor: the first call moves it from 0 to 1, and the call with 1
    // finds nothing more and returns false.
    int32_t index = 0;
    CPlayerInfo* info = nullptr;
    ASSERT_TRUE(f.player.EnumerateInfoObjects(index, &info));
    EXPECT_EQ(index, 1);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(f.player.EnumerateInfoObjects(index, &info));
}

TEST(PlayerServices, CursorsFollowTheCurrentPresentationAndTheOverrideWins)
{
    CServicesFixture f;
    // Scripts make these calls on the control thread, where each frame also
    // reads the presentation's cursor: the test makes them there too.
    CControlThreadCall call;
    // The lambda and the call object are used from the control thread by reference, so this
    // function must not leave before the wait below has been signalled.
    call.work = [&f] {
        // SetCursor returns the cursor in effect before the call: 0 at the start, but 8 further
        // down, where the override hides the 3 set here.
        EXPECT_EQ(f.player.SetCursor(3), 0);
        EXPECT_EQ(f.log.Named("SetCursor").back().values, Values({3}));
        EXPECT_EQ(f.player.SetCursorOverride(8), 0);
        EXPECT_EQ(f.player.GetCursorOverride(), 8);
        EXPECT_EQ(f.player.GetCursor(), 8);
        // The effective cursor before is the override, and the host hears it again.
        EXPECT_EQ(f.player.SetCursor(5), 8);
        EXPECT_EQ(f.log.Named("SetCursor").back().values, Values({8}));
        // The script's 5 is stored although the override hides it, so it is not lost while the
        // override lasts.
        EXPECT_EQ(f.presentation->GetCursor(CPresentation::kCursorScript), 5);

        int32_t x = 0;
        // A caller may ask for one coordinate and pass null for the other.
        f.player.GetPresentationMousePosition(&x, nullptr);
        EXPECT_EQ(x, 50);  // the presentation rectangle starts at 0
    };
    ASSERT_TRUE(
        f.player.GetController()->PostMessage(kCommandRunOnControlThread, reinterpret_cast<intptr_t>(&call), 1));
    call.wait.done.Wait();
    EXPECT_TRUE(call.wait.handled);
}

TEST(PlayerServices, ListenersGoToThePresentationOfTheIdAndUnknownIdsRegisterNothing)
{
    CServicesFixture f;
    CEventRecorder recorder;
    const CGUID target(1, 2, 3, 4);
    const int32_t id = f.presentation->GetId();
    // No presentation has this id, so nothing is registered and 0 comes back in place of an event
    // id.
    EXPECT_EQ(f.player.AddEventListener(target, CString(u"onCustom"), &recorder, id + 1000), 0);
    const int32_t eventId = f.player.AddEventListener(target, CString(u"onCustom"), &recorder, id);
    // On success the result is the id that the presentation's own registry gives the name, ready
    // to be dispatched as below.
    EXPECT_EQ(eventId, f.presentation->GetEventRegistry()->GetEventId(CString(u"onCustom")));
    f.presentation->DispatchEvent(CEvent(target, eventId));
    EXPECT_EQ(f.player.RemoveEventListener(target, CString(u"onCustom"), &recorder, id + 1000), 0);
    EXPECT_EQ(f.player.RemoveEventListener(target, CString(u"onCustom"), &recorder, id), 1);
    // The same event is sent again after the removal; the count staying at 1 shows that the
    // listener is really gone.
    f.presentation->DispatchEvent(CEvent(target, eventId));
    EXPECT_EQ(recorder.m_Events.size(), 1u);
}

// Keeps the control thread inside an activation notice while the test
// queues messages behind it.
struct CBusyControlThread {
    CServicesFixture& f;
    explicit CBusyControlThread(CServicesFixture& fixture) : f(fixture)
    {
        // The hold comes first: if the activation were sent before it, the notice could pass
        // through and the wait below would never end. Once that wait returns, the thread takes
        // nothing from the queue until Release.
        f.host.Hold();
        f.player.SetActivePresentation(0);
        f.host.WaitUntilHeld();
    }
    void Release() { f.host.Release(); }
};

TEST(PlayerServices, StoppingLoadsDiscardsOnlyThePresentationsOwnQueuedEvents)
{
    CServicesFixture f;
    CPresentation* other = new CPresentation();
    ASSERT_EQ(f.player.GetPresentationManager().RegisterPresentation(other), 0);
    CEventRecorder mine;
    CEventRecorder theirs;
    f.presentation->GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnCommand, &mine);
    other->GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnCommand, &theirs);

    CBusyControlThread busy(f);
    const int32_t id = f.presentation->GetId();
    // Two events for the watched presentation stand on either side of one for the other, so
    // removal must pick by id and not cut the queue at one end.
    EXPECT_TRUE(f.player.PostEvent(CEvent(g_GlobalEventTarget, kEventOnCommand), id));
    EXPECT_TRUE(f.player.PostEvent(CEvent(g_GlobalEventTarget, kEventOnCommand), other->GetId()));
    EXPECT_TRUE(f.player.PostEvent(CEvent(g_GlobalEventTarget, kEventOnCommand), id));
    int32_t time = -1;
    // This call waits for an answer from the control thread, which is being held, so it needs a
    // thread of its own; made here it would never return.
    std::thread waiter([&] { time = f.player.GetPresentationTime(); });  // a command someone waits for
    // Three events and the waiter's command make four. Only when the command is in the queue does
    // the test show that clearing leaves it alone.
    while (f.player.GetController()->GetQueuedCount() < 4)
        std::this_thread::yield();

    f.presentation->StopLoadsAndClearQueues();  // the records go and are freed
    // The two events of this presentation are gone; the other's event and the command remain.
    EXPECT_EQ(f.player.GetController()->GetQueuedCount(), 2);
    busy.Release();
    // The join comes before time is read, so the two threads never touch it together; any value
    // but -1 shows that the command was answered.
    waiter.join();
    EXPECT_NE(time, -1);
    EXPECT_TRUE(f.log.WaitForCall("Notify", {IPlayerHost::kNotifyPresentationActivated, 0}));
    f.player.GetPresentationTime();  // everything queued before has been handled
    EXPECT_TRUE(mine.m_Events.empty());
    EXPECT_EQ(theirs.m_Events.size(), 1u);
}

TEST(PlayerServices, ALoadersOwnReportIsPostedBehindOtherMessages)
{
    CServicesFixture f;
    const int32_t progress = f.presentation->GetEventRegistry()->GetEventId(CString(u"_onLoaderProgress"));
    CLockedRecorder order;
    f.presentation->GetEventRegistry()->AddListener(g_GlobalEventTarget, progress, &order);
    f.presentation->GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnCommand, &order);

    CBusyControlThread busy(f);
    const int32_t id = f.presentation->GetId();
    // Both progress events have the same id, so the one carrying "_presentationID" is recognised
    // by that parameter in the checks below.
    CEvent named(g_GlobalEventTarget, progress);
    SetEventLongParameter(named, CString(u"_presentationID"), id);  // a named report goes at priority 1
    EXPECT_TRUE(f.player.PostEvent(CEvent(g_GlobalEventTarget, progress), id));
    EXPECT_TRUE(f.player.PostEvent(named, id));
    EXPECT_TRUE(f.player.PostEvent(CEvent(g_GlobalEventTarget, kEventOnCommand), id));
    busy.Release();
    // Posted as plain progress, named progress, command, but heard as named, command, plain: the
    // loader's own report gives way even to a message posted after it.
    const std::vector<CEvent> heard = order.WaitFor(3);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_NE(heard[0].FindParameter(CString(u"_presentationID")), nullptr);
    EXPECT_EQ(heard[1].GetId(), kEventOnCommand);
    EXPECT_EQ(heard[2].GetId(), progress);
    EXPECT_EQ(heard[2].FindParameter(CString(u"_presentationID")), nullptr);
}

// A presentation the player made reads sources through the player's own
// interpreters: a sound file becomes a measured music, a video file a video
// of that file.
TEST(PlayerServices, PresentationsReadSourcesThroughThePlayersInterpreters)
{
    // The player's sound system measures the music through this output.
    SetSoundOutput(std::make_shared<CManualSoundOutput>());
    // A local object undoes the installation even when an ASSERT leaves the test early. It is
    // declared before the player, so it runs after the player has been destroyed and the output is
    // no longer in use.
    struct CUninstall {
        ~CUninstall() { SetSoundOutput(nullptr); }
    } uninstall;
    CCallLog log;
    CDialogHost host(log);
    CPlayer player(RecordingServices(log, host));
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));
    CPresentation* presentation =
        player.GetPresentationManager().GetPresentation(player.GetPresentationManager().CreatePresentation());
    ASSERT_NE(presentation, nullptr);
    // The presentation must hold the player's own coordinator, since the sources read below go
    // through whichever one it has.
    EXPECT_EQ(presentation->GetInterpreterCoordinator(),
              static_cast<IInterpreterCoordinator*>(player.GetInterpreterCoordinator()));

    CScratchDirectory folder;
    const CSoundBytes tone = MakeTone(ETone::Mp3, 1);
    std::ofstream(folder.Of("tone.mp3"), std::ios::binary)
        .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size()));
    const CString sound = CString::FromAnsi(("file://" + folder.Of("tone.mp3")).c_str());
    CAsset* made = nullptr;
    ASSERT_GE(CreateViaInterpreterFromPresentation(presentation, kTypeMusic, sound.GetText(), &made), 0);
    // The asset arrives as a raw pointer that the test must free, so it is put under a unique_ptr
    // before any check that could return early.
    std::unique_ptr<CAsset> music(made);
    auto* asMusic = dynamic_cast<CMusic*>(music.get());
    ASSERT_NE(asMusic, nullptr);
    EXPECT_EQ(asMusic->GetRemoteSource(), CString::FromAnsi(folder.Of("tone.mp3").c_str()));
    EXPECT_NEAR(asMusic->GetDuration(), 1.0f, 0.1f);

    const std::string clip = CVideoTestMedia::Get().Clip();
    const CString movie = CString::FromAnsi(("file://" + clip).c_str());
    // The pointer still names the music, which already has an owner. Clearing it means a call that
    // set nothing would give null here and not a second owner for the same object.
    made = nullptr;
    ASSERT_GE(CreateViaInterpreterFromPresentation(presentation, kTypeVideo, movie.GetText(), &made), 0);
    std::unique_ptr<CAsset> video(made);
    auto* asVideo = dynamic_cast<CVideo*>(video.get());
    ASSERT_NE(asVideo, nullptr);
    EXPECT_EQ(asVideo->GetRemoteSource(), CString::FromAnsi(clip.c_str()));
}

}  // namespace
