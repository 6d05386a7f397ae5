// Every failed media load logs one line that names the source and says why:
// videos through FFmpeg, music downloads, remote images and XML documents,
// against real files of each bad kind and a loopback server's 404.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "dom/xml/DOMFileReader.h"
#include "foundation/RecordingLog.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/net/HttpTransport.h"
#include "foundation/net/OriginPolicy.h"
#include "foundation/threads/Cancellation.h"
#include "foundation/threads/TimeSource.h"
#include "media/buffers/ImageBuffer.h"
#include "media/buffers/MusicBuffer.h"
#include "media/sound/SoundLibrary.h"
#include "media/sound/SoundTestSupport.h"
#include "media/stream/MediaStream.h"
#include "media/video/VideoDirectShow.h"
#include "media/video/VideoTestSupport.h"
#include "platform/CurlHttpTransport.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/VideoTestMedia.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"

namespace {

// Holds bare pointers and owns nothing, so the strings must outlive it; the entries in these tests
// are built from literals.
struct CBadSource {
    const char* name;    // the file beside the others, or a path on the server
    const char* reason;  // what its line says
};

// The kinds of file every loader meets; the server answers 404 for "/gone".
const CBadSource kBadFiles[] = {
    {"missing.bin", "No such file or directory"},
    {"folder.bin", "Is a directory"},
    {"pipe.bin", "Not a regular file"},
};

// Widens the narrow test strings so they can be searched for in the log's UTF-16 text.
std::u16string Text(const std::string& text)
{
    return CString::FromAnsi(text.c_str()).ToU16String();
}

// The lines that name the source, but for the transfer's own line.
std::vector<std::u16string> LinesNaming(const CScopedRecordingLog& log, const std::string& source)
{
    std::vector<std::u16string> lines;
    for (const CLoggedEntry& entry : log.GetEntries()) {
        // rfind with position 0 matches only at the start, so a loader's line that merely contains
        // "TRANSM: " further on still counts.
        if (entry.text.find(Text(source)) != std::u16string::npos && entry.text.rfind(u"TRANSM: ", 0) != 0)
            lines.push_back(entry.text);
    }
    return lines;
}

// The line must begin with who and may hold the reason anywhere. The count is asserted because the
// checks after it read lines[0]; a failed assertion leaves this helper only, and the calling test
// goes on.
void ExpectOneLine(const CScopedRecordingLog& log, const std::string& source, const char16_t* who, const char* reason)
{
    const std::vector<std::u16string> lines = LinesNaming(log, source);
    ASSERT_EQ(lines.size(), 1u) << source;
    EXPECT_EQ(lines[0].rfind(who, 0), 0u) << CString(lines[0]).ToUtf8();
    EXPECT_NE(lines[0].find(Text(reason)), std::u16string::npos) << CString(lines[0]).ToUtf8();
}

class MediaFailureLog : public testing::Test {
protected:
    MediaFailureLog()
    {
        ResetClientModeFlag();
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        SetHttpTransport(CreateCurlHttpTransport());
        // Together with the pipe made next, this gives two of the bad kinds real entries on disk;
        // missing.bin is simply never created. Opening a pipe that has no writer normally blocks,
        // so a loader that did not look at the file type first could hang here instead of failing.
        std::filesystem::create_directory(folder.Of("folder.bin"));
        ::mkfifo(folder.Of("pipe.bin").c_str(), 0600);
    }
    // The destructor's body runs before the members are destroyed, so the transport is uninstalled
    // while the server still exists.
    ~MediaFailureLog() override { SetHttpTransport(nullptr); }

    std::string FileURL(const std::string& name) const { return "file://" + folder.Of(name); }

    CScratchDirectory folder;
    CLoopbackHttpServer server;
};

TEST_F(MediaFailureLog, AVideoThatDoesNotLoadSaysWhy)
{
    CVideoTestMedia& media = CVideoTestMedia::Get();
    folder.Write("empty.mp4", "");
    folder.Write("notes.mp4", "These are notes, not a video.\n");
    // Two different codecs, each in a Matroska-family container, must both be refused with the
    // same words, so the verdict names the container and not the codec.
    const std::string webm = media.Make("clip.webm", CVideoTestMedia::kRedOverBlue, "-c:v libvpx -b:v 100k -f webm");
    const std::string mkv = media.Make("clip.mkv", CVideoTestMedia::kRedOverBlue, "-c:v mpeg4 -f matroska");
    // Served with status 200, so the transfer itself succeeds and the only thing left to report is
    // the format.
    server.Answer("/clip.webm", 200, media.Read(webm));
    std::vector<std::pair<std::string, std::string>> cases;
    // The local videos are given as plain paths, whereas the images and documents in the next test
    // use file URLs.
    for (const CBadSource& bad : kBadFiles)
        cases.emplace_back(folder.Of(bad.name), bad.reason);
    cases.insert(cases.end(), {
                                  {folder.Of("empty.mp4"), "an empty file"},
                                  {folder.Of("notes.mp4"), "a format it does not read: text"},
                                  {webm, "a format it does not read: Matroska / WebM"},
                                  {mkv, "a format it does not read: Matroska / WebM"},
                                  {server.URL("/gone.mp4"), "HTTP status 404"},
                                  // Over http the head is read again for the verdict.
                                  {server.URL("/clip.webm"), "a format it does not read: Matroska / WebM"},
                              });
    // The time source and the library are declared before the backend because the options hold
    // pointers to them; locals are destroyed in reverse order, so the backend goes first.
    CManualTimeSource time;
    CSoundLibrary library;
    CFfmpegVideoOptions options;
    options.timeSource = &time;
    options.soundLibrary = &library;
    // An empty device list keeps the result independent of the capture devices of the machine.
    options.listCaptureDevices = [] { return std::vector<std::string>(); };
    std::shared_ptr<IVideoGraphFactory> backend = CreateFfmpegVideoBackend(options);
    for (const auto& [source, reason] : cases) {
        // A fresh log for each case, so the demand for exactly one line counts this load alone.
        CScopedRecordingLog log;
        CRecordingVideoListener listener;
        CRecordingFrameSink sink;
        CVideoDirectShow player(&listener, &sink, backend.get());
        player.CreateGraph();
        EXPECT_FALSE(player.Load(CString::FromAnsi(source.c_str()))) << source;
        ExpectOneLine(log, source, u"CVideoDirectShow::Load ( ", reason.c_str());
    }
}

TEST_F(MediaFailureLog, MusicImagesAndDocumentsThatDoNotLoadSayWhy)
{
    folder.Write("notes.png", "These are notes, not a picture.\n");
    folder.Write("empty.png", "");
    // Copied so that the two network sources can be added while kBadFiles stays as it is for the
    // policy checks at the end.
    std::vector<CBadSource> sources(std::begin(kBadFiles), std::end(kBadFiles));
    sources.push_back({"/gone", "HTTP status 404"});
    // Nothing listens on port 1: the transfer's own words ("Failed to connect ...").
    sources.push_back({"http://127.0.0.1:1/song", "the address could not be opened: Failed to connect"});
    for (const CBadSource& bad : sources) {
        const std::string name = bad.name;
        // Names beginning with "http:" are used as they are, "/gone" becomes an address on the
        // loopback server, and names such as "missing.bin" become file URLs in the scratch folder.
        const std::string address = name.starts_with("http:") ? name
                                    : name[0] == '/'          ? server.URL(name)
                                                              : FileURL(name);
        {
            CScopedRecordingLog log;
            CMediaStream stream(GetSystemTimeSource());
            stream.Open(CString::FromAnsi(address.c_str()));
            // The outcome comes after Open, so the test waits for the error and closes the stream
            // before it reads the log.
            ASSERT_TRUE(WaitUntil([&] { return stream.HasError(); })) << address;
            stream.Close();
            ExpectOneLine(log, address, u"CMediaStream::Open ( ", bad.reason);
        }
        {
            CScopedRecordingLog log;
            CImageBuffer image;
            image.LoadRemoteSource(CString::FromAnsi(address.c_str()));
            // The image's download must be over before the log is read, or its line might not be
            // there yet.
            image.WaitForRemoteLoad();
            ExpectOneLine(log, address, u"CImageBufferLoader::Download ( ", bad.reason);
        }
    }
    for (const CBadSource& bad :
         std::vector<CBadSource>{{"notes.png", "a format it does not read: text"}, {"empty.png", "an empty file"}}) {
        // These two files exist and can be read, so the failure comes from their content and not
        // from opening them.
        CScopedRecordingLog log;
        CImageBuffer image;
        image.LoadRemoteSource(CString::FromAnsi(FileURL(bad.name).c_str()));
        image.WaitForRemoteLoad();
        ExpectOneLine(log, FileURL(bad.name), u"CImageBufferLoader::Download ( ", bad.reason);
    }

    // A document: missing beside the presentation, or gone from the server.
    std::shared_ptr<COriginPolicy> policy = COriginPolicy::ForSource(CString::FromAnsi(folder.Of("p.zm").c_str()));
    for (const std::string& address : {FileURL("missing.xml"), server.URL("/gone.xml")}) {
        CScopedRecordingLog log;
        std::optional<CAllowedAddress> allowed = policy->AllowDocumentRead(CURL(CString::FromAnsi(address.c_str())));
        // Both addresses must pass the policy first, which makes the failure logged below the
        // reader's own.
        ASSERT_TRUE(allowed) << address;
        CDOMFileReader reader(std::move(*allowed));
        reader.Load();
        ExpectOneLine(log, address, u"CDOMFileReader::Load ( ",
                      address.rfind("file:", 0) == 0 ? "No such file or directory" : "HTTP status 404");
    }
    // What is not a file of the folder is refused by the policy, which says why.
    for (const CBadSource& bad : {kBadFiles[1], kBadFiles[2]}) {
        const char* refusal = nullptr;
        EXPECT_FALSE(policy->AllowDocumentRead(CURL(CString::FromAnsi(FileURL(bad.name).c_str())), &refusal));
        // Compared as a whole string, unlike the log lines, where the reason is only a part of the
        // text.
        EXPECT_STREQ(refusal, bad.reason) << bad.name;
    }
}

// A music download whose connection drops keeps what came: it completes
// with those bytes, marked cut, and its one line says it broke off and why.
TEST_F(MediaFailureLog, AMusicDownloadThatBreaksOffKeepsWhatCameAndSaysSo)
{
    // A quarter of the 200000 bytes the head announces. The server then ends its side of the
    // connection when the handler returns, so the client meets an early end.
    const std::string body(50000, 'x');
    server.Route("/cut.mp3", [&](const CReceivedRequest&, CReplyChannel& reply) {
        if (reply.SendHead(200, {"Content-Length: 200000"}))
            reply.Send(body);
    });
    const std::string address = server.URL("/cut.mp3");
    CScopedRecordingLog log;
    CMediaStream stream(GetSystemTimeSource());
    stream.Open(CString::FromAnsi(address.c_str()));
    // Waits for either ending, so a load that wrongly fails is caught by the checks below and not
    // by a timeout.
    ASSERT_TRUE(WaitUntil([&] { return stream.IsComplete() || stream.HasError(); }));
    EXPECT_TRUE(stream.WasCut());
    EXPECT_FALSE(stream.HasError());
    EXPECT_EQ(stream.GetLength(), 50000);
    stream.Close();
    ExpectOneLine(log, address, u"CMediaStream::Open ( ", "the download broke off after 50000 bytes");
}

// The same when the break comes before the download's open has returned:
// an Ogg music whose server sends its head, its first 12,000 bytes and the
// close in one piece plays what came. Sent in one piece only while the
// kernel held it: tried until it was.
TEST_F(MediaFailureLog, AMusicCutInsideItsOpenKeepsWhatCame)
{
    const CSoundBytes sweep = MakeSweep(ETone::Ogg, 6);
    constexpr int32_t kCame = 12000;
    // Guarantees that 12000 bytes can be copied from the sweep and that its announced length is
    // larger than what is sent, so the answer really is cut.
    ASSERT_GT(sweep.size(), size_t{kCame});
    const std::string first(sweep.begin(), sweep.begin() + kCame);
    std::atomic<int> answered{0};
    std::atomic<bool> inOnePiece{false};
    server.Route("/cut.ogg", [&](const CReceivedRequest&, CReplyChannel& reply) {
        // The head is built as text and joined to the bytes, because SendWithTheEnd holds back
        // only what it is given in one call.
        const std::string head = CReplyChannel::Head(200, {"Content-Length: " + std::to_string(sweep.size())});
        if (reply.SendWithTheEnd(head + first))
            inOnePiece = true;
        // Raised after inOnePiece is settled, so a test that has seen this count reads the final
        // flag of that attempt.
        ++answered;
    });
    struct CHeard : IMusicListener {
        void FireEvent(int32_t eventId) override
        {
            std::lock_guard<std::mutex> lock(guard);
            ids.push_back(eventId);
        }
        std::mutex guard;
        std::vector<int32_t> ids;
    };
    const std::string address = server.URL("/cut.ogg");
    // Only an answer held in one piece ends the loop early. An attempt where the bytes went ahead
    // of the close must still pass each check in the body, since the outcome should be the same
    // either way.
    for (int attempt = 1; attempt <= 5 && !inOnePiece; ++attempt) {
        CScopedRecordingLog log;
        CHeard heard;
        {
            // The inner block destroys the music buffer before the list of events is read, so that
            // list is complete by then.
            CMusicBuffer music;
            music.AddListener(&heard);
            CMediaStream& stream = music.GetMediaStream();
            stream.Open(CString::FromAnsi(address.c_str()));
            ASSERT_TRUE(WaitUntil([&] { return stream.IsComplete() || stream.HasError(); }));
            EXPECT_TRUE(stream.WasCut());
            EXPECT_FALSE(stream.HasError());
            EXPECT_TRUE(stream.WasBuffered()) << "what came decodes";
            EXPECT_EQ(stream.GetLength(), kCame);
            stream.Close();
        }
        EXPECT_EQ(heard.ids, (std::vector<int32_t>{kEventOnConnect, kEventOnBuffered}));
        ExpectOneLine(log, address, u"CMediaStream::Open ( ", "the download broke off after 12000 bytes");
        // The client can be finished before the handler has counted its answer. Waiting here gives
        // the loop condition the flag of this attempt and not a stale one.
        ASSERT_TRUE(WaitUntil([&] { return answered == attempt; }));
    }
    EXPECT_TRUE(inOnePiece) << "the kernel never held the answer for its close";
}

// A load whose run ends (a restart, a close) is cancelled, not failed: a
// music download, a remote image and an XML document cancelled while they
// open and while they read log nothing and tell no one, and the image is
// not taken as loaded.
TEST_F(MediaFailureLog, ALoadWhoseRunEndsIsCancelledNotFailed)
{
    // Concurrent, because the handlers stay at the gate until the end of the test: with one
    // connection at a time, the first of the six cases would block the other five.
    CLoopbackHttpServer held(true);
    std::atomic<int> answered{0};
    // One listener serves all three kinds of load. Results go into ids under the lock, while
    // progress is kept apart, so ordinary progress reports do not count as telling someone the
    // outcome.
    struct CHeard : IMusicListener, IImageSink, IDOMFileLoaderListener {
        void FireEvent(int32_t eventId) override { Note(eventId); }
        void OnRemoteLoadResult(int32_t eventId) override { Note(eventId); }
        void OnLoadProgress(int32_t bytesRead) override { progress = bytesRead; }
        void OnLoadComplete() override { Note(kEventOnLoadComplete); }
        void OnLoadError(int32_t) override { Note(kEventOnLoadError); }
        void Note(int32_t id)
        {
            std::lock_guard<std::mutex> lock(guard);
            ids.push_back(id);
        }
        std::vector<int32_t> Ids()
        {
            std::lock_guard<std::mutex> lock(guard);
            return ids;
        }
        // Atomic because the document's loading thread writes it while the test thread polls it.
        std::atomic<int32_t> progress{0};
        std::mutex guard;
        std::vector<int32_t> ids;
    };
    enum EKind { kMusic, kImage, kDocument };
    for (const EKind kind : {kMusic, kImage, kDocument}) {
        for (const bool reading : {false, true}) {
            // Held before its head, or after its head and a first few bytes.
            const std::string path = "/" + std::to_string(kind) + (reading ? "-read.png" : "-open.png");
            // reading is captured by value because the handler runs on a server thread and must
            // keep its own case's setting; the server and the counter outlive the loop and are
            // taken by reference.
            held.Route(path, [&held, &answered, reading](const CReceivedRequest&, CReplyChannel& reply) {
                if (reading && reply.SendHead(200, {"Content-Length: 100000"}))
                    reply.Send("\x89PNG\r\n\x1a\n");
                // Counted after the bytes are sent and before the wait at the gate, so a higher
                // count means that the server has gone as far as it will for now.
                ++answered;
                held.WaitForGate(std::chrono::seconds(60));
            });
            const std::string address = held.URL(path);
            SCOPED_TRACE(address);
            // The counter runs on through the cases: in the third one this is 2, and the wait
            // below needs it to reach 3.
            const int before = answered;
            const std::shared_ptr<CCancellation> run = CCancellation::MakeChild(nullptr);
            std::shared_ptr<CMediaLoads> loads;
            {
                // Make takes no argument, so the run reaches it through this scope, which has to
                // surround the call.
                const CCancellationScope scope(run);
                loads = CMediaLoads::Make();
            }
            CScopedRecordingLog log;
            CHeard heard;
            const CString source = CString::FromAnsi(address.c_str());
            // Once the server answered as far as it does; a read is under way
            // once a byte came, where that can be seen.
            const auto cancelWhen = [&](const std::function<bool()>& underWay) {
                ASSERT_TRUE(WaitUntil([&] { return answered > before && (!reading || underWay()); }));
                run->Cancel();
            };
            // Stays empty in five of the six cases, which is how the test states that a cancelled
            // load tells no one.
            std::vector<int32_t> expected;
            if (kind == kMusic) {
                CMusicBuffer music;
                music.AddListener(&heard);
                CMediaStream& stream = music.GetMediaStream();
                stream.SetMediaLoads(loads);
                stream.Open(source);
                cancelWhen([&] { return stream.GetDownloaded() > 0; });
                // Cancelling is not the same as having stopped. The state is checked only after
                // the download has ended, and being cancelled must then exclude both error and
                // completion.
                ASSERT_TRUE(WaitUntil([&] { return !stream.IsDownloading(); }));
                EXPECT_TRUE(stream.WasCancelled());
                EXPECT_FALSE(stream.HasError());
                EXPECT_FALSE(stream.IsComplete());
                music.RemoveListener(&heard);
                // Once the head has arrived the stream has connected, so that one event is due
                // before the cancel; no later event may follow it.
                if (reading)
                    expected = {kEventOnConnect};
            } else if (kind == kImage) {
                CImageBuffer image;
                image.AddSink(&heard);
                image.LoadRemoteSource(source, loads);
                // The image offers no byte count to poll here, so this case cancels as soon as the
                // server has answered.
                cancelWhen([] { return true; });
                image.WaitForRemoteLoad();
                EXPECT_FALSE(image.IsRemoteLoaded());
                EXPECT_TRUE(image.GetRemoteSource().IsEmpty()) << "asked for again, it loads";
                image.RemoveSink(&heard);
            } else {
                CAllowedAddress allowed;
                allowed.url = source;
                CDOMFileReader reader(std::move(allowed));
                reader.AddListener(&heard);
                // Load runs until the document is finished, so it needs its own thread for the
                // test to cancel it meanwhile. The scope is entered on that thread, around the
                // call it is meant for.
                std::thread loading([&] {
                    const CCancellationScope scope(run);
                    reader.Load();
                });
                cancelWhen([&] { return heard.progress > 0; });
                // Joined before the reader goes out of scope and before the events are compared,
                // so no late event can be missed.
                loading.join();
            }
            EXPECT_EQ(heard.Ids(), expected);
            // Stricter than LinesNaming: no line at all may name the address, not even the
            // transfer's own.
            for (const CLoggedEntry& entry : log.GetEntries())
                EXPECT_EQ(entry.text.find(Text(address)), std::u16string::npos) << CString(entry.text).ToUtf8();
        }
    }
    // Lets the handlers still waiting at the gate finish now instead of sitting out their
    // 60-second limit.
    held.OpenGate();
}

}  // namespace
