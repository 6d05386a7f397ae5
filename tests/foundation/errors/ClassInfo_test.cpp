/*
 * Tests the registry of class records and the live-instance counts kept in them. A CClassInfo
 * joins the list when constructed and leaves it when destroyed, while a CInstanceCounter member
 * inside a class counts its instances in the record it names. The thread test creates and drops
 * instances on different threads and reads the count both while a thread runs and after it has
 * ended.
 */
#include "foundation/errors/ClassInfo.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ClassInfo, ListHoldsTheRegisteredClassesInOrder)
{
    // Records of this test program may stand before or after the system's.
    const auto& list = CClassInfo::GetClassList();
    // Finds CString first and uses its place as the base for the fixed offsets below.
    size_t first = 0;
    while (first < list.size() && std::string(list[first]->GetName()) != "CString")
        ++first;
    // Stops the test before any indexing past the list. It also catches a missing CString, because
    // first then equals the list size.
    ASSERT_LE(first + 33, list.size());
    EXPECT_STREQ(list[first + 1]->GetName(), "CPlayer");
    EXPECT_STREQ(list[first + 7]->GetName(), "CColor");
    EXPECT_STREQ(list[first + 32]->GetName(), "CSAXParser");
    for (size_t i = first + 1; i < first + 33; ++i)
        EXPECT_EQ(list[i]->GetLiveCount(), 0u) << list[i]->GetName();
}

TEST(ClassInfo, RecordsAddAndRemoveThemselves)
{
    size_t before = CClassInfo::GetClassList().size();
    {
        std::string longName(300, 'n');
        CClassInfo record(longName.c_str(), 12);
        EXPECT_EQ(CClassInfo::GetClassList().size(), before + 1);
        // A name of 300 characters is cut to the first 255.
        EXPECT_EQ(std::string(record.GetName()), longName.substr(0, 255));
        EXPECT_EQ(record.GetLiveCount(), 0u);
        EXPECT_EQ(record.GetObjectSize(), 12);
    }
    EXPECT_EQ(CClassInfo::GetClassList().size(), before);
}

// Registered with size 0; once instances exist, the record reports the real sizeof, which the
// counter supplies from its second template argument.
CClassInfo g_TestRecord("CTestThing", 0);
struct CTestThing {
    int payload[3] = {};
    CInstanceCounter<g_TestRecord, CTestThing> counter;
};

TEST(ClassInfo, CountsCopiesToo)
{
    {
        CTestThing a;
        // The implicit copy constructor copies the counter member too, and that copy must count as
        // one more instance.
        CTestThing b(a);
        EXPECT_EQ(g_TestRecord.GetLiveCount(), 2u);
        EXPECT_EQ(g_TestRecord.GetObjectSize(), static_cast<int32_t>(sizeof(CTestThing)));
    }
    EXPECT_EQ(g_TestRecord.GetLiveCount(), 0u);
}

// Instances made on one thread and dropped on another count once, while
// those threads run and after they end.
TEST(ClassInfo, CountsInstancesAcrossThreads)
{
    std::vector<std::unique_ptr<CTestThing>> things;
    std::thread maker([&things] {
        for (int i = 0; i < 100; ++i)
            things.push_back(std::make_unique<CTestThing>());
    });
    // The join orders the maker's writes before the reads here, so the vector needs no lock.
    maker.join();
    EXPECT_EQ(g_TestRecord.GetLiveCount(), 100u);

    std::mutex mutex;
    std::condition_variable changed;
    bool dropped = false, checked = false;
    std::thread dropper([&] {
        // Cutting 100 things to 40 destroys 60 of them on a thread that did not make them.
        things.resize(40);
        std::unique_lock lock(mutex);
        dropped = true;
        changed.notify_all();
        // Keeps the dropper alive until the count has been read. The wait releases the mutex,
        // which lets the main thread in.
        changed.wait(lock, [&] { return checked; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return dropped; });
        EXPECT_EQ(g_TestRecord.GetLiveCount(), 40u);  // the dropper still runs
        checked = true;
        changed.notify_all();
    }
    dropper.join();
    // The end of the thread must neither lose its 60 removals nor apply them twice.
    EXPECT_EQ(g_TestRecord.GetLiveCount(), 40u);
    things.clear();
    EXPECT_EQ(g_TestRecord.GetLiveCount(), 0u);
}

}  // namespace
