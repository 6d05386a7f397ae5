#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "playback/LoadDoubles.h"
#include "playback/PlaybackDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "playback/player/StandInControlThread.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

using Values = std::vector<int64_t>;

// A loader report as a load into an asset posts it: no "_presentationID".
CPlayerEventRecord* LoaderReport(CPresentation& presentation, const char16_t* name, int32_t loaderId,
                                 float percent = -1.0f)
{
    // The event is aimed at the presentation's own GUID, where CReportListener registers, while
    // the record carries the presentation's id, by which the player finds the receiver.
    CEvent event(presentation.GetGuid(), presentation.GetEventRegistry()->GetEventId(CString(name)));
    event.SetParameter(CString(u"_loaderID"), CAttribute(loaderId));
    // A negative percent, the default, leaves the parameter out, as the end reports here need; 0.0
    // is still written as real progress.
    if (percent >= 0.0f)
        SetEventPercentDone(event, percent);
    // The record is given away with the message: the test never deletes it, whether it is
    // delivered, cleared or discarded.
    return new CPlayerEventRecord{event, presentation.GetId()};
}

// What a presentation hears of its loader reports: "progress 30 (loader 1)", "complete (loader 1)".
struct CReportListener : IEventListener {
    explicit CReportListener(CPresentation& presentation) : m_Presentation(presentation)
    {
        // Event ids belong to a presentation's registry, so the names are looked up in the
        // registry of the presentation being listened to.
        for (const char16_t* name : {u"_onLoaderProgress", u"_onLoaderComplete", u"_onLoaderError"})
            presentation.GetEventRegistry()->AddListener(
                presentation.GetGuid(), presentation.GetEventRegistry()->GetEventId(CString(name)), this);
    }
    bool OnEvent(const CEvent& event) override
    {
        const std::string loader =
            " (loader " + std::to_string(GetEventLongParameter(event, CString(u"_loaderID"), 0)) + ")";
        // Adding 0.5 before the cast rounds to the nearest percent, so a float just under 30 still
        // reads as 30. Whatever is not progress, complete or error alike, is noted as "end".
        if (m_Presentation.IsLoaderProgressId(event.GetId()))
            heard.push_back("progress " + std::to_string(static_cast<int>(GetEventPercentDone(event) * 100.0f + 0.5f)) +
                            loader);
        else
            heard.push_back("end" + loader);
        return false;
    }
    CPresentation& m_Presentation;
    std::vector<std::string> heard;
};

bool Signalled(CCommandWait& wait)
{
    // A zero timeout makes this a poll, so a test can state that a caller is still waiting without
    // blocking itself.
    return wait.done.Wait(0);
}

}  // namespace

TEST(PlayerMessages, ABatchOfResizesAndPaintsCostsOneOfEach)
{
    CStandInControlThread f;
    // The rectangles grow from 10x10 to 100x100; only the last may take effect.
    for (int32_t i = 1; i <= 10; ++i)
        f.Message(kCommandSetViewRect, new CPixelRect{0, 0, i * 10, i * 10});
    // The waits live on the stack and are sent by address, so both must be signalled before the
    // test returns.
    CCommandWait first;
    CCommandWait second;
    f.Message(kCommandPaint, &first);
    f.Message(kCommandPaint, &second);
    // Twelve messages leave two entries: ten rectangles became one and two paints became one.
    EXPECT_EQ(f.player.GetDeferredMessageCount(), 2u);
    // The replaced paint's caller resumes at once; the nine older rectangles are gone.
    EXPECT_TRUE(Signalled(first));
    EXPECT_TRUE(first.handled);
    EXPECT_FALSE(Signalled(second));
    // Deferred means not yet applied: the view still has its starting 800x600, and changes to
    // 100x100 only at the idle call below.
    EXPECT_EQ(f.player.GetViewRect(), (CPixelRect{0, 0, 800, 600}));

    f.player.OnControllerIdle();
    EXPECT_EQ(f.player.GetDeferredMessageCount(), 0u);
    EXPECT_EQ(f.player.GetViewRect(), (CPixelRect{0, 0, 100, 100}));
    // The surviving paint is carried out in the idle call, which is what finally resumes its
    // caller.
    EXPECT_TRUE(Signalled(second));
    EXPECT_TRUE(second.handled);

    // With scripting off nothing waits for the batch.
    f.player.SetClientMode(0x40);
    // In this client mode the paint is finished inside Message itself, so it is signalled without
    // an idle call and the deferred list stays empty.
    CCommandWait now;
    f.Message(kCommandPaint, &now);
    f.player.SetClientMode(0);
    EXPECT_TRUE(Signalled(now));
    EXPECT_EQ(f.player.GetDeferredMessageCount(), 0u);
}

// Clearing is not the same as carrying out. The painter is resumed so that it cannot wait forever,
// but its handled flag stays false, and the 5x5 rectangle never reaches the view.
TEST(PlayerMessages, ClearingDeferredMessagesResumesThePainterAndFreesEverything)
{
    CStandInControlThread f;
    CPresentation* presentation = f.Add();
    CCommandWait paint;
    f.Message(kCommandPaint, &paint);
    f.Message(kCommandSetViewRect, new CPixelRect{0, 0, 5, 5});
    f.Message(kCommandEvent, LoaderReport(*presentation, u"_onLoaderProgress", 1, 0.5f));
    // A paint, a rectangle and a progress report do not replace one another, so three messages
    // give three entries.
    EXPECT_EQ(f.player.GetDeferredMessageCount(), 3u);

    f.player.ClearDeferredMessages();
    EXPECT_EQ(f.player.GetDeferredMessageCount(), 0u);
    EXPECT_TRUE(Signalled(paint));
    EXPECT_FALSE(paint.handled);
    EXPECT_EQ(f.player.GetViewRect(), (CPixelRect{0, 0, 800, 600}));
    // The rectangle and the record leave nothing for the leak check.
}

TEST(PlayerMessages, OnlyTheNewestProgressOfEachLoadIsDeliveredAndAnEndFlushesIt)
{
    CStandInControlThread f;
    CPresentation* first = f.Add();
    CPresentation* second = f.Add();
    CReportListener heardFirst(*first);
    CReportListener heardSecond(*second);

    // The reports share presentation and loader, so each replaces the one before: 0.1 and 0.2
    // vanish and 0.3 is heard at idle as "progress 30".
    for (float percent : {0.1f, 0.2f, 0.3f})
        f.Message(kCommandEvent, LoaderReport(*first, u"_onLoaderProgress", 1, percent));
    EXPECT_TRUE(heardFirst.heard.empty());
    f.player.OnControllerIdle();
    EXPECT_EQ(heardFirst.heard, (std::vector<std::string>{"progress 30 (loader 1)"}));

    heardFirst.heard.clear();
    for (float percent : {0.1f, 0.2f, 0.3f})
        f.Message(kCommandEvent, LoaderReport(*first, u"_onLoaderProgress", 1, percent));
    // An end report is not deferred. It first pushes out the progress held for its load, then is
    // delivered itself, so the listener hears 30 before the end although no idle call was made.
    f.Message(kCommandEvent, LoaderReport(*first, u"_onLoaderComplete", 1));
    EXPECT_EQ(heardFirst.heard, (std::vector<std::string>{"progress 30 (loader 1)", "end (loader 1)"}));
    EXPECT_EQ(f.player.GetDeferredMessageCount(), 0u);

    // Two loads of one presentation, and one load of another with the same
    // loader id: each keeps its own progress, in presentation and loader order.
    heardFirst.heard.clear();
    // Sent as second/1, first/2, first/1. The first presentation still hears loader 1 before
    // loader 2, so delivery follows the ids and not the order of arrival.
    f.Message(kCommandEvent, LoaderReport(*second, u"_onLoaderProgress", 1, 0.6f));
    f.Message(kCommandEvent, LoaderReport(*first, u"_onLoaderProgress", 2, 0.5f));
    f.Message(kCommandEvent, LoaderReport(*first, u"_onLoaderProgress", 1, 0.4f));
    // Replacement goes by presentation and loader together; had it gone by loader id alone, only
    // two entries would be left.
    EXPECT_EQ(f.player.GetDeferredMessageCount(), 3u);
    f.player.OnControllerIdle();
    EXPECT_EQ(heardFirst.heard, (std::vector<std::string>{"progress 40 (loader 1)", "progress 50 (loader 2)"}));
    EXPECT_EQ(heardSecond.heard, (std::vector<std::string>{"progress 60 (loader 1)"}));
}

TEST(PlayerMessages, WholePresentationReportsAndOtherEventsAreDeliveredAtOnceAndGoneTargetsDropped)
{
    CStandInControlThread f;
    CPresentation* presentation = f.Add();
    CReportListener heard(*presentation);
    CPlayerEventRecord* whole = LoaderReport(*presentation, u"_onLoaderProgress", 1, 0.2f);
    // With this parameter set, the same progress event counts as a report on the whole
    // presentation and skips the deferred list, so it is heard without an idle call.
    whole->event.SetParameter(CString(u"_presentationID"), CAttribute(presentation->GetId()));
    f.Message(kCommandEvent, whole);
    EXPECT_EQ(heard.heard, (std::vector<std::string>{"progress 20 (loader 1)"}));

    CEventRecorder commands;
    presentation->GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnCommand, &commands);
    f.Message(kCommandEvent,
              new CPlayerEventRecord{CEvent(g_GlobalEventTarget, kEventOnCommand), presentation->GetId()});
    EXPECT_EQ(commands.m_Events.size(), 1u);

    // For a presentation that is gone: freed, nothing delivered.
    f.Message(kCommandEvent, new CPlayerEventRecord{CEvent(g_GlobalEventTarget, kEventOnCommand), 0x7ffffff0});
    // A discarded message hands its record over as a plain integer, and the player has to free it
    // here, since the message will never be handled.
    f.player.OnControllerDiscard(kCommandEvent,
                                 reinterpret_cast<intptr_t>(LoaderReport(*presentation, u"_onLoaderProgress", 1)));
    EXPECT_EQ(commands.m_Events.size(), 1u);
    EXPECT_EQ(f.player.GetDeferredMessageCount(), 0u);
}

// OnCreate is not called, so there is no controller to post to: PostEvent returns false and the
// host is told the id of the event that was lost.
TEST(PlayerMessages, PostingWithoutAControllerOnlyTellsTheHost)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayer player(RecordingServices(log, host));
    EXPECT_FALSE(player.PostEvent(CEvent(g_GlobalEventTarget, kEventOnCommand), 0));
    EXPECT_EQ(log.Named("Notify").at(0).values, Values({IPlayerHost::kNotifyNoController, kEventOnCommand}));
}

TEST(PlayerMessages, ActivationTellsTheHostSetsTheCursorAndAsksForThePreferredRenderer)
{
    CStandInControlThread f;
    CPresentation* presentation = f.Add();
    const int32_t renderer = CRendererInfo::kSoftware;
    presentation->SetPreferredRenderer(&renderer);
    presentation->SetFSAAMode(2);
    f.Activate(presentation);
    EXPECT_EQ(f.player.GetCurrentPresentation(), presentation);
    // Only these three kinds of call are kept, so their order can be compared whatever else the
    // host or the services were asked in between.
    std::vector<std::string> calls;
    for (const CCall& call : f.log.Calls())
        if (call.name == "Notify" || call.name == "SetCursor" || call.name == "NegotiateRenderer")
            calls.push_back(call.name);
    EXPECT_EQ(calls, (std::vector<std::string>{"Notify", "SetCursor", "NegotiateRenderer"}));
    EXPECT_EQ(f.log.Named("Notify").at(0).values,
              Values({IPlayerHost::kNotifyPresentationActivated, presentation->GetId()}));
    EXPECT_EQ(f.log.Named("SetCursor").at(0).values, Values({0}));
    // The first two values are the renderer and the FSAA mode set on the presentation above, which
    // shows that activation passes on the presentation's own wishes.
    EXPECT_EQ(f.log.Named("NegotiateRenderer").at(0).values, Values({CRendererInfo::kSoftware, 2, 0, 0}));
}

TEST(PlayerMessages, ALoadErrorWhileTheBuiltInPresentationShowsDestroysItAndReportsTheError)
{
    CCallLog log;
    CRecordingHost host(log);
    CPlayer player(RecordingServices(log, host));
    loadtest::CMemoryInput builtIn(loadtest::WriteFile(*playtest::SizedPresentation()));
    ASSERT_TRUE(player.OnCreate(0, nullptr, builtIn.Get()));
    const int32_t builtInId = player.GetPresentationManager().GetActivePresentationId();
    ASSERT_NE(builtInId, 0);

    // With flag 0 the open returns an id before the load has failed; the error arrives later, so
    // the test waits for it in the log.
    const int32_t id =
        player.OpenStream(playtest::OwnedFile(*playtest::MalformedPresentation()), CString(u"file:///bad.zm"), 0);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(log.WaitForCall("OnLoadStatus", {4, 5, 0}));
    EXPECT_EQ(player.GetPresentationManager().GetPresentation(builtInId), nullptr);
    // The presentation whose load failed stays registered; only the built-in one is destroyed.
    EXPECT_NE(player.GetPresentationManager().GetPresentation(id), nullptr);
    // The built-in presentation went (nothing current) before the error was told.
    const std::vector<CCall> calls = log.Calls();
    // Both indexes start past the end, meaning not found. A missing deactivation would then fail
    // the comparison below, since the error is known to be in the log.
    size_t deactivated = calls.size();
    size_t error = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "Notify" && calls[i].values == Values({IPlayerHost::kNotifyPresentationActivated, 0}))
            deactivated = i;
        if (calls[i].name == "OnLoadStatus" && calls[i].values == Values({4, 5, 0}))
            error = i;
    }
    EXPECT_LT(deactivated, error);
    player.Destroy();
}
