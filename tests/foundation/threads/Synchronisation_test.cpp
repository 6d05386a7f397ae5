/*
 * Checks the event CConditional, the reentrant CCriticalSection and the guard CScopedLock. The
 * thread that holds a section can enter it again, so it cannot find out by trying whether the
 * section is free; the lock tests therefore ask through FreeForOthers, which tries from another
 * thread.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "foundation/errors/ThreadException.h"
#include "foundation/threads/Conditional.h"
#include "foundation/threads/CriticalSection.h"

namespace {

// Whether another thread could enter the section right now.
bool FreeForOthers(CCriticalSection& section)
{
    // The async policy matters: a deferred call would run in get() on the calling thread, where a
    // reentrant section lets its holder in.
    return std::async(std::launch::async,
                      [&] {
                          if (!section.TryLock())
                              return false;
                          section.Unlock();
                          return true;
                      })
        .get();
}

TEST(Conditional, OneSignalReleasesOneWait)
{
    CConditional event;
    EXPECT_FALSE(event.Wait(0));
    event.Signal();
    event.Signal();  // an event already set stays set once
    EXPECT_TRUE(event.Wait(0));
    // The first wait used up both signals.
    EXPECT_FALSE(event.Wait(1));
}

TEST(Conditional, WakesAWaiterOnAnotherThread)
{
    CConditional request, reply;
    auto worker = std::async(std::launch::async, [&] {
        request.Wait();
        reply.Signal();
        return request.Wait(CConditional::kInfinite);
    });
    // The signal stays set if the worker is not waiting yet, so it is not lost.
    request.Signal();
    EXPECT_TRUE(reply.Wait(10000));
    // Sent only after the reply: two signals before the worker's first wait would count as one,
    // and its second wait would never end.
    request.Signal();
    EXPECT_TRUE(worker.get());
}

TEST(Conditional, ThreadExceptionCarriesItsText)
{
    const CThreadException e(u"Conditional.Wait: wait failed");
    const CZevroException& base = e;
    EXPECT_EQ(std::u16string(base.GetText()), u"Conditional.Wait: wait failed");
}

TEST(CriticalSection, IsReentrant)
{
    CCriticalSection section;
    section.Lock();
    section.Lock();
    section.Unlock();
    // Two entries less one still leaves the section held.
    EXPECT_FALSE(FreeForOthers(section));
    section.Unlock();
    EXPECT_TRUE(FreeForOthers(section));
}

TEST(ScopedLock, LeavesExactlyWhatItEntered)
{
    CCriticalSection section;
    {
        // With false the guard does not enter, so its destructor has nothing to leave.
        CScopedLock idle(section, false);
        EXPECT_EQ(idle.GetDepth(), 0);
        EXPECT_TRUE(FreeForOthers(section));
    }
    EXPECT_TRUE(FreeForOthers(section));

    {
        CScopedLock outer(section);
        {
            CScopedLock inner(section);
            // Gives back the inner guard's own entry. A second real leave would take the outer
            // guard's entry and free the section too early.
            inner.Unlock();
            inner.Unlock();  // holds nothing: leaves nothing
        }                    // and does not leave again when destroyed
        EXPECT_FALSE(FreeForOthers(section));
    }
    EXPECT_TRUE(FreeForOthers(section));
}

TEST(ScopedLock, DestructionLeavesEveryNestedEntry)
{
    CCriticalSection section;
    {
        CScopedLock guard(section);
        EXPECT_TRUE(guard.Lock());
        // One entry from the constructor and one from Lock; the destructor must leave both, or the
        // section would stay held.
        EXPECT_EQ(guard.GetDepth(), 2);
    }
    EXPECT_TRUE(FreeForOthers(section));
}

}  // namespace
