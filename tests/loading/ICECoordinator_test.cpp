/*
 * Checks how a coordinator finds an interpreter by file extension or MIME type, runs a read or
 * write with it and turns failures into its own error codes. A test registers a registry, calls
 * the coordinator, and the coordinator's cache asks that registry for an interpreter, which goes
 * back to the cache afterwards. Scripted doubles take the place of real interpreters and
 * registries where a test needs a chosen outcome or has to count what was made and destroyed. The
 * remaining tests use the built-in rows with scratch files, in-memory streams and real components.
 */
#include "loading/ICECoordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "components/ComponentDoubles.h"
#include "components/asset/ComponentFactory.h"
#include "components/media/Music.h"
#include "components/media/Video.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/ThrownCode.h"
#include "foundation/errors/IOException.h"
#include "foundation/errors/Log.h"
#include "foundation/net/URL.h"
#include "foundation/values/ComponentTypes.h"
#include "interpreters/BehaviorStreamFixture.h"
#include "loading/InterpreterRegistry.h"
#include "loading/interpreters/BehaviorStreamErrors.h"
#include "loading/interpreters/ZVBInterpreter.h"
#include "platform/VideoTestMedia.h"
#include "zmfile/behavior/XmlException.h"

namespace {

// One row of a CListedRegistry. The MIME type is the key for making an interpreter, and the type
// code becomes the asset type that interpreter reports.
struct Entry {
    std::u16string mimeType;
    std::u16string extension;
    int32_t typeCode;
};

// Reading and writing treat these differently: CannotRead only changes the answer of CanRead, and
// in Write both ThrowXml and CannotRead end in a std::runtime_error.
enum class EOutcome { Succeed, Fail, ThrowXml, ThrowIO, CannotRead };

// An interpreter whose reading ends as told, counting its reads.
class CScriptedInterpreter : public IInterpreter {
public:
    CScriptedInterpreter(EOutcome outcome, int32_t type) : m_Outcome(outcome), m_Type(type) {}
    int32_t SetOption(int32_t, void*) override { return 0; }
    int32_t ReleaseResources() override { return 0; }
    // The comma stores the flag first and then returns 0, so "cannot read" is an answer given
    // through the flag and not a failed call.
    int32_t CanRead(uint8_t* flag) override { return *flag = m_Outcome == EOutcome::CannotRead ? 0 : 1, 0; }
    int32_t CanWrite(uint8_t* flag) override { return *flag = 1, 0; }
    int32_t Interpret(CDataInputStream*, const char16_t*, const char16_t* localPath, CPropertyAccessorBase*,
                      void* extra) override
    {
        // Recording comes before the switch, so a read that fails or throws has been recorded too.
        ++m_Reads;
        m_LocalPath = localPath;
        m_Extra = extra;
        switch (m_Outcome) {
            case EOutcome::Fail:
                // The unsigned literal is too large for int32_t; the cast makes it a negative
                // result code.
                return static_cast<int32_t>(0x80041234u);
            case EOutcome::ThrowXml:
                throw CXMLException("not well formed", 3);
            case EOutcome::ThrowIO:
                throw CIOException();
            default:
                // A distinctive result that is neither 0 nor negative, so a test can recognise it
                // when the coordinator passes it on to its caller.
                return 7;
        }
    }
    int32_t Write(CDataOutputStream* target, const char16_t*, CPropertyAccessorBase*, void*) override
    {
        switch (m_Outcome) {
            case EOutcome::Succeed:
                // Four bytes without the terminating zero, so a file written this way reads back
                // as exactly "data".
                target->WriteExact("data", 4);
                return 0;
            case EOutcome::Fail:
                return static_cast<int32_t>(0x80041234u);
            case EOutcome::ThrowIO:
                throw CIOException();
            default:
                // Stands for an exception from outside the system's own classes; the coordinator
                // is expected to turn it into its write failure.
                throw std::runtime_error("disk gone");
        }
    }
    int32_t GetAssetType(int32_t* type) override { return *type = m_Type, 0; }
    int32_t GetExtensionCount(int32_t* count) override { return *count = 0, 0; }
    int32_t GetExtension(int32_t, char16_t*, int32_t) override { return 0; }

    EOutcome m_Outcome;
    int32_t m_Type;
    int32_t m_Reads = 0;
    // A copy of the text, because the pointer handed to Interpret need not stay valid once the
    // call has returned.
    std::u16string m_LocalPath;
    void* m_Extra = nullptr;
};

// Lists its entries; reading them fails from unreadableFrom on. Every
// interpreter it makes behaves as the outcome says and fills kind type.
class CListedRegistry : public IInterpreterRegistry {
public:
    // With the default of INT32_MAX no index reaches the limit, so the whole list is readable.
    CListedRegistry(std::vector<Entry> entries, int32_t unreadableFrom = INT32_MAX,
                    EOutcome outcome = EOutcome::Succeed)
        : m_Entries(std::move(entries)), m_UnreadableFrom(unreadableFrom), m_Outcome(outcome)
    {
    }
    int32_t GetCount() override { return static_cast<int32_t>(m_Entries.size()); }
    // GetCount still reports the full list when some entries are unreadable, so a caller meets the
    // failure inside the announced range. With two entries and a limit of 1, index 0 is served and
    // index 1 returns false although the count is 2. The output arguments are left alone on
    // failure.
    bool GetEntry(int32_t index, int32_t mimeCapacity, char16_t* mimeType, int32_t extensionCapacity,
                  char16_t* extension, int32_t* typeCode) override
    {
        if (index < 0 || index >= GetCount() || index >= m_UnreadableFrom)
            return false;
        const Entry& entry = m_Entries[static_cast<size_t>(index)];
        Copy(entry.mimeType, mimeCapacity, mimeType);
        Copy(entry.extension, extensionCapacity, extension);
        if (typeCode)
            *typeCode = entry.typeCode;
        return true;
    }
    // Matches the MIME type exactly and takes the first row that has it. The registry keeps
    // ownership in m_Made and lends out a raw pointer, valid until DestroyInterpreter or the end
    // of the registry. An unknown type returns false and leaves the output untouched.
    bool CreateInterpreter(const char16_t* mimeType, IInterpreter** interpreter) override
    {
        const auto entry =
            std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.mimeType == mimeType; });
        if (entry == m_Entries.end())
            return false;
        m_Made.push_back(std::make_unique<CScriptedInterpreter>(m_Outcome, entry->typeCode));
        *interpreter = m_Made.back().get();
        return true;
    }
    // Erasing the owning pointer deletes the interpreter, so the caller's pointer is dead
    // afterwards. The counter rises with each call, even if the pointer is not one of this
    // registry's.
    void DestroyInterpreter(const char16_t*, IInterpreter* interpreter) override
    {
        ++m_Destroyed;
        std::erase_if(m_Made, [&](const auto& made) { return made.get() == interpreter; });
    }

    // Holds only interpreters that are still alive, so its size is the number made less the number
    // destroyed.
    std::vector<std::unique_ptr<CScriptedInterpreter>> m_Made;
    int32_t m_Destroyed = 0;

private:
    // Cuts the text to fit and always terminates it: a capacity of 256 keeps 255 of 300 characters
    // plus the zero. A null buffer means the caller does not want this text; any other buffer
    // needs a capacity of at least 1.
    static void Copy(const std::u16string& text, int32_t capacity, char16_t* buffer)
    {
        if (!buffer)
            return;
        const size_t length = std::min(text.size(), static_cast<size_t>(capacity - 1));
        std::copy_n(text.begin(), length, buffer);
        buffer[length] = 0;
    }
    std::vector<Entry> m_Entries;
    int32_t m_UnreadableFrom;
    EOutcome m_Outcome;
};

// A music that records what it was measured from instead of downloading it.
class CMeasuredMusic : public CMusic {
public:
    void LoadAndMeasure(const CString& address) override { m_Measured.push_back(address.ToU16String()); }
    // Addresses in the order of the calls, so back() is the latest measurement.
    std::vector<std::u16string> m_Measured;
};

// Makes a component through the process-wide factory and gives ownership to the caller. A failed
// creation is reported as a test failure but does not stop the test.
std::unique_ptr<CAsset> Make(CNullHost& host, int32_t typeCode)
{
    CAsset* made = nullptr;
    EXPECT_EQ(CComponentFactory::Instance().CreateComponent(&host, typeCode, &made), 0);
    return std::unique_ptr<CAsset>(made);
}

std::u16string FileURL(const CScratchDirectory& directory, const std::string& name)
{
    return u"file://" + directory.TextOf(name).ToU16String();
}

// Built anew for each test, so registrations and idle interpreters do not carry over. The
// coordinator outlives the locals of a test body, which is why a registry declared there is
// unregistered before the body ends.
struct ICECoordinatorTest : ::testing::Test {
    CNullHost host;
    CScratchDirectory files;
    CICECoordinator coordinator;
};

// MIME types and extensions are counted separately, because rows may share one and differ in the
// other.
TEST_F(ICECoordinatorTest, BuiltInRowsRegisterTwelveMimeTypesAndElevenExtensionsFirstComeFirstServed)
{
    CICEInterpreterCache& cache = coordinator.GetCache();
    EXPECT_EQ(cache.GetMimeTypeCount(), 12);
    EXPECT_EQ(cache.GetExtensionCount(), 11);
    // Where two rows share an extension or a MIME type, the earlier row holds it.
    const std::vector<std::pair<std::u16string, std::u16string>> kept = {{u"MP3", u"audio/mpeg3"},
                                                                         {u"MP2", u"audio/mpeg"},
                                                                         {u"MOV", u"video/quicktime"},
                                                                         {u"M1V", u"video/mpeg"},
                                                                         {u"WMV", u"video/x-ms-wmv"}};
    for (const auto& [extension, mimeType] : kept)
        EXPECT_EQ(cache.GetMimeType(CString(extension)).ToU16String(), mimeType)
            << std::string(extension.begin(), extension.end());
    EXPECT_EQ(ThrownCode([&] { cache.GetMimeType(CString(u"")); }), kErrorGeneric);  // the behaviour row has none
}

TEST_F(ICECoordinatorTest, RegistriesAreReadUntilTheirFirstUnreadableEntryAndForgottenWhenUnregistered)
{
    CListedRegistry empty({});
    // An empty registry and a null pointer both answer 1 and add nothing, so the count stays at
    // the 12 built-in types.
    EXPECT_EQ(coordinator.RegisterInterpreter(&empty), 1);
    EXPECT_EQ(coordinator.RegisterInterpreter(nullptr), 1);
    EXPECT_EQ(coordinator.GetCache().GetMimeTypeCount(), 12);

    // Texts arrive cut to 255 characters; reading stops at the bad entry.
    const std::u16string longType(300, u'x');
    // The limit of 1 makes the second row unreadable. The first row is kept all the same, so the
    // count goes from 12 to 13 even though registering answers 1.
    CListedRegistry broken({{longType, u"LNG", 1}, {u"b/b", u"BB", 2}}, 1);
    EXPECT_EQ(coordinator.RegisterInterpreter(&broken), 1);
    EXPECT_EQ(coordinator.GetCache().GetMimeTypeCount(), 13);
    EXPECT_EQ(coordinator.GetCache().GetMimeType(CString(u"LNG")).ToU16String(), longType.substr(0, 255));

    CListedRegistry extra({{u"test/x", u"XT", kTypeVideo}});
    EXPECT_EQ(coordinator.RegisterInterpreter(&extra), 0);
    IInterpreter* interpreter = nullptr;
    EXPECT_EQ(coordinator.GetInterpreter(CString(u"test/x"), &interpreter), 0);
    ASSERT_NE(interpreter, nullptr);
    // Handing the interpreter back makes it idle in the cache; the destroy count checked after
    // unregistering depends on that.
    coordinator.GetCache().ReturnInterpreter(CString(u"test/x"), interpreter);
    EXPECT_EQ(coordinator.UnregisterInterpreter(&extra), 0);
    EXPECT_EQ(extra.m_Destroyed, 1);  // the idle one went with its registry
    EXPECT_EQ(ThrownCode([&] { coordinator.GetInterpreter(CString(u"test/x"), &interpreter); }), kErrorNoInterpreter);
    // The type is registered here, but a null output pointer gives the same error as a type nobody
    // registered.
    EXPECT_EQ(ThrownCode([&] { coordinator.GetInterpreter(CString(u"video/avi"), nullptr); }), kErrorNoInterpreter);
}

TEST_F(ICECoordinatorTest, VideoExtensionIsMatchedInAnyCaseAndTheLocalPathBecomesTheSource)
{
    for (const std::string name : {"clip.avi", "clip.Avi", "clip.AVI", "clip.wmv"}) {
        // The file has to exist, since a missing one is a read failure, but its content does not
        // matter: the video only receives the path.
        files.Write(name, "not read");
        // A fresh video for each name, so a source left by the previous round cannot satisfy the
        // check.
        std::unique_ptr<CAsset> video = Make(host, kTypeVideo);
        EXPECT_EQ(coordinator.CreateComponentFromURL(CURL(CString(FileURL(files, name))), video.get(), 0), 0) << name;
        EXPECT_EQ(static_cast<CVideo&>(*video).GetRemoteSource(), files.TextOf(name)) << name;
    }
}

// The video component plays what it is pointed at; here the made file has to
// reach it by its own path.
TEST_F(ICECoordinatorTest, AnFfmpegMadeWmvReachesTheVideoByItsPath)
{
    // The extra arguments ask ffmpeg for the WMV2 video codec.
    const std::string path = CVideoTestMedia::Get().Make("intro.wmv", CVideoTestMedia::kRedOverBlue, "-c:v wmv2");
    std::unique_ptr<CAsset> video = Make(host, kTypeVideo);
    const CString local = CString::FromAnsi(path.c_str());
    EXPECT_EQ(coordinator.CreateComponentFromURL(CURL(CString(u"file://") + local), video.get(), 0), 0);
    EXPECT_EQ(static_cast<CVideo&>(*video).GetRemoteSource(), local);
}

TEST_F(ICECoordinatorTest, SourcesThatCannotBeReadEndInTheReadFailure)
{
    // Both files exist, so their rows fail because of the extension or the kind of component and
    // not because nothing is there.
    files.Write("clip.avi.bak", "x");
    files.Write("song.mp3", "x");
    std::unique_ptr<CAsset> video = Make(host, kTypeVideo);
    const std::vector<std::u16string> urls = {
        FileURL(files, "clip.avi.bak"),  // no registered extension
        FileURL(files, "missing.avi"),   // no such file
        u"mailto:someone@example.org",   // no connection
        u"ftp://example.org/clip.avi",   // no connection
        u"",                             // a file URL without a path
        FileURL(files, "song.mp3"),      // a music interpreter for a video
    };
    for (const std::u16string& url : urls) {
        EXPECT_EQ(ThrownCode([&] { coordinator.CreateComponentFromURL(CURL(CString(url)), video.get(), 0); }),
                  kErrorCoordinatorRead)
            << std::string(url.begin(), url.end());
    }
    // An unset URL and a null component are refused with the argument code, which keeps a caller's
    // mistake apart from a source that cannot be read.
    EXPECT_EQ(ThrownCode([&] { coordinator.CreateComponentFromURL(CURL(), video.get(), 0); }),
              kErrorCoordinatorArgument);
    // No clip.avi exists in this test. Getting the argument code and not the read code shows that
    // the component is checked before the file is touched.
    EXPECT_EQ(
        ThrownCode([&] { coordinator.CreateComponentFromURL(CURL(CString(FileURL(files, "clip.avi"))), nullptr, 0); }),
        kErrorCoordinatorArgument);
}

// The read's own code hides what went wrong; the detail keeps it, for the
// log line of whoever asked.
TEST_F(ICECoordinatorTest, AFailedReadKeepsWhatWentWrongAsItsDetail)
{
    files.Write("song.mp3", "x");
    std::unique_ptr<CAsset> video = Make(host, kTypeVideo);
    // Only song.mp3 is created here. The row for clip.avi.bak still reports its extension and not
    // a missing file, so the interpreter is looked up before the file is opened.
    const struct {
        std::u16string url;
        const char* detail;
    } rows[] = {
        {FileURL(files, "missing.avi"), "No such file or directory"},
        {FileURL(files, "clip.avi.bak"), "no interpreter for the URL's extension"},
        {FileURL(files, "song.mp3"), "the interpreter fills another kind"},
    };
    for (const auto& row : rows) {
        try {
            coordinator.CreateComponentFromURL(CURL(CString(row.url)), video.get(), 0);
            // Without this, a read that unexpectedly succeeded would skip the checks in the
            // handler and pass silently.
            ADD_FAILURE() << "read";
        } catch (const CZVExceptionClass& failure) {
            EXPECT_EQ(failure.GetCode(), kErrorCoordinatorRead);
            // Looks for the text anywhere in the detail, which may say more than the expected
            // words.
            EXPECT_NE(std::string(failure.GetDetail()).find(row.detail), std::string::npos) << failure.GetDetail();
        }
    }
}

// The answer comes from the path text alone, as none of these files exist. The type is 0 when the
// extension is not registered, when the only dot is the first character, and when there is no
// extension at all.
TEST_F(ICECoordinatorTest, TheKindAFileFillsComesFromItsExtension)
{
    const struct {
        const char16_t* path;
        int32_t type;
    } rows[] = {
        {u"/show/song.mp3", kTypeMusic},
        {u"/show/Song.MP2", kTypeMusic},
        {u"/show/clip.avi", kTypeVideo},
        {u"/show/clip.Mov", kTypeVideo},
        {u"/show/piece.zm", 0},
        {u".avi", 0},
        {u"", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(coordinator.GetAssetTypeForPath(CString(row.path)), row.type) << CString(row.path).ToUtf8();
}

TEST_F(ICECoordinatorTest, FailedReadsHandTheirInterpreterBackAndXmlFailuresPassUnchanged)
{
    struct Case {
        EOutcome outcome;
        bool xml;
    };
    // A failure result, an I/O exception and an interpreter that declines to read all end in the
    // read code. Only the XML exception reaches the caller as it was thrown.
    for (const Case& c : {Case{EOutcome::Fail, false}, Case{EOutcome::ThrowIO, false},
                          Case{EOutcome::CannotRead, false}, Case{EOutcome::ThrowXml, true}}) {
        // A coordinator for each case, so the same MIME type and extension can be registered again
        // with another outcome.
        CICECoordinator local;
        CListedRegistry registry({{u"test/x", u"XT", kTypeVideo}}, INT32_MAX, c.outcome);
        local.RegisterInterpreter(&registry);
        files.Write("damaged.xt", "x");
        std::unique_ptr<CAsset> video = Make(host, kTypeVideo);
        const CURL url(CString(FileURL(files, "damaged.xt")));
        // The second attempt is the real check: had the first one kept its interpreter, the
        // registry would have had to make another and m_Made would hold two.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (c.xml)
                EXPECT_THROW(local.CreateComponentFromURL(url, video.get(), 0), CXMLException);
            else
                EXPECT_EQ(ThrownCode([&] { local.CreateComponentFromURL(url, video.get(), 0); }),
                          kErrorCoordinatorRead);
        }
        // One interpreter served both attempts: it went back each time.
        EXPECT_EQ(registry.m_Made.size(), 1u);
        // Has to follow the check of m_Made, because unregistering destroys the idle interpreter
        // and empties that list.
        local.UnregisterInterpreter(&registry);
        EXPECT_EQ(registry.m_Destroyed, 1);
    }
}

TEST_F(ICECoordinatorTest, OnlyADotAfterTheFirstCharacterStartsAnExtension)
{
    CListedRegistry registry({{u"test/x", u"XT", kTypeVideo}});
    coordinator.RegisterInterpreter(&registry);
    std::unique_ptr<CAsset> video = Make(host, kTypeVideo);
    // The path of an http URL is what follows the host: ".xt" has its only dot first.
    EXPECT_EQ(ThrownCode([&] {
                  coordinator.CreateComponentFromURL(CURL(CString(u"http://127.0.0.1:1/.xt")), video.get(), 0);
              }),
              kErrorCoordinatorRead);
    // The read code alone could also come from a failed connection. That no interpreter was made
    // shows the extension lookup found nothing.
    EXPECT_TRUE(registry.m_Made.empty());

    files.Write("a.xt", "x");
    // The last argument, 5, reaches the interpreter as its extra pointer, and the interpreter's
    // own result, 7, comes back unchanged.
    EXPECT_EQ(coordinator.CreateComponentFromURL(CURL(CString(FileURL(files, "a.xt"))), video.get(), 5), 7);
    // Stops the test here if nothing was made, as the next checks index the first element.
    ASSERT_EQ(registry.m_Made.size(), 1u);
    EXPECT_EQ(registry.m_Made[0]->m_LocalPath, files.TextOf("a.xt").ToU16String());
    EXPECT_EQ(registry.m_Made[0]->m_Extra, reinterpret_cast<void*>(5));
    coordinator.UnregisterInterpreter(&registry);
}

TEST_F(ICECoordinatorTest, MusicIsMeasuredFromTheURLThenPointedAtTheLocalPath)
{
    files.Write("song.mp2", "frames");
    CMeasuredMusic music;
    // This music is constructed directly and not by Make, so the test gives it its host itself.
    music.Initialize(&host);
    const std::u16string url = FileURL(files, "song.mp2");
    EXPECT_EQ(coordinator.CreateComponentFromURL(CURL(CString(url)), &music, 0), 0);
    // Measured exactly once, and from the full URL, while the remote source checked next is the
    // plain local path.
    EXPECT_EQ(music.m_Measured, std::vector<std::u16string>{url});
    EXPECT_EQ(music.GetRemoteSource(), files.TextOf("song.mp2"));

    // From a stream, the music is measured from the source path given.
    CBytesInput none(std::vector<uint8_t>{});
    EXPECT_EQ(coordinator.InterpretIntoComponent(&none.In(), CString(u"audio/x-mpeg"), CString(u"/music/b.mp2"), &music,
                                                 nullptr),
              0);
    EXPECT_EQ(music.m_Measured.back(), u"/music/b.mp2");
    EXPECT_EQ(music.GetRemoteSource().ToU16String(), u"/music/b.mp2");
}

// Loads run on their own threads: they share the cache, never an interpreter.
TEST_F(ICECoordinatorTest, ReadsOnSeveralThreadsShareTheCache)
{
    // One slot for each thread, sized before any thread starts, so the threads write to different
    // elements without a lock.
    std::vector<int32_t> failures(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&, t] {
            // Host and music belong to the thread; the coordinator with its cache is the only
            // component machinery the threads have in common.
            CNullHost ownHost;
            CMeasuredMusic music;
            music.Initialize(&ownHost);
            // Each thread has its own path, from /music/a.mp3 for 0 to /music/d.mp3 for 3, so an
            // interpreter mixed up between threads would show as a foreign source.
            const std::u16string path = u"/music/" + std::u16string(1, static_cast<char16_t>(u'a' + t)) + u".mp3";
            for (int round = 0; round < 50; ++round) {
                CBytesInput none(std::vector<uint8_t>{});
                const int32_t result = coordinator.InterpretIntoComponent(&none.In(), CString(u"audio/mpeg3"),
                                                                          CString(path), &music, nullptr);
                // Adds 1 for a round with a wrong result or a wrong path. The assertion waits
                // until the threads have been joined.
                failures[t] += result != 0 || music.GetRemoteSource().ToU16String() != path;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int32_t>(4, 0));
}

TEST_F(ICECoordinatorTest, BehaviourWrittenAndReadBackIsTheSameAndReusesOneInterpreter)
{
    std::unique_ptr<CAsset> source = Make(host, kTypeBehavior);
    {
        IBehavior wrapper(source.get());
        wrapper.SetName(u"Mover");
        wrapper.SetScriptText(u"function go() {}\r\n");
        wrapper.SetVersion(3);
    }
    // The count belongs to the whole class, so the test compares against its value before the
    // first use and not against a fixed number.
    const int32_t liveBefore = ZVBInterpreter::GetLiveCount();
    CBytesOutput written;
    EXPECT_EQ(coordinator.WriteComponent(&written.Out(), CString(kBehaviorMimeType), source.get(), nullptr), 0);

    for (int read = 0; read < 2; ++read) {
        // A new target and a new input for each read, so the values must come from the written
        // bytes and reading starts at the beginning.
        std::unique_ptr<CAsset> target = Make(host, kTypeBehavior);
        CBytesInput input(written.Bytes());
        EXPECT_EQ(coordinator.InterpretIntoComponent(&input.In(), CString(kBehaviorMimeType), CString(), target.get(),
                                                     nullptr),
                  0);
        IBehavior back(target.get());
        EXPECT_EQ(std::u16string(back.GetName()), u"Mover");
        EXPECT_EQ(back.GetScriptText(), IBehavior(source.get()).GetScriptText());
        EXPECT_EQ(back.GetVersion(), 3);
    }
    EXPECT_EQ(ZVBInterpreter::GetLiveCount(), liveBefore + 1);  // one interpreter for the write and both reads
}

TEST_F(ICECoordinatorTest, ReadingAStreamFailsWithTheReadCodeWhateverWentWrong)
{
    std::unique_ptr<CAsset> image = Make(host, kTypeImage);
    std::unique_ptr<CAsset> behavior = Make(host, kTypeBehavior);
    CBytesInput garbage(std::vector<uint8_t>{1, 2, 3, 4, 5});
    // All failures inside the read share one code. An unregistered MIME type gives the read code
    // here, whereas WriteComponent lets kErrorNoInterpreter through. Only a null stream or
    // component is told apart, with the argument code.
    const auto read = [&](CDataInputStream* stream, const char16_t* mimeType, CAsset* component) {
        return ThrownCode(
            [&] { coordinator.InterpretIntoComponent(stream, CString(mimeType), CString(), component, nullptr); });
    };
    EXPECT_EQ(read(&garbage.In(), kBehaviorMimeType, image.get()), kErrorCoordinatorRead);     // another kind
    EXPECT_EQ(read(&garbage.In(), kBehaviorMimeType, behavior.get()), kErrorCoordinatorRead);  // damaged
    EXPECT_EQ(read(&garbage.In(), u"text/none", behavior.get()), kErrorCoordinatorRead);       // nobody registered
    EXPECT_EQ(read(nullptr, kBehaviorMimeType, behavior.get()), kErrorCoordinatorArgument);
    EXPECT_EQ(read(&garbage.In(), kBehaviorMimeType, nullptr), kErrorCoordinatorArgument);
}

// Keeps the text of every log entry.
std::vector<std::u16string> g_Logged;
// The entries go to a global list because the log object is owned by the logging code, and the
// list can still be read after the log is released.
class CKeepingLog : public ILogComponent {
public:
    int32_t Log(const CLogRecord& record) override
    {
        g_Logged.push_back(record.FormatText());
        return 0;
    }
    void WriteText(int32_t, const char16_t*) override {}
    void Close() override {}
};

TEST_F(ICECoordinatorTest, WritingLetsTheSystemsOwnFailuresThroughAndLogsEachStep)
{
    g_Logged.clear();
    // The factory must be in place before the log interface is created, as that is where the log
    // component comes from.
    SetLogComponentFactory([]() -> std::unique_ptr<ILogComponent> { return std::make_unique<CKeepingLog>(); });
    CreateLogInterface();
    std::unique_ptr<CAsset> video = Make(host, kTypeVideo);
    CBytesOutput out;
    EXPECT_EQ(ThrownCode([&] { coordinator.WriteComponent(&out.Out(), CString(u"video/avi"), video.get(), nullptr); }),
              kErrorCoordinatorWrite);
    // Released before the comparison, so the later writes in this test add no entries, and the
    // factory is reset so that other tests do not log here.
    ReleaseLogInterface();
    SetLogComponentFactory(nullptr);
    // The second entry shows that an interpreter was obtained before the write failed, so the
    // refusal came from the interpreter's side and not from the lookup.
    EXPECT_EQ(g_Logged, (std::vector<std::u16string>{u"\"ICELIB: MIME Type: video/avi, Asset Type: 0x01001020\"",
                                                     u"\"ICELIB: Created Interpreter\"",
                                                     u"\"ICELIB: Caught Zevro Exception: 0x80042EE3\""}));
    EXPECT_TRUE(out.Bytes().empty());

    const auto write = [&](const char16_t* mimeType, CAsset* component) {
        return ThrownCode([&] { coordinator.WriteComponent(&out.Out(), CString(mimeType), component, nullptr); });
    };
    // A behaviour interpreter is found but fills another kind than video, which has its own code.
    // With an unknown MIME type, the lookup's error passes through.
    EXPECT_EQ(write(kBehaviorMimeType, video.get()), kErrorCoordinatorAssetType);
    EXPECT_EQ(write(u"text/none", video.get()), kErrorNoInterpreter);
    EXPECT_EQ(write(kBehaviorMimeType, nullptr), kErrorCoordinatorArgument);

    // A failure that is not the system's own becomes the write failure.
    CListedRegistry registry({{u"test/x", u"XT", kTypeVideo}}, INT32_MAX, EOutcome::ThrowXml);
    coordinator.RegisterInterpreter(&registry);
    EXPECT_EQ(write(u"test/x", video.get()), kErrorCoordinatorWrite);
    EXPECT_EQ(write(u"test/x", video.get()), kErrorCoordinatorWrite);
    // Two failed writes and one interpreter: a write that throws still hands its interpreter back
    // to the cache.
    EXPECT_EQ(registry.m_Made.size(), 1u);
    coordinator.UnregisterInterpreter(&registry);
}

TEST_F(ICECoordinatorTest, WritingToAURLPicksTheInterpreterByExtensionAndFailsAsAWrite)
{
    std::unique_ptr<CAsset> video = Make(host, kTypeVideo);
    const auto write = [&](const std::string& name) {
        return ThrownCode(
            [&] { coordinator.WriteComponentToURL(CURL(CString(FileURL(files, name))), video.get(), nullptr); });
    };
    EXPECT_EQ(write("clip.avi"), kErrorCoordinatorWrite);  // the video interpreter only reads
    // By URL, an unknown extension becomes the write failure, unlike the unknown MIME type given
    // to WriteComponent.
    EXPECT_EQ(write("clip.none"), kErrorCoordinatorWrite);
    EXPECT_EQ(ThrownCode([&] { coordinator.WriteComponentToURL(CURL(CString(u"mailto:a@b")), video.get(), nullptr); }),
              kErrorCoordinatorWrite);

    CListedRegistry registry({{u"test/x", u"XT", kTypeVideo}});
    coordinator.RegisterInterpreter(&registry);
    // The mixed-case extension finds the row registered as XT, and the file is created under the
    // name exactly as given.
    EXPECT_EQ(coordinator.WriteComponentToURL(CURL(CString(FileURL(files, "out.Xt"))), video.get(), nullptr), 0);
    EXPECT_EQ(files.Read("out.Xt"), "data");
    coordinator.UnregisterInterpreter(&registry);
}

}  // namespace
