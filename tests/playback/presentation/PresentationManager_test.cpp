/*
 * Checks how the presentation manager keeps its presentations: registration and lookup, which one
 * is active, the single pending load, and saving to a URL. An asynchronous load posts its reports
 * to a queue, and CLoadingManager delivers them to the presentation they name; a completed load
 * makes its presentation the active one and tells the host. Synchronous loads activate before the
 * call returns. The save tests write to a scratch directory, so they can compare a reloaded tree
 * with the original and see what a failed save leaves behind.
 */
#include "playback/presentation/PresentationManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <vector>

#include "../LoadDoubles.h"
#include "../PresentationDescription.h"
#include "../aspects/SlidesFixture.h"
#include "foundation/RecordingLog.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/ThrownCode.h"
#include "foundation/threads/TimeSource.h"
#include "playback/library/Library.h"
#include "playback/player/PlayerHost.h"
#include "playback/player/PlayerServices.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationLoader.h"
#include "playback/presentation/SaveRequest.h"
#include "properties/containers/Memento.h"
#include "properties/events/EventController.h"

namespace {

// Stands in for the player: it records each notice as a (type, value) pair and hands out a manual
// clock. The poster and host stay null unless a test sets them.
class CRecordingServices : public IPlayerServices {
public:
    void OnManagerNotify(int32_t type, int32_t value) override { notices.push_back({type, value}); }
    IEventPoster* GetEventPoster() override { return poster; }
    IPlayerHost* GetHost() override { return host; }
    CICECoordinator* GetInterpreterCoordinator() override { return nullptr; }
    ITimeSource& GetTimeSource() override { return time; }

    std::vector<std::pair<int32_t, int32_t>> notices;
    CManualTimeSource time;
    IEventPoster* poster = nullptr;
    IPlayerHost* host = nullptr;
};

class CStatusHost : public IPlayerHost {
public:
    void OnLoadStatus(int32_t kind, const CString& text, int32_t value) override
    {
        statuses.push_back({kind, text.ToU16String(), value});
    }
    struct Status {
        int32_t kind;
        std::u16string text;
        int32_t value;
        // Lets EXPECT_EQ compare whole vectors of statuses.
        bool operator==(const Status&) const = default;
    };
    std::vector<Status> statuses;
};

int32_t LoaderEventId(const char16_t* name)
{
    // The temporary presentation lives until the end of this statement, which is long enough
    // because the id is returned by value.
    return CPresentation().GetEventRegistry()->GetEventId(CString(name));
}

// A manager whose loads report to a poster the test drains as the control
// thread would: every report goes to the registry of the presentation it names.
struct CLoadingManager {
    CLoadingManager()
    {
        // Both pointers are set before Initialize, so the manager never sees the services without
        // them.
        services.poster = &poster;
        services.host = &host;
        manager.Initialize(1, &services);
    }
    ~CLoadingManager() { manager.Shutdown(); }
    void DeliverEnds(int32_t count)
    {
        // Blocks until count loads have posted an end. A stopped load still posts one and must be
        // counted.
        for (const CEvent& report : poster.WaitForEnds(count)) {
            const auto id = playtest::IntParameter(report, u"_presentationID");
            // The lookup gives null for a presentation destroyed in the meantime, and its reports
            // are then dropped.
            if (CPresentation* presentation = manager.GetPresentation(id))
                presentation->GetEventRegistry()->DispatchEvent(report);
        }
    }
    // The manager is declared last and so destroyed first, while the services, host and poster it
    // was given still exist.
    CRecordingServices services;
    CStatusHost host;
    // The loader event ids are the same in every presentation: fixed at construction.
    playtest::CQueueingPoster poster{LoaderEventId(u"_onLoaderComplete"), LoaderEventId(u"_onLoaderError")};
    CPresentationManager manager;
};

// Activation returns true and sends a notice when the active id changes. Repeating the active id
// returns false and stays silent.
TEST(PresentationManager, ActivationTellsThePlayerOncePerChange)
{
    CRecordingServices services;
    CPresentationManager manager;
    manager.Initialize(1, &services);
    const int32_t first = manager.CreatePresentation();
    const int32_t second = manager.CreatePresentation();
    EXPECT_EQ(&manager.GetPresentation(first)->GetTimeSource(), &services.time);

    EXPECT_TRUE(manager.SetActivePresentation(first));
    EXPECT_FALSE(manager.SetActivePresentation(first));
    EXPECT_TRUE(manager.SetActivePresentation(second));
    EXPECT_EQ(manager.GetActivePresentation(), manager.GetPresentation(second));
    // Destroying the active one leaves none active.
    manager.DestroyPresentation(second);
    EXPECT_EQ(manager.GetActivePresentationId(), 0);
    EXPECT_EQ(manager.GetPresentation(second), nullptr);
    // Type 1 carries the new active id, with 0 for none. Three activations and one destruction
    // give three entries, because the repeated activation adds nothing.
    EXPECT_EQ(services.notices, (std::vector<std::pair<int32_t, int32_t>>{{1, first}, {1, second}, {1, 0}}));
    manager.Shutdown();
}

TEST(PresentationManager, RegistersEachIdOnceAndRefusesNull)
{
    CPresentationManager manager;
    // Never deleted here: registering it passes ownership to the manager.
    auto* presentation = new CPresentation;
    EXPECT_EQ(manager.RegisterPresentation(presentation), 0);
    EXPECT_EQ(manager.RegisterPresentation(presentation), 1);  // already there: nothing changes
    EXPECT_EQ(manager.GetPresentationCount(), 1);
    EXPECT_EQ(ThrownFailure([&] { manager.RegisterPresentation(nullptr); }), "0x800457E6: no presentation to register");
}

TEST(PresentationManager, ShutdownReportsTheLeftoversInIdOrderAndDestroysThem)
{
    // Must be in place before Shutdown, which writes the entries read below.
    CScopedRecordingLog log;
    CPresentationManager manager;
    const int32_t first = manager.CreatePresentation();
    const int32_t second = manager.CreatePresentation();
    manager.Shutdown();
    EXPECT_EQ(manager.GetPresentationCount(), 0);

    const auto& entries = log.GetEntries();
    // One heading plus one line for each of the two leftovers.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, u"COMPONENT: Presentation Leaks Detected: ");
    const std::u16string prefix = u"COMPONENT:     - Presentation ID: ";
    // The 16 extra characters are the id, left-aligned in 15 columns, and a tab: id 1 gives "1",
    // 14 spaces and the tab. The rest of the line is not compared.
    EXPECT_EQ(entries[1].text.substr(0, prefix.size() + 16),
              prefix + CString::Formatted(u"%-15ld\t", first).ToU16String());
    EXPECT_EQ(entries[2].text.substr(0, prefix.size() + 16),
              prefix + CString::Formatted(u"%-15ld\t", second).ToU16String());
    EXPECT_EQ(entries[1].category, 8u);
}

// The manager keeps one pending load across its presentations, so loading into the second stops
// the load of the first, although the two targets differ.
TEST(PresentationManager, ASecondLoadStopsTheFirstAndACompletionActivatesAndReports)
{
    CLoadingManager f;
    const int32_t first = f.manager.CreatePresentation();
    const int32_t second = f.manager.CreatePresentation();
    auto tree = playtest::SizedPresentation();
    f.manager.Load(first, playtest::OwnedFile(*tree), CString(u"file:///first.zm"), false);
    f.manager.Load(second, playtest::OwnedFile(*tree), CString(u"file:///second.zm"), false);
    EXPECT_EQ(f.manager.GetPendingLoadCount(), 1);
    EXPECT_EQ(f.manager.GetPresentation(first)->GetLoader().GetLoadCount(), 0);  // stopped
    // The base URL is set when the load starts, before any report has been delivered.
    EXPECT_EQ(f.manager.GetPresentation(second)->GetBaseURL(), CString(u"file:///second.zm"));

    f.DeliverEnds(2);  // the stopped one's end is ignored
    EXPECT_EQ(f.manager.GetActivePresentationId(), second);
    // A single status for two loads: the stopped one tells the host nothing.
    EXPECT_EQ(f.host.statuses, (std::vector<CStatusHost::Status>{{3, u"", 100}}));
    EXPECT_EQ(f.manager.GetPendingLoadCount(), 0);
    EXPECT_TRUE(f.manager.GetPresentation(second)->IsReady());
}

// The active presentation changes on completion, not when a load starts, so a failed load leaves
// the shown one in place and sends the host no status.
TEST(PresentationManager, AFailedLoadLeavesTheActivePresentation)
{
    CLoadingManager f;
    const int32_t shown = f.manager.CreatePresentation();
    const int32_t failing = f.manager.CreatePresentation();
    f.manager.SetActivePresentation(shown);
    f.manager.Load(failing, playtest::OwnedFile(*playtest::MalformedPresentation()), CString(), false);
    f.DeliverEnds(1);
    EXPECT_EQ(f.manager.GetActivePresentationId(), shown);
    EXPECT_EQ(f.manager.GetPendingLoadCount(), 0);
    EXPECT_TRUE(f.host.statuses.empty());
}

// A new load stops the pending one, so a record that outlived its presentation would make the next
// Load reach for an object that is gone.
TEST(PresentationManager, DestroyingAPresentationDropsItsPendingLoad)
{
    CLoadingManager f;
    const int32_t id = f.manager.CreatePresentation();
    f.manager.Load(id, playtest::OwnedFile(*playtest::SizedPresentation()), CString(), false);
    f.manager.DestroyPresentation(id);
    EXPECT_EQ(f.manager.GetPendingLoadCount(), 0);
    const int32_t next = f.manager.CreatePresentation();
    f.manager.Load(next, playtest::OwnedFile(*playtest::SizedPresentation()), CString(), false);  // stops nothing gone
    // Two ends are awaited because the destroyed presentation's load posts one as well.
    f.DeliverEnds(2);
    EXPECT_EQ(f.manager.GetActivePresentationId(), next);
}

// No DeliverEnds is needed: with true the presentation is ready and active once Load returns.
TEST(PresentationManager, SynchronousLoadsActivateAndUnknownTargetsRaise)
{
    CLoadingManager f;
    const int32_t id = f.manager.CreatePresentation();
    loadtest::CMemoryInput input(loadtest::WriteFile(*playtest::SizedPresentation()));
    f.manager.Load(id, input.Get(), CString(u"file:///a.zm"), true);
    EXPECT_EQ(f.manager.GetActivePresentationId(), id);
    EXPECT_TRUE(f.manager.GetPresentation(id)->IsReady());
    // One presentation exists, so id + 100 names none and the load raises before anything changes
    // hands.
    EXPECT_EQ(ThrownCode([&] { f.manager.Load(id + 100, input.Get(), CString(), true); }),
              CPresentationManager::kErrorUnknownPresentation);
    EXPECT_ANY_THROW(f.manager.LoadURLIntoPresentation(id, CString(u"file:///no/such/file.zm"), true));
}

// For a URL load the manager opens the stream itself, so the caller has nothing to free when
// activation throws.
TEST(PresentationManager, AFailedSynchronousURLLoadStillFreesItsConnection)
{
    CLoadingManager f;
    const int32_t id = f.manager.CreatePresentation();
    CScratchDirectory scratch;
    const std::vector<uint8_t> bytes = loadtest::WriteFile(*playtest::MalformedPresentation());
    scratch.Write("broken.zm", std::string(bytes.begin(), bytes.end()));
    const CString url = CString(u"file://") + scratch.TextOf("broken.zm");
    EXPECT_ANY_THROW(f.manager.LoadURLIntoPresentation(id, url, true));  // the connection is freed (ASan)
    EXPECT_FALSE(f.manager.GetPresentation(id)->IsReady());
    // The failed load never became active, so the id is still 0, which stands for none.
    EXPECT_EQ(f.manager.GetActivePresentationId(), 0);
}

// Registering with an initialised manager also initialises the presentation, which creates its
// scene. An unchanged scene pointer after the second call shows that this didn't run again.
TEST(PresentationManager, RegisteringAnIdTwiceInitialisesOnce)
{
    CRecordingServices services;
    CPresentationManager manager;
    manager.Initialize(1, &services);
    auto* presentation = new CPresentation;
    EXPECT_EQ(manager.RegisterPresentation(presentation), 0);
    const CScene* scene = presentation->GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(manager.RegisterPresentation(presentation), 1);
    EXPECT_EQ(presentation->GetScene(), scene);
    manager.Shutdown();
}

// Index -1 means the position past the end, so a negative index i maps to count + 1 + i. With two
// presentations -2 gives 1 (high), -3 gives 0 (low), and -1 gives 2, which is out of range like
// -4.
TEST(PresentationManager, IndexesCountFromTheLowestIdAndBackThroughTheEnd)
{
    CPresentationManager manager;
    const int32_t low = manager.CreatePresentation();
    const int32_t high = manager.CreatePresentation();
    const struct {
        int32_t index;
        int32_t id;  // 0: none
    } cases[] = {{0, low}, {1, high}, {2, 0}, {-1, 0}, {-2, high}, {-3, low}, {-4, 0}};
    for (const auto& c : cases) {
        CPresentation* found = manager.GetPresentationByIndex(c.index);
        // Null is mapped to 0 so that found and missing entries share one comparison; the index
        // names the failing case.
        EXPECT_EQ(found ? found->GetId() : 0, c.id) << c.index;
    }
    manager.Shutdown();
}

// Loads a file, saves it and loads the result into a second presentation, then compares text
// descriptions of the two trees.
TEST(PresentationManager, APresentationSavedToAFileLoadsBackAsTheSameTree)
{
    CLoadingManager f;
    CScratchDirectory scratch;
    const std::vector<uint8_t> bytes = slidesfixture::SlidesPresentationBytes();
    scratch.Write("in.zm", std::string(bytes.begin(), bytes.end()));
    const int32_t original = f.manager.CreatePresentation();
    f.manager.LoadURLIntoPresentation(original, CString(u"file://") + scratch.TextOf("in.zm"), true);
    const std::string expected = playtest::Describe(*f.manager.GetPresentation(original), false);
    // Guards against an empty match: if the description lacked the slide label, equal texts would
    // prove little.
    ASSERT_NE(expected.find("label intro@500"), std::string::npos) << expected;

    CSaveRequest request;
    request.presentationId = original;
    request.url = CString(u"file://") + scratch.TextOf("out.zm");
    f.manager.SavePresentationToURL(request);
    // A fresh presentation, so whatever it describes came from the saved file.
    const int32_t reloaded = f.manager.CreatePresentation();
    f.manager.LoadURLIntoPresentation(reloaded, request.url, true);
    EXPECT_EQ(playtest::Describe(*f.manager.GetPresentation(reloaded), false), expected);
}

// Makes the save fail at different stages and checks after the file-writing ones that the old
// content is intact and that no partly written file remains.
TEST(PresentationManager, AFailedSaveLeavesThePreviousFileAndNothingBesideIt)
{
    CLoadingManager f;
    CScratchDirectory scratch;
    const int32_t id = f.manager.CreatePresentation();
    slidesfixture::LoadInto(*f.manager.GetPresentation(id), *slidesfixture::SlidesPresentationTree());
    const std::string previous = "the previous file";
    scratch.Write("out.zm", previous);

    CSaveRequest request;
    request.presentationId = id;
    request.url = CString(u"file://") + scratch.TextOf("out.zm");
    request.rootId = CGUID(0xDEAD, 0, 0, 0);  // no live asset: fails once the new file is open
    EXPECT_EQ(ThrownCode([&] { f.manager.SavePresentationToURL(request); }), kErrorGeneric);
    EXPECT_EQ(scratch.Read("out.zm"), previous);
    // Counts the directory's entries; 1 means out.zm alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 1);

    // A library group that names a buffer, which no kind of its type has:
    // the capture fails halfway through the tree.
    request.rootId.reset();
    // The root id is cleared first, otherwise the earlier failure would come again and this source
    // asset would never be reached.
    ASSERT_TRUE(f.manager.GetPresentation(id)->GetLibrary()->AddSourceAssetFromMemento(
        CGUID(7, 7, 7, 7), CGUID(8, 8, 8, 8), CMemento::Create(kTypeGroup)));
    EXPECT_EQ(ThrownCode([&] { f.manager.SavePresentationToURL(request); }), kErrorGeneric);
    EXPECT_EQ(scratch.Read("out.zm"), previous);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 1);

    request.presentationId = id + 100;
    EXPECT_EQ(ThrownCode([&] { f.manager.SavePresentationToURL(request); }),
              CPresentationManager::kErrorUnknownPresentation);
    // The stream is null too, yet the unknown id is what gets reported, so the presentation is
    // looked up before the stream is considered.
    EXPECT_EQ(ThrownCode([&] { f.manager.SavePresentation(request, nullptr); }),
              CPresentationManager::kErrorUnknownPresentation);
    EXPECT_EQ(scratch.Read("out.zm"), previous);
    // A scheme without output: no stream.
    request.presentationId = id;
    // The valid id is restored before this step, as the unknown one would raise its own code
    // first.
    request.url = CString(u"http://example.invalid/out.zm");
    EXPECT_EQ(ThrownCode([&] { f.manager.SavePresentationToURL(request); }),
              CPresentationManager::kErrorNoPresentation);
}

}  // namespace
