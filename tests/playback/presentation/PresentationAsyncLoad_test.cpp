/*
 * Tests loading a file into an asset of a running presentation. DoAsynchronousLoad either refuses
 * a source at once, with an error event to the target, or starts a load whose end is reported
 * through a queueing poster. The test thread waits for that report and dispatches it to the
 * presentation's event registry, and only then is the new content attached. A completion is left
 * among the pending notifications, while errors reach the recorder directly, so tests look in both
 * places. Music and video files take another path, through the interpreter coordinator and not the
 * loader.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "../../foundation/ScratchDirectory.h"
#include "../LoadDoubles.h"
#include "../PlaybackDoubles.h"
#include "../aspects/SlidesFixture.h"
#include "GroupFileFixture.h"
#include "foundation/RecordingLog.h"
#include "foundation/net/OriginPolicy.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationLoadData.h"
#include "playback/presentation/PresentationLoader.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/commands/InterpreterCoordinator.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"

using namespace playtest;

namespace {

using groupfile::GroupFile;

// Music and video files as the interpreters know them; each read is recorded.
class CMediaCoordinator : public IInterpreterCoordinator {
public:
    // Reads nothing: it notes the address and the component, and reports success with 0.
    int32_t CreateComponentFromURL(const CURL& url, CAsset* component, int32_t /*flags*/) override
    {
        reads.emplace_back(url.GetURL(), component);
        return 0;
    }
    // The kind comes from the ending alone: "song.mp3" is music, "clip.avi" is video, and
    // "piece.zm" gives 0, which is no media file.
    int32_t GetAssetTypeForPath(const CString& path) override
    {
        const std::string text = path.ToUtf8();
        if (text.ends_with(".mp3"))
            return kTypeMusic;
        return text.ends_with(".avi") ? kTypeVideo : 0;
    }
    std::vector<std::pair<CString, CAsset*>> reads;
};

class PresentationAsyncLoadTest : public ::testing::Test {
protected:
    PresentationAsyncLoadTest()
    {
        CEventController& registry = *m_Presentation.GetEventRegistry();
        // The poster must know the ids of the loader's two end events, which come from the
        // presentation's own registry, so it is made after the presentation but before Initialize
        // receives it.
        m_Poster = std::make_unique<CQueueingPoster>(registry.GetEventId(CString(u"_onLoaderComplete")),
                                                     registry.GetEventId(CString(u"_onLoaderError")));
        m_Presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, m_Poster.get());
        auto tree = slidesfixture::SlidesPresentationTree();
        slidesfixture::LoadInto(m_Presentation, *tree);
        // The closing slash makes the scratch directory the base, so a source such as "piece.zm"
        // resolves to a file inside it.
        m_Presentation.SetBaseURL(CString::FromAnsi(("file://" + m_Files.Path().string() + "/").c_str()));
        m_Target = m_Presentation.GetAssetMediator().FindById(slidesfixture::GroupInstance());
        for (int32_t id : {kEventOnLoadError, kEventOnLoadComplete, kEventOnLoadProgress})
            registry.AddListener(slidesfixture::GroupInstance(), id, &m_Recorder);
    }
    // Members are destroyed in reverse order, so the recorder and the poster would go before the
    // presentation that uses them. Shutting down here happens while both still exist.
    ~PresentationAsyncLoadTest() override { m_Presentation.Shutdown(); }
    // Waits until one load has ended, then delivers the queued reports on the test's thread. Until
    // this is called the presentation does not hear that the load is over.
    void FinishLoad()
    {
        for (const CEvent& report : m_Poster->WaitForEnds(1))
            m_Presentation.GetEventRegistry()->DispatchEvent(report);
    }
    // The ids of the recorded events in order of arrival, so one comparison checks both their
    // number and their kind.
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const CEvent& event : m_Recorder.m_Events)
            ids.push_back(event.GetId());
        return ids;
    }

    CScratchDirectory m_Files;
    CPresentation m_Presentation;
    std::unique_ptr<CQueueingPoster> m_Poster;
    CEventRecorder m_Recorder;
    CVAsset* m_Target = nullptr;
};

TEST_F(PresentationAsyncLoadTest, AnUnreachableSourceSendsTheTargetALoadErrorAtOnceAndStartsNothing)
{
    ASSERT_NE(m_Target, nullptr);
    // A FIFO without a writer and a terminal would hold the load for ever.
    ASSERT_EQ(::mkfifo(m_Files.Of("fifo.zm").c_str(), 0600), 0);
    std::filesystem::create_directories(m_Files.Path() / "folder.zm");
    const struct {
        const char16_t* source;
        int32_t code;
        const char16_t* reason;  // what the log line says
    } rows[] = {
        {u"missing.zm", static_cast<int32_t>(0x800438BBu), u"No such file or directory"},
        {u"fifo.zm", static_cast<int32_t>(0x800438BBu), u"Not a regular file"},
        {u"folder.zm", static_cast<int32_t>(0x800438BBu), u"Is a directory"},
        {u"file:///dev/ptmx", static_cast<int32_t>(0x800438BBu), u"Not a regular file"},
        // A scheme without connections.
        {u"mailto:someone", static_cast<int32_t>(0x800438BBu), u""},
    };
    for (const auto& row : rows) {
        CScopedRecordingLog log;
        // Events are cleared and a new log is opened for each row, so the counts of one below
        // belong to this source alone.
        m_Recorder.m_Events.clear();
        m_Presentation.DoAsynchronousLoad(m_Target, CString(row.source), 0, false);
        // There is no FinishLoad before this check: the error has to arrive during the call
        // itself.
        ASSERT_EQ(Ids(), std::vector<int32_t>{kEventOnLoadError}) << CString(row.source).ToUtf8();
        EXPECT_EQ(m_Recorder.m_Events[0].GetTarget(), slidesfixture::GroupInstance());
        EXPECT_EQ(IntParameter(m_Recorder.m_Events[0], u"errorCode"), row.code) << CString(row.source).ToUtf8();
        ASSERT_EQ(log.GetEntries().size(), 1u) << CString(row.source).ToUtf8();
        const std::u16string line = log.GetEntries()[0].text;
        // A search backwards from position 0 can only match at the start, so this checks that the
        // line begins with the method and the source as given, not as resolved.
        EXPECT_EQ(line.rfind(u"CPresentation::DoAsynchronousLoad ( " + std::u16string(row.source) + u" ): ", 0), 0u)
            << CString(line).ToUtf8();
        // An empty reason is found in any line, so the mailto row checks only the beginning of the
        // line.
        EXPECT_NE(line.find(row.reason), std::u16string::npos) << CString(line).ToUtf8();
    }
    EXPECT_EQ(m_Presentation.GetLoader().GetLoadCount(), 0);
}

TEST_F(PresentationAsyncLoadTest, APresentationFromTheNetworkLoadsNoLocalFileIntoAnAsset)
{
    ASSERT_NE(m_Target, nullptr);
    // The file exists and is valid, so the refusals below can only come from the origin policy.
    m_Files.Write("piece.zm", GroupFile(kTypeGroup));
    const std::string file = "file://" + m_Files.Of("piece.zm");
    m_Presentation.SetOriginPolicy(COriginPolicy::ForSource(CString(u"http://shows.example/p.zm")));
    // Both schemes name the same local file, and neither may get round the policy.
    for (const std::string& source : {file, "rfile://" + m_Files.Of("piece.zm")}) {
        m_Recorder.m_Events.clear();
        m_Presentation.DoAsynchronousLoad(m_Target, CString::FromAnsi(source.c_str()), 0, false);
        ASSERT_EQ(Ids(), std::vector<int32_t>{kEventOnLoadError}) << source;
        EXPECT_EQ(IntParameter(m_Recorder.m_Events[0], u"errorCode"), static_cast<int32_t>(kErrorOutsideOrigin));
    }
    EXPECT_EQ(m_Presentation.GetLoader().GetLoadCount(), 0);

    // With a local file as the presentation's source, the same address that was just refused
    // starts a load.
    m_Presentation.SetOriginPolicy(COriginPolicy::ForSource(m_Files.TextOf("p.zm")));
    m_Presentation.DoAsynchronousLoad(m_Target, CString::FromAnsi(file.c_str()), 0, false);
    EXPECT_EQ(m_Presentation.GetLoader().GetLoadCount(), 1);
    // The load has really started, so it is brought to its end before the fixture is taken down.
    FinishLoad();
}

TEST_F(PresentationAsyncLoadTest, ACompletedLoadMakesADynamicChildOfTheTargetAndTellsItAtTheNextFrame)
{
    ASSERT_NE(m_Target, nullptr);
    m_Files.Write("piece.zm", GroupFile(kTypeGroup));
    m_Presentation.DoAsynchronousLoad(m_Target, CString(u"piece.zm"), 0, false);
    ASSERT_EQ(m_Presentation.GetLoader().GetLoadCount(), 1);
    // The first load is found under number 1, and its source still names the file that was asked
    // for.
    EXPECT_NE(m_Presentation.GetLoader().FindLoad(1)->GetSource().ToUtf8().find("piece.zm"), std::string::npos);
    FinishLoad();

    // The load has been dispatched as finished, yet the target may have heard of progress only.
    // The loop also accepts that no progress was reported at all.
    for (int32_t id : Ids())
        EXPECT_EQ(id, kEventOnLoadProgress);  // the completion waits for the frame
    const std::vector<CEvent> pending = m_Presentation.TakePendingNotifications();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].GetId(), kEventOnLoadComplete);
    EXPECT_EQ(pending[0].GetTarget(), slidesfixture::GroupInstance());
    // The completion event carries the id of the new instance, which is the only way for the test
    // to find it: the file's own root id was replaced.
    const CAttribute* alternate = pending[0].FindParameter(CString(u"AlternateSource"));
    ASSERT_NE(alternate, nullptr);
    const CGUID made = alternate->RefGuid();
    EXPECT_NE(made, groupfile::OldRoot());  // a fresh id

    CVAsset* instance = m_Presentation.GetAssetMediator().FindById(made);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetTreeNode()->GetParent(), m_Target);
    EXPECT_TRUE(instance->IsDynamic());
    ASSERT_NE(instance->GetDynamicObjectHelper(false, nullptr), nullptr);
    // The new content is a child of the target but shares its time parent, so it runs on the same
    // clock as the target does.
    EXPECT_EQ(instance->GetTreeNode()->GetTimeParent(), m_Target->GetTreeNode()->GetTimeParent());
}

TEST_F(PresentationAsyncLoadTest, ContentThatMayNotGoBelowTheTargetEndsInALoadError)
{
    ASSERT_NE(m_Target, nullptr);
    // The same file as in the other tests except for its root type: a scene cannot be placed below
    // a group.
    m_Files.Write("scene.zm", GroupFile(kTypeScene));
    m_Presentation.DoAsynchronousLoad(m_Target, CString(u"scene.zm"), 0, false);
    FinishLoad();
    ASSERT_FALSE(m_Recorder.m_Events.empty());
    // The file itself can be read, so the refusal comes at the end of the load. Progress events
    // may precede it, hence only the last event is checked.
    EXPECT_EQ(Ids().back(), kEventOnLoadError);
    EXPECT_EQ(IntParameter(m_Recorder.m_Events.back(), u"errorCode"), static_cast<int32_t>(0x8004578au));
    // A failed load must not also leave a completion for the next frame.
    EXPECT_TRUE(m_Presentation.TakePendingNotifications().empty());
}

// A target with no clock of its own and none above it: the new content runs
// on the root's clock rather than on none.
TEST_F(PresentationAsyncLoadTest, ContentLoadedIntoAnAssetWithoutAClockRunsOnTheRootsClock)
{
    // Created but never placed in the tree, so it has neither a clock nor a time parent to pass
    // on.
    CVAsset* loose = m_Presentation.CreateAsset(kTypeGroup);
    ASSERT_FALSE(loose->HasTimeContext());
    ASSERT_EQ(loose->GetTreeNode()->GetTimeParent(), nullptr);
    // The fixture listens on the group only, so an error for this asset would otherwise go
    // unrecorded.
    m_Presentation.GetEventRegistry()->AddListener(loose->GetId(), kEventOnLoadError, &m_Recorder);
    m_Files.Write("piece.zm", GroupFile(kTypeGroup));
    m_Presentation.DoAsynchronousLoad(loose, CString(u"piece.zm"), 0, false);
    FinishLoad();
    const std::vector<CEvent> pending = m_Presentation.TakePendingNotifications();
    ASSERT_EQ(pending.size(), 1u);
    CVAsset* instance =
        m_Presentation.GetAssetMediator().FindById(pending[0].FindParameter(CString(u"AlternateSource"))->RefGuid());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetTreeNode()->GetParent(), loose);
    CVAsset* root = m_Presentation.GetAssetMediator().FindById(CPresentation::GetRootAssetId());
    // The tree parent and the time parent differ here: the content hangs below the loose asset but
    // takes its time from the root.
    EXPECT_EQ(instance->GetTreeNode()->GetTimeParent(), root);
    EXPECT_EQ(instance->GetTimeParentContext(), root->GetTimeContext());
    // The test disposes of both assets itself, the child before the asset it hangs below.
    instance->Dispose(false);
    loose->Dispose(false);
}

// A music or video file is no content to add below the asset: its
// interpreter points the asset's own component at it, and an asset of
// another kind says why not.
TEST_F(PresentationAsyncLoadTest, AMediaFileGoesToItsInterpreterForAnAssetOfItsKind)
{
    CMediaCoordinator coordinator;
    m_Presentation.SetInterpreterCoordinator(&coordinator);
    // The few bytes are never interpreted, since the coordinator only notes the call; the names
    // decide the kind.
    m_Files.Write("song.mp3", "ID3");
    m_Files.Write("clip.avi", "RIFF");
    for (int32_t kind : {kTypeMusic, kTypeVideo}) {
        CScopedRecordingLog log;
        CVAsset* media = m_Presentation.CreateAsset(kind);
        const char16_t* source = kind == kTypeMusic ? u"song.mp3" : u"clip.avi";
        m_Presentation.DoAsynchronousLoad(media, CString(source), 0, false);
        // The interpreter is called within DoAsynchronousLoad, so there is no load to wait for and
        // FinishLoad is not used.
        ASSERT_EQ(coordinator.reads.size(), 1u);
        EXPECT_EQ(coordinator.reads[0].first.ToUtf8(), "file://" + m_Files.Of(CString(source).ToUtf8()));
        // The component is the asset's existing one: the file fills it, and no child is made.
        EXPECT_EQ(coordinator.reads[0].second, media->GetRealAsset());
        // Although the read is immediate, the completion still waits among the pending
        // notifications, as it does for a loaded group.
        const std::vector<CEvent> pending = m_Presentation.TakePendingNotifications();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].GetId(), kEventOnLoadComplete);
        EXPECT_EQ(pending[0].GetTarget(), media->GetId());
        // The load itself did not fail (the video, given no source here, may fail its own load).
        for (const CLoggedEntry& entry : log.GetEntries())
            EXPECT_EQ(entry.text.find(u"DoAsynchronousLoad"), std::u16string::npos) << CString(entry.text).ToUtf8();
        // Emptied so that the next kind's read is again the first and only entry.
        coordinator.reads.clear();
        media->Dispose(false);
    }

    CScopedRecordingLog log;
    m_Recorder.m_Events.clear();
    // The target is a group, so a video file does not fit its component. It is refused before the
    // coordinator is asked to read anything.
    m_Presentation.DoAsynchronousLoad(m_Target, CString(u"clip.avi"), 0, false);
    EXPECT_TRUE(coordinator.reads.empty());
    ASSERT_EQ(Ids(), std::vector<int32_t>{kEventOnLoadError});
    EXPECT_EQ(IntParameter(m_Recorder.m_Events[0], u"errorCode"), static_cast<int32_t>(0x80042EEAu));
    ASSERT_EQ(log.GetEntries().size(), 1u);
    // The line names both kinds, the file's and the asset's, so that the mismatch can be
    // understood from the log alone.
    EXPECT_EQ(log.GetEntries()[0].text,
              u"CPresentation::DoAsynchronousLoad ( clip.avi ): a media file fills a component of its own kind: "
              u"Video file, and the asset is a Group");
    // Two accepted media files and one refused have left no load behind, because none of them went
    // through the loader.
    EXPECT_EQ(m_Presentation.GetLoader().GetLoadCount(), 0);
    // The coordinator is local to this test while the presentation lives until the fixture is
    // destroyed, so the pointer is taken back first.
    m_Presentation.SetInterpreterCoordinator(nullptr);
}

}  // namespace
