/*
 * Checks the cache that lends out interpreters by MIME type or extension and keeps returned ones
 * idle for reuse. Static registries with counting creators sit behind it, so a test can see when
 * an interpreter was made, reused or destroyed. An interpreter is taken, used by one holder and
 * returned under its MIME type; clearing the cache or removing a registry then acts on the idle
 * ones. The last test covers the services the cache hands to its interpreters.
 */
#include "loading/InterpreterCache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "../foundation/ThrownCode.h"
#include "InterpreterDoubles.h"
#include "components/asset/ComponentFactory.h"
#include "components/asset/TypesFactory.h"
#include "loading/StaticRegistry.h"

namespace {

// The order of the members matters: they are destroyed in reverse, so the cache goes before the
// registries and creators its registrations point to.
struct InterpreterCacheTest : ::testing::Test {
    InterpreterCacheTest()
    {
        // Both MP3 rows share one creator, so its counters cover both MIME types. The registries
        // and the cache are filled separately, and the cache's order decides which type an
        // extension leads to.
        mp3.Register(u"MP3", u"audio/mpeg3", 0x1000100, &mp3Creator);
        mp3.Register(u"MP3", u"audio/x-mpeg-3", 0x1000100, &mp3Creator);
        video.Register(u"AVI", u"video/avi", 0x1001020, &videoCreator);
        cache.AddRegistration(u"audio/mpeg3", u"MP3", &mp3);
        cache.AddRegistration(u"audio/x-mpeg-3", u"MP3", &mp3);
        cache.AddRegistration(u"video/avi", u"AVI", &video);
    }
    IInterpreter* Get(const char16_t* mime)
    {
        IInterpreter* interpreter = nullptr;
        cache.GetInterpreter(CString(mime), &interpreter);
        return interpreter;
    }
    CCountingCreator mp3Creator;
    CCountingCreator videoCreator;
    CICEStaticRegistry mp3;
    CICEStaticRegistry video;
    CICEInterpreterCache cache;
};

TEST_F(InterpreterCacheTest, IdleInterpretersAreReusedOldestFirstAndReceiveServicesEachTime)
{
    auto* a = static_cast<CRecordingInterpreter*>(Get(u"audio/mpeg3"));
    auto* b = static_cast<CRecordingInterpreter*>(Get(u"audio/mpeg3"));
    ASSERT_NE(a, b);
    // Returned in the order a, b, which is the order in which the next two takes must deliver
    // them.
    cache.ReturnInterpreter(CString(u"audio/mpeg3"), a);
    cache.ReturnInterpreter(CString(u"audio/mpeg3"), b);
    EXPECT_EQ(a->m_Releases, 1);
    EXPECT_EQ(Get(u"audio/mpeg3"), a);
    EXPECT_EQ(Get(u"audio/mpeg3"), b);
    // Both idle interpreters are out again, so this take has to create the third one.
    IInterpreter* fresh = Get(u"audio/mpeg3");
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_EQ(mp3Creator.m_Created, 3);
    // Interpreter a was taken twice, once new and once reused, and received the services option
    // each time.
    ASSERT_EQ(a->m_Options.size(), 2u);
    for (const auto& option : a->m_Options) {
        EXPECT_EQ(option.id, 1);
        EXPECT_EQ(option.value, &cache.GetServices());
    }
    // The casts give the list a single element type, since a and b are held as the derived class.
    for (IInterpreter* held : {static_cast<IInterpreter*>(a), static_cast<IInterpreter*>(b), fresh})
        cache.ReturnInterpreter(CString(u"audio/mpeg3"), held);
}

TEST_F(InterpreterCacheTest, FirstRegistrationOfAnExtensionWinsAndKeysAreExact)
{
    EXPECT_EQ(cache.GetMimeType(CString(u"MP3")), CString(u"audio/mpeg3"));
    EXPECT_EQ(ThrownCode([&] { cache.GetMimeType(CString(u"mp3")); }), kErrorGeneric);
    // A marker address that is never dereferenced; finding it unchanged shows that a failed lookup
    // does not write to the output.
    auto* untouched = reinterpret_cast<IInterpreter*>(0x10);
    IInterpreter* interpreter = untouched;
    EXPECT_FALSE(cache.GetInterpreterByExtension(CString(u"mp3"), &interpreter));
    EXPECT_EQ(interpreter, untouched);
    EXPECT_TRUE(cache.GetInterpreterByExtension(CString(u"MP3"), &interpreter));
    // Goes back under audio/mpeg3, the MIME type that the extension MP3 leads to.
    cache.ReturnInterpreter(CString(u"audio/mpeg3"), interpreter);
    // Both MIME types stay registered.
    IInterpreter* other = Get(u"audio/x-mpeg-3");
    EXPECT_NE(other, nullptr);
    cache.ReturnInterpreter(CString(u"audio/x-mpeg-3"), other);
}

TEST_F(InterpreterCacheTest, NothingObtainableRaisesNoInterpreter)
{
    IInterpreter* interpreter = nullptr;
    // MIME types are compared with their case, so the upper-case spelling counts as unregistered.
    EXPECT_EQ(ThrownCode([&] { cache.GetInterpreter(CString(u"AUDIO/MPEG3"), &interpreter); }), kErrorNoInterpreter);
    EXPECT_EQ(ThrownCode([&] { cache.GetInterpreter(CString(u"audio/mpeg3"), nullptr); }), kErrorNoInterpreter);
    // The lock was released on the way out.
    IInterpreter* video = Get(u"video/avi");
    EXPECT_NE(video, nullptr);
    cache.ReturnInterpreter(CString(u"video/avi"), video);
}

TEST_F(InterpreterCacheTest, ClearDestroysIdleAndDropsExtensionsButKeepsRegistrations)
{
    IInterpreter* a = Get(u"video/avi");
    cache.ReturnInterpreter(CString(u"video/avi"), a);
    cache.ReturnInterpreter(CString(u"video/avi"), nullptr);  // ignored
    cache.Clear();
    EXPECT_EQ(videoCreator.m_Destroyed, std::vector<IInterpreter*>{a});
    IInterpreter* interpreter = nullptr;
    EXPECT_FALSE(cache.GetInterpreterByExtension(CString(u"AVI"), &interpreter));
    // The registration survived the clearing, but the idle interpreter did not, so a second one is
    // created.
    IInterpreter* fresh = Get(u"video/avi");
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(videoCreator.m_Created, 2);
    cache.ReturnInterpreter(CString(u"video/avi"), fresh);
}

TEST_F(InterpreterCacheTest, ClearReleasesButKeepsAnInterpreterWhoseTypeIsUnregistered)
{
    // Lives on the stack, so the cache must not delete it. No registry is known for its type,
    // which leaves releasing its resources as all that clearing can do.
    CRecordingInterpreter stranger;
    cache.ReturnInterpreter(CString(u"text/unknown"), &stranger);
    cache.Clear();
    EXPECT_EQ(stranger.m_Releases, 2);  // on return, then on clearing
}

TEST_F(InterpreterCacheTest, RemoveRegistrationDestroysEveryIdleInterpreterOfTheRegistry)
{
    IInterpreter* a = Get(u"audio/mpeg3");
    IInterpreter* b = Get(u"audio/mpeg3");
    IInterpreter* c = Get(u"audio/x-mpeg-3");
    IInterpreter* v = Get(u"video/avi");
    cache.ReturnInterpreter(CString(u"audio/mpeg3"), a);
    cache.ReturnInterpreter(CString(u"audio/mpeg3"), b);
    cache.ReturnInterpreter(CString(u"audio/x-mpeg-3"), c);
    cache.ReturnInterpreter(CString(u"video/avi"), v);
    cache.RemoveRegistration(&mp3);
    // The idle interpreters of both MIME types are destroyed, those of one type in the order they
    // were returned.
    EXPECT_EQ(mp3Creator.m_Destroyed, (std::vector<IInterpreter*>{a, b, c}));
    EXPECT_TRUE(videoCreator.m_Destroyed.empty());
    // The other registry's idle interpreter and registration stay.
    EXPECT_EQ(Get(u"video/avi"), v);
    cache.ReturnInterpreter(CString(u"video/avi"), v);
    // The extension entry stays and leads nowhere.
    EXPECT_EQ(cache.GetMimeType(CString(u"MP3")), CString(u"audio/mpeg3"));
    IInterpreter* interpreter = nullptr;
    // An extension that is not listed returns false, but a listed one whose registry is gone
    // raises an error.
    EXPECT_EQ(ThrownCode([&] { cache.GetInterpreterByExtension(CString(u"MP3"), &interpreter); }), kErrorNoInterpreter);
}

TEST_F(InterpreterCacheTest, ThreadsTakingAndReturningNeverShareAnInterpreter)
{
    // Each holder writes to its interpreter unlocked: a second holder would
    // be a data race (tsan) and would break the count.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto* held = static_cast<CRecordingInterpreter*>(Get(u"video/avi"));
                held->m_Id += 1;
                cache.ReturnInterpreter(CString(u"video/avi"), held);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    int32_t uses = 0;
    for (IInterpreter* made : videoCreator.m_Made)
        uses += static_cast<CRecordingInterpreter*>(made)->m_Id;
    // Ids started at 1, 2, ... for the made ones.
    EXPECT_EQ(uses - videoCreator.m_Created * (videoCreator.m_Created + 1) / 2, 800);
    // A thread holds one interpreter at a time, so four threads never need more than four.
    EXPECT_LE(videoCreator.m_Created, 4);
}

TEST(InterpreterServices, ServicesAreTheProcessFactoriesAndTheStoredHost)
{
    CICEInterpreterCache cache;
    CInterpreterServices& services = cache.GetServices();
    // Starts as a non-null marker, so a call that failed to write its output would be noticed.
    void* out = reinterpret_cast<void*>(0x1);
    services.GetService(1, &out);
    // The comparison is between untyped addresses, and a base class may sit at another address
    // than the whole object, so the cast picks the interface that is expected.
    EXPECT_EQ(out, static_cast<ITypesFactory*>(&GetTypesFactory()));
    services.GetService(4, &out);
    EXPECT_EQ(out, &CComponentFactory::Instance());
    services.GetService(5, &out);
    EXPECT_EQ(out, &cache.GetHost());
    services.GetService(3, &out);
    // A number without a service clears the output instead of leaving the previous pointer in it.
    EXPECT_EQ(out, nullptr);
    services.SetService(4, reinterpret_cast<void*>(0x99));  // ignored
    services.GetService(4, &out);
    EXPECT_EQ(out, &CComponentFactory::Instance());
}

}  // namespace
