#include "components/media/Music.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../MediaComponentDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "foundation/RecordingLog.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/ThrownCode.h"
#include "media/sound/SoundTestSupport.h"
#include "media/stream/MediaStreamTestSupport.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventTargets.h"

namespace {

// Notes the media events it hears and the thread it heard them on.
class CMediaEventLog : public IEventListener {
public:
    bool OnEvent(const CEvent& event) override
    {
        ids.push_back(event.GetId());
        threads.push_back(std::this_thread::get_id());
        return false;
    }
    std::vector<int32_t> ids;
    std::vector<std::thread::id> threads;
};

class MusicTest : public MediaComponentTest {
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new CScratchDirectory;
        const CSoundBytes tone = MakeTone(ETone::Mp3, 2);
        Write("tone.mp3", tone);
        for (ETone kind : {ETone::Mp3, ETone::Ogg, ETone::Wav})
            Write(SweepName(kind), MakeSweep(kind, kSweepSeconds));
    }
    static void Write(const std::string& name, const CSoundBytes& bytes)
    {
        std::ofstream(s_Folder->Of(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string SweepName(ETone kind)
    {
        return kind == ETone::Mp3 ? "sweep.mp3" : kind == ETone::Ogg ? "sweep.ogg" : "sweep.wav";
    }
    static constexpr int kSweepSeconds = 6;
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    static CString Address(const std::string& name)
    {
        return CString::FromAnsi(("file://" + s_Folder->Of(name)).c_str());
    }

    CMusic* MakeMusic(int32_t assetId = 0)
    {
        CMusic* music =
            assetId ? Own(std::make_unique<CWithAssetId<CMusic>>(assetId)) : Own(std::make_unique<CMusic>());
        music->SetRun(false);
        music->SetSource(Address("tone.mp3"));
        return music;
    }
    // Listens to the music's target and, once per test, to the root target.
    void Listen(CMusic* music, CMediaEventLog& log)
    {
        for (int32_t id : {kEventOnMediaComplete, kEventOnBuffered, kEventOnMediaError, kEventOnConnect})
            ListenOn(m_Host, music, id, &log);
    }
    void ListenToRoot(CMediaEventLog& log)
    {
        for (int32_t id : {kEventOnMediaComplete, kEventOnBuffered, kEventOnMediaError, kEventOnConnect})
            m_Host.registry.AddListener(g_RootEventTarget, id, &log);
    }
    // Waits for the download thread to have posted count events.
    void DeliverAfter(int32_t count)
    {
        int32_t delivered = 0;
        ASSERT_TRUE(Eventually([&] {
            delivered += m_Host.DeliverPosted();
            return delivered >= count;
        }));
        EXPECT_EQ(delivered, count);
    }

    static inline CScratchDirectory* s_Folder = nullptr;
};

TEST_F(MusicTest, PlaysOnlyOnceBufferedAndStopThenPlayMakesANewStreamFromTheBytes)
{
    CMusic* music = MakeMusic(11);
    m_Scene->AddChild(music);
    ASSERT_TRUE(music->IsOpen());
    music->Play();
    Frame();
    EXPECT_EQ(music->GetStreamId(), -1) << "nothing is buffered yet";

    music->StartBuffering();
    ASSERT_TRUE(Eventually([&] { return music->IsComplete(); }));
    Frame();
    const int32_t id = 3 * 65536 + 11;
    ASSERT_EQ(music->GetStreamId(), id);
    Frame();
    EXPECT_GT(m_System->GetPosition(id), 0);

    music->Stop();
    Frame();
    EXPECT_EQ(music->GetStreamId(), -1);
    music->Play();
    Frame();
    EXPECT_EQ(music->GetStreamId(), id) << "made again from the downloaded bytes";
    Frame(4410);
    EXPECT_GT(m_System->GetPosition(id), 0);
}

TEST_F(MusicTest, DetachedWhilePlayingReportsMediaCompleteOnce)
{
    CMusic* music = MakeMusic();
    CMediaEventLog log;
    Listen(music, log);
    m_Scene->AddChild(music);
    music->Play();
    music->StartBuffering();
    ASSERT_TRUE(Eventually([&] { return music->IsComplete(); }));
    Frame();
    ASSERT_NE(music->GetStreamId(), -1);
    m_Host.DeliverPosted();
    log.ids.clear();

    m_Scene->RemoveChild(music);
    EXPECT_EQ(log.ids, std::vector<int32_t>{kEventOnMediaComplete});
    EXPECT_EQ(music->GetStreamId(), -1);
    EXPECT_FALSE(music->IsOpen());
    m_Scene->AddChild(music);
    m_Scene->RemoveChild(music);
    EXPECT_EQ(log.ids.size(), 1u) << "no stream, no report";
}

TEST_F(MusicTest, SharersThatStartedBufferingEachHearEveryEventOnceOnTheControlThread)
{
    CMusic* first = MakeMusic();
    CMusic* second = MakeMusic();
    CMusic* idle = MakeMusic();
    second->ShareBufferFrom(first, CGUID());
    idle->ShareBufferFrom(first, CGUID());
    ASSERT_EQ(second->GetMusicBuffer(), first->GetMusicBuffer());
    CMediaEventLog firstLog, secondLog, idleLog, rootLog;
    Listen(first, firstLog);
    Listen(second, secondLog);
    Listen(idle, idleLog);
    ListenToRoot(rootLog);

    // Connect and buffered, at the music and at the root. A download may
    // report buffered again after a starved read, and a report may still be
    // on its way when the next phase starts, so each phase waits for its
    // music's own reports and checks what they are, not how many.
    const auto heardADownload = [](const CMediaEventLog& log) {
        return std::find(log.ids.begin(), log.ids.end(), kEventOnConnect) != log.ids.end() &&
               std::find(log.ids.begin(), log.ids.end(), kEventOnBuffered) != log.ids.end();
    };
    const auto onlyDownloadReports = [](const CMediaEventLog& log) {
        return std::all_of(log.ids.begin(), log.ids.end(),
                           [](int32_t id) { return id == kEventOnConnect || id == kEventOnBuffered; });
    };
    // Buffering again leaves the music listed once: one connect a download.
    for (int round = 0; round < 2; ++round) {
        first->StartBuffering();
        ASSERT_TRUE(Eventually([&] {
            m_Host.DeliverPosted();
            return heardADownload(firstLog) && first->IsComplete();
        }));
        EXPECT_EQ(std::count(firstLog.ids.begin(), firstLog.ids.end(), kEventOnConnect), 1);
        EXPECT_TRUE(onlyDownloadReports(firstLog));
        firstLog.ids.clear();
        rootLog.ids.clear();
    }

    // A report reaches the music and the root in two posts, so the root's
    // copies are waited for too.
    second->StartBuffering();
    ASSERT_TRUE(Eventually([&] {
        m_Host.DeliverPosted();
        return heardADownload(secondLog) && heardADownload(firstLog) && rootLog.ids.size() >= 4u &&
               second->IsComplete();
    }));
    m_Host.DeliverPosted();
    EXPECT_TRUE(onlyDownloadReports(firstLog));
    EXPECT_TRUE(onlyDownloadReports(secondLog));
    EXPECT_TRUE(idleLog.ids.empty());
    EXPECT_GE(rootLog.ids.size(), 4u);
    EXPECT_TRUE(onlyDownloadReports(rootLog));
    for (const auto& log : {&firstLog, &secondLog, &rootLog})
        for (std::thread::id thread : log->threads)
            EXPECT_EQ(thread, std::this_thread::get_id());
}

// Plays each kind of file through its download, measuring where in the
// sweep each stretch of sound comes from.
class MusicPlaybackTest : public MusicTest, public testing::WithParamInterface<ETone> {
protected:
    // The next 0.1 s of sound, after one frame; where in the music it starts.
    double HeardFrom()
    {
        m_Output->ClearSamples();
        Frame(4410);
        return SweepStartAt(m_Output->GetSamples());
    }
    // Frames until the music ended by itself and closed its stream.
    bool PlaysToItsEnd(CMusic* music)
    {
        for (int i = 0; i < 2 * kSweepSeconds * 10 && music->GetStreamId() != -1; ++i)
            Frame(4410);
        return music->GetStreamId() == -1 && music->GetPlayState() == CMusic::kStopped;
    }
};

TEST_P(MusicPlaybackTest, SeeksLandBothWaysAndEveryWayOfPlayingAgainStartsFromTheHeldBytes)
{
    constexpr double kNear = 0.02;
    CMusic* music = MakeMusic(12);
    music->SetSource(Address(SweepName(GetParam())));
    CMediaEventLog log;
    Listen(music, log);
    m_Scene->AddChild(music);
    music->StartBuffering();
    ASSERT_TRUE(Eventually([&] { return music->IsComplete(); }));
    m_Host.DeliverPosted();
    log.ids.clear();
    music->Play();
    EXPECT_NEAR(HeardFrom(), 0.0, kNear);
    const int32_t id = music->GetStreamId();
    ASSERT_NE(id, -1);

    music->Seek(4.0f);
    EXPECT_NEAR(HeardFrom(), 4.0, kNear) << "forwards";
    music->Seek(1.0f);
    EXPECT_NEAR(HeardFrom(), 1.0, kNear) << "backwards";
    EXPECT_NEAR(m_System->GetPosition(id), 1100, 2);
    EXPECT_NEAR(HeardFrom(), 1.1, kNear) << "and plays on";

    ASSERT_TRUE(PlaysToItsEnd(music));
    EXPECT_EQ(log.ids, std::vector<int32_t>{kEventOnMediaComplete});
    music->Play();
    EXPECT_NEAR(HeardFrom(), 0.0, kNear) << "played again after its end";
    music->Seek(3.0f);
    EXPECT_NEAR(HeardFrom(), 3.0, kNear);

    music->Stop();
    Frame();
    EXPECT_EQ(music->GetStreamId(), -1);
    music->Play();
    EXPECT_NEAR(HeardFrom(), 0.0, kNear) << "stopped, then played";

    ASSERT_TRUE(PlaysToItsEnd(music));
    music->Seek(0.0f);
    music->Play();
    EXPECT_NEAR(HeardFrom(), 0.0, kNear) << "sought to 0 after its end, then played";
    EXPECT_EQ(log.ids, std::vector<int32_t>(2, kEventOnMediaComplete));
}

TEST_P(MusicPlaybackTest, AHandlerOfTheEndPlaysItAgain)
{
    CMusic* music = MakeMusic();
    music->SetSource(Address(SweepName(GetParam())));
    struct CReplay : IEventListener {
        bool OnEvent(const CEvent&) override
        {
            music->Play();
            return false;
        }
        CMusic* music = nullptr;
    } replay;
    replay.music = music;
    ListenOn(m_Host, music, kEventOnMediaComplete, &replay);
    m_Scene->AddChild(music);
    music->StartBuffering();
    ASSERT_TRUE(Eventually([&] { return music->IsComplete(); }));
    music->Play();
    Frame();
    music->Seek(kSweepSeconds - 0.2f);
    for (int i = 0; i < 20 && music->GetStreamId() != -1; ++i)
        Frame(4410);
    ASSERT_EQ(music->GetStreamId(), -1);
    EXPECT_EQ(music->GetPlayState(), CMusic::kPlaying);
    EXPECT_NEAR(HeardFrom(), 0.0, 0.02);
}

TEST_P(MusicPlaybackTest, ALoopingMusicGoesOnFromItsStart)
{
    CMusic* music = MakeMusic();
    music->SetSource(Address(SweepName(GetParam())));
    music->SetLoop(true);
    m_Scene->AddChild(music);
    music->StartBuffering();
    ASSERT_TRUE(Eventually([&] { return music->IsComplete(); }));
    music->Play();
    Frame();
    music->Seek(kSweepSeconds - 0.25f);
    Frame(44100 / 4);
    EXPECT_NEAR(HeardFrom(), 0.0, 0.02);
    EXPECT_NEAR(HeardFrom(), 0.1, 0.02);
}

// A music longer than its window goes on in a cache file and plays again
// from it; without room in the cache it is fetched again to play again.
TEST_F(MusicPlaybackTest, AMusicLongerThanItsWindowIsKeptInTheCacheOrFetchedAgain)
{
    CScratchDirectory home;
    ::setenv("ZM_CONFIG_HOME", home.Of("config").c_str(), 1);
    for (const int64_t cache : {CMediaLoads::kCachedBytes, int64_t{0}}) {
        // The WAV sweep takes about 1 MB.
        m_Host.loads =
            CMediaLoads::Make(CMediaLoads::kHeldBytes, 1, 1, 300000, 1, CMediaLoads::kVideoLoadThreads, cache);
        CMusic* music = MakeMusic();
        music->SetSource(Address(SweepName(ETone::Wav)));
        CMediaEventLog log;
        Listen(music, log);
        m_Scene->AddChild(music);
        music->StartBuffering();
        ASSERT_TRUE(Eventually([&] { return music->IsBuffered(); }));
        music->Play();
        EXPECT_NEAR(HeardFrom(), 0.0, 0.02);
        music->Seek(kSweepSeconds - 1.0f);
        EXPECT_NEAR(HeardFrom(), kSweepSeconds - 1.0, 0.02);
        music->Seek(0.5f);
        if (cache != 0) {
            EXPECT_NEAR(HeardFrom(), 0.5, 0.02) << "sought back into the file";
            EXPECT_TRUE(music->GetMusicBuffer()->GetMediaStream().IsCached());
        }
        music->Seek(kSweepSeconds - 0.5f);
        ASSERT_TRUE(PlaysToItsEnd(music));
        m_Host.DeliverPosted();
        log.ids.clear();

        music->Play();
        ASSERT_TRUE(Eventually([&] {
            Frame(0);
            return music->GetStreamId() != -1;
        }));
        EXPECT_NEAR(HeardFrom(), 0.0, 0.02);
        m_Host.DeliverPosted();
        const bool fetchedAgain = std::find(log.ids.begin(), log.ids.end(), kEventOnConnect) != log.ids.end();
        EXPECT_EQ(fetchedAgain, cache == 0);
        m_Scene->RemoveChild(music);
    }
    // The file had no name and is gone with its stream.
    m_Owned.clear();
    EXPECT_TRUE(std::filesystem::is_empty(home.Of("config/cache/media")));
    ::unsetenv("ZM_CONFIG_HOME");
}

// A download that breaks off plays what came, then tells an error, not an
// end; the break is logged when it comes.
TEST_P(MusicPlaybackTest, ADownloadThatBreaksOffPlaysWhatCameThenReportsAnError)
{
    const CSoundBytes sweep = MakeSweep(GetParam(), kSweepSeconds);
    CFedSource source;
    CMusic* music = MakeMusic();
    DownloadFrom(music->GetMusicBuffer()->GetMediaStream(), source);
    CMediaEventLog log;
    Listen(music, log);
    m_Scene->AddChild(music);
    CScopedRecordingLog lines;
    music->StartBuffering();
    source.Feed(CSoundBytes(sweep.begin(), sweep.begin() + static_cast<std::ptrdiff_t>(sweep.size() / 2)));
    source.Fail();
    // Buffered is posted just after the stream completes: heard before playing.
    ASSERT_TRUE(Eventually([&] {
        m_Host.DeliverPosted();
        return music->IsComplete() && log.ids.size() >= 2;
    }));
    EXPECT_TRUE(music->GetMusicBuffer()->GetMediaStream().WasCut());
    const auto broke = [&] {
        return std::count_if(lines.GetEntries().begin(), lines.GetEntries().end(), [](const CLoggedEntry& entry) {
            return entry.text.find(u"the download broke off") != std::u16string::npos;
        });
    };
    EXPECT_EQ(broke(), 1);
    music->Play();
    EXPECT_NEAR(HeardFrom(), 0.0, 0.02);
    // Half the bytes: seconds of the sweep (Ogg's rate varies along it), not all.
    int steps = 1;
    for (; steps < 10 * kSweepSeconds && music->GetStreamId() != -1; ++steps)
        Frame(4410);
    EXPECT_GT(steps, 10);
    EXPECT_LT(steps, 10 * kSweepSeconds);
    ASSERT_EQ(music->GetStreamId(), -1);
    m_Host.DeliverPosted();
    EXPECT_EQ(log.ids, (std::vector<int32_t>{kEventOnConnect, kEventOnBuffered, kEventOnMediaError}));
    EXPECT_EQ(broke(), 1);
    // The source goes before the music.
    music->GetMusicBuffer()->GetMediaStream().Close();
}

INSTANTIATE_TEST_SUITE_P(Kinds, MusicPlaybackTest, testing::Values(ETone::Mp3, ETone::Ogg, ETone::Wav),
                         [](const testing::TestParamInfo<ETone>& info) {
                             return std::string(info.param == ETone::Mp3   ? "Mp3"
                                                : info.param == ETone::Ogg ? "Ogg"
                                                                           : "Wav");
                         });

// The music on an output with a device's thread: each stream decodes on a
// thread of its own, which a starving download holds in a read.
class MusicOnADeviceTest : public MusicTest {
protected:
    void SetUp() override
    {
        MusicTest::SetUp();
        m_System.reset();
        SetSoundOutput(std::make_shared<CDeviceLikeOutput>());
        m_System = std::make_unique<CSoundSystem>();
        CreatePlayerInstanceRecord(CPlayerHost::kPlayerNumber)->soundSystem.store(m_System.get());
    }
};

// Stopping a music whose download starves closes its stream at once: the
// decoding thread waits for bytes that may never come, and the close, which
// waits for that read, lets it go. The download goes on, and the music plays
// again from the bytes held.
TEST_F(MusicOnADeviceTest, ClosingAStreamWhoseDownloadStarvesReturnsAtOnce)
{
    const CSoundBytes sweep = MakeSweep(ETone::Mp3, kSweepSeconds);
    CFedSource source;
    CMusic* music = MakeMusic(11);
    CMediaStream& stream = music->GetMusicBuffer()->GetMediaStream();
    DownloadFrom(stream, source);
    m_Scene->AddChild(music);
    music->StartBuffering();
    // Less than the stream's second decoded ahead; taken as buffered, as a
    // fast enough download would be.
    source.Feed(CSoundBytes(sweep.begin(), sweep.begin() + 20000));
    ASSERT_TRUE(Eventually([&] { return stream.GetDownloaded() == 20000; }));
    stream.OnBuffered();

    // Plays until the decoding thread waits for bytes, then closes as told
    // on another thread: whether that returned.
    const auto closesAtOnce = [&](const std::function<void()>& close) {
        music->Play();
        m_Scene->Traverse(&m_Messenger);
        EXPECT_NE(music->GetStreamId(), -1);
        // The decoding thread read up to the last 10,000 bytes and waits.
        EXPECT_TRUE(Eventually([&] { return !stream.IsBuffered(); }));
        std::atomic<bool> closed{false};
        std::thread closing([&] {
            close();
            m_Scene->Traverse(&m_Messenger);
            closed = true;
        });
        const bool returned = Eventually([&] { return closed.load(); });
        if (!returned)
            source.End();  // lets the read go, so that the test ends
        closing.join();
        EXPECT_EQ(music->GetStreamId(), -1);
        return returned;
    };
    EXPECT_TRUE(closesAtOnce([&] { music->Stop(); }));
    EXPECT_TRUE(stream.IsDownloading());
    EXPECT_EQ(stream.GetDownloaded(), 20000);
    // Played again from the bytes held, and stopped again.
    stream.OnBuffered();
    EXPECT_TRUE(closesAtOnce([&] { music->Stop(); })) << "played again";
    source.End();
    stream.Close();
}

// A FIFO without a writer and a terminal would wait for ever; they fail at
// once like a missing file.
class MusicFailureTest : public MusicTest, public testing::WithParamInterface<const char*> {};

TEST_P(MusicFailureTest, FailuresReportMediaErrorAndMeasuringStopsAtThem)
{
    const std::string fifo = s_Folder->Of("fifo.mp3");
    if (!std::filesystem::exists(fifo)) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    const std::string name = GetParam();
    const CString source = name[0] == '/' ? CString::FromAnsi(("file://" + name).c_str()) : Address(name);
    CMusic* music = MakeMusic();
    CMediaEventLog log;
    Listen(music, log);
    music->SetSource(source);
    music->StartBuffering();
    DeliverAfter(2);
    EXPECT_EQ(log.ids, std::vector<int32_t>{kEventOnMediaError});
    EXPECT_TRUE(music->HasError());

    music->SetDuration(5.0f);
    music->LoadAndMeasure(source);
    EXPECT_EQ(music->GetDuration(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Sources, MusicFailureTest, testing::Values("missing.mp3", "fifo.mp3", "/dev/ptmx"));

// Bytes that give no sound: a frame header then zeros, a lone frame that
// gives no sound then zeros or noise, text; and a file that is not there. The load ends in one error, never
// onBuffered or an end, and each play after it is told an error of its own
// at the next frame, a play from the error's handler too.
TEST_F(MusicTest, AMusicThatCannotPlayTellsItsLoadAndEveryPlayAnError)
{
    Write("zeros.mp3", MpegHeaderThen(CSoundBytes(40000, 0)));
    Write("info-zeros.mp3", SoundlessFrameThen(CSoundBytes(200000, 0), false));
    Write("info-noise.mp3", SoundlessFrameThen(NoiseBytes(300000), false));
    const std::string text = "These are notes, not music.\n";
    Write("notes.mp3", CSoundBytes(text.begin(), text.end()));
    for (const char* name : {"zeros.mp3", "info-zeros.mp3", "info-noise.mp3", "notes.mp3", "missing.mp3"}) {
        CMusic* music = MakeMusic();
        music->SetSource(Address(name));
        CMediaEventLog log;
        Listen(music, log);
        m_Scene->AddChild(music);
        music->Play();
        music->StartBuffering();
        const auto told = [&] { return std::count(log.ids.begin(), log.ids.end(), kEventOnMediaError); };
        ASSERT_TRUE(Eventually([&] {
            m_Host.DeliverPosted();
            return told() > 0;
        })) << name;
        for (int i = 0; i < 5; ++i) {
            Frame(4410);
            m_Host.DeliverPosted();
            EXPECT_EQ(music->GetStreamId(), -1);
        }
        const bool found = std::string(name) != "missing.mp3";
        const std::vector<int32_t> loadTold = found ? std::vector<int32_t>{kEventOnConnect, kEventOnMediaError}
                                                    : std::vector<int32_t>{kEventOnMediaError};
        EXPECT_EQ(log.ids, loadTold) << name;

        for (int i = 0; i < 3; ++i)
            music->Play();
        EXPECT_EQ(told(), 1) << "told at the next frame";
        Frame(4410);
        EXPECT_EQ(told(), 4) << name;
        struct CReplay : IEventListener {
            bool OnEvent(const CEvent&) override
            {
                music->Play();
                return false;
            }
            CMusic* music = nullptr;
        } replay;
        replay.music = music;
        ListenOn(m_Host, music, kEventOnMediaError, &replay);
        music->Play();
        for (int i = 0; i < 3; ++i)
            Frame(4410);
        EXPECT_EQ(told(), 7) << name;
        EXPECT_EQ(std::count(log.ids.begin(), log.ids.end(), kEventOnBuffered), 0) << name;
        EXPECT_EQ(std::count(log.ids.begin(), log.ids.end(), kEventOnMediaComplete), 0) << name;
        m_Host.registry.RemoveListener(music->GetEventTargetId(), kEventOnMediaError, &replay);
        m_Scene->RemoveChild(music);
    }
}

TEST_F(MusicTest, LocalFilesAreOutOfANetworkPresentationsReach)
{
    m_Host.policy = COriginPolicy::ForSource(CString(u"http://shows.example/p.zm"));
    CMusic* music = MakeMusic();
    CMediaEventLog log;
    Listen(music, log);
    music->StartBuffering();  // told at once, on this thread
    EXPECT_EQ(log.ids, std::vector<int32_t>{kEventOnMediaError});
    EXPECT_FALSE(music->IsComplete());
    music->LoadAndMeasure(Address("tone.mp3"));
    EXPECT_EQ(music->GetDuration(), 0.0f);

    m_Host.policy = COriginPolicy::ForSource(Address("show.zm"));
    music->LoadAndMeasure(Address("tone.mp3"));
    EXPECT_NEAR(music->GetDuration(), 2.0f, 0.1f);
}

TEST_F(MusicTest, LoadAndMeasureReadsTheWholeDownloadAndLetsItGo)
{
    CMusic* music = MakeMusic();
    music->LoadAndMeasure(Address("tone.mp3"));
    EXPECT_NEAR(music->GetDuration(), 2.0f, 0.1f);
    EXPECT_FALSE(music->IsComplete()) << "the bytes are dropped again";

    m_Host.playerNumber = 101;
    EXPECT_EQ(ThrownCode([&] { music->LoadAndMeasure(Address("tone.mp3")); }), kErrorComponent);
    EXPECT_EQ(ThrownCode([&] { m_Scene->AddChild(music); }), kErrorComponent);
}

TEST_F(MusicTest, ClientModeKeepsItClosedAndFreezeHoldsThePlayState)
{
    SetClientModeFlag(kClientModeFlagBit);
    CMusic* music = MakeMusic();
    music->SetRun(true);
    m_Scene->AddChild(music);
    EXPECT_FALSE(music->IsOpen());
    EXPECT_EQ(music->GetPlayState(), CMusic::kStopped);
    music->Play();
    music->Freeze();
    EXPECT_EQ(music->GetPlayState(), CMusic::kPaused);
    music->Thaw();
    EXPECT_EQ(music->GetPlayState(), CMusic::kPlaying);
    EXPECT_EQ(ThrownCode([&] { music->Assign(nullptr); }), kErrorComponent);
}

}  // namespace
