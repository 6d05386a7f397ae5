/*
 * Checks a list of file extensions that is filled when its first member appears and emptied when
 * its last one goes. The first test follows this on one thread with a list of its own; the second
 * does it through two real interpreters on four threads at once.
 */
#include "loading/interpreters/SharedExtensionList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "loading/interpreters/MP3Interpreter.h"
#include "loading/interpreters/VideoFileInterpreter.h"

namespace {

TEST(SharedExtensionList, FilledByTheFirstInstanceAndEmptiedByTheLast)
{
    CSharedExtensionList list{u"ONE", u"TWO"};
    EXPECT_EQ(list.GetCount(), 0);
    {
        CSharedExtensionListMember first(list);
        // The second member finds the list filled and must not add the entries again, which would
        // make 4.
        CSharedExtensionListMember second(list);
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetLiveCount(), 2);
    }
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetLiveCount(), 0);
}

// Interpreters are made and destroyed on several loading threads at once:
// every live one must see its whole list, and the counts must come back to 0.
TEST(SharedExtensionList, InterpretersMadeOnSeveralThreadsKeepTheirListsWhole)
{
    // Atomic because four threads add to it; the result is judged once, after they have been
    // joined.
    std::atomic<int32_t> wrongCounts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrongCounts] {
            for (int round = 0; round < 200; ++round) {
                // A new pair in each round lets the live counts fall to zero and rise again while
                // other threads do the same, so filling and emptying can meet.
                auto music = std::make_unique<CMP3Interpreter>();
                auto video = std::make_unique<CVideoFileInterpreter>();
                int32_t count = 0;
                music->GetExtensionCount(&count);
                wrongCounts += count != 2;
                video->GetExtensionCount(&count);
                wrongCounts += count != 9;
                char16_t text[8] = {};
                // Index 8 is the last of the nine entries, the one a half-filled list would lack.
                video->GetExtension(8, text, 8);
                wrongCounts += std::u16string(text) != u"WMV";
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongCounts.load(), 0);
    EXPECT_EQ(CMP3Interpreter::GetLiveCount(), 0);
    EXPECT_EQ(CVideoFileInterpreter::GetLiveCount(), 0);
}

}  // namespace
