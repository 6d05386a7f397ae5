/*
 * Checks the dispatcher that passes asset, slide and buffer notifications on to its listeners. A
 * Notify call walks the listeners in order and calls the matching operation on each; CRecorder
 * turns that call into a line of text and then runs an optional action. Through these actions the
 * tests change the listener list, start nested notifications or throw while a walk is under way.
 * The walk holds a lock that the same thread may enter again but another thread has to wait for,
 * and the last two tests depend on this.
 */
#include "properties/events/EventDispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "foundation/threads/Conditional.h"

namespace {

// Assets and buffers are only passed along: stand-in addresses do.
char g_Objects[4];
CVAsset* Asset(int n)
{
    // The pointer is never dereferenced here, it just has to be distinct. With four bytes behind
    // it, n may run from 0 to 3.
    return reinterpret_cast<CVAsset*>(&g_Objects[n]);
}
CSharedBuffer* Buffer(int n)
{
    return reinterpret_cast<CSharedBuffer*>(&g_Objects[n]);
}
std::string Name(const void* p)
{
    // Gives back the number the address was made from, so Asset(2) reads "2" in the log.
    return p ? std::to_string(static_cast<const char*>(p) - g_Objects) : "null";
}

// Logs "tag:Operation(arguments)" for every call, then runs its action.
class CRecorder : public IEventDispatchListener {
public:
    // The log is held by reference and must outlive the recorder. Recorders that share one log
    // show the order of calls between them.
    CRecorder(std::string tag, std::vector<std::string>& log) : m_Tag(std::move(tag)), m_Log(log) {}

    void OnAssetAdded(int32_t type, CVAsset* a) override { Note("AssetAdded", std::to_string(type) + "," + Name(a)); }
    void OnAssetRemoved(int32_t type, CVAsset* a) override
    {
        Note("AssetRemoved", std::to_string(type) + "," + Name(a));
    }
    void OnAssetAttached(CVAsset* p, CVAsset* c) override { Note("AssetAttached", Name(p) + "," + Name(c)); }
    void OnChildDetached(CVAsset* p, CVAsset* c) override { Note("ChildDetached", Name(p) + "," + Name(c)); }
    void OnTextMessage(int32_t v, const CString& a, const CString& b) override
    {
        Note("TextMessage", std::to_string(v) + "," + a.ToUtf8() + "," + b.ToUtf8());
    }
    void OnAssetChanged(CVAsset* a) override { Note("AssetChanged", Name(a)); }
    void OnAssetCopied(CVAsset* c, CVAsset* copy) override { Note("AssetCopied", Name(c) + "," + Name(copy)); }
    void OnSlideEntered(CVAsset* a) override { Note("SlideEntered", Name(a)); }
    void OnAssetActivated(CVAsset* a) override { Note("AssetActivated", Name(a)); }
    void OnAssetDeactivated(CVAsset* a) override { Note("AssetDeactivated", Name(a)); }
    void OnChildRemoved(CVAsset* c) override { Note("ChildRemoved", Name(c)); }
    void OnBufferReleased(int32_t kind, CGUID id) override
    {
        // Of the id just the last word is logged, so CGUID(0, 0, 0, 77) appears as 77.
        Note("BufferReleased", std::to_string(kind) + "," + std::to_string(id.GetWord(3)));
    }
    void OnBufferChanged(int32_t kind, CGUID id, CSharedBuffer* b) override
    {
        Note("BufferChanged", std::to_string(kind) + "," + std::to_string(id.GetWord(3)) + "," + Name(b));
    }
    void OnTimeContextRunning(int32_t running, CVAsset* a) override
    {
        Note("TimeContextRunning", std::to_string(running) + "," + Name(a));
    }
    void OnAssetDetached(CVAsset* a, CVAsset* timeParent) override
    {
        Note("AssetDetached", Name(a) + "," + Name(timeParent));
    }

    // Runs after each call is logged, with the operation's name.
    std::function<void(const std::string&)> m_Action;

private:
    void Note(const std::string& operation, const std::string& arguments)
    {
        // Logged before the action runs, so whatever the action sets off appears after the call
        // that caused it.
        m_Log.push_back(m_Tag + ":" + operation + "(" + arguments + ")");
        if (m_Action)
            m_Action(operation);
    }
    std::string m_Tag;
    std::vector<std::string>& m_Log;
};

struct NotifyCase {
    std::function<void(CEventDispatch&)> notify;
    // The expected text without the "L:" tag, which the loop puts in front.
    const char* heard;
};

TEST(EventDispatch, EachNotificationReachesItsOperationWithItsArguments)
{
    const CGUID id(0, 0, 0, 77);
    const NotifyCase cases[] = {
        {[](CEventDispatch& d) { d.NotifyAssetAdded(5, Asset(1)); }, "AssetAdded(5,1)"},
        {[](CEventDispatch& d) { d.NotifyAssetRemoved(6, Asset(2)); }, "AssetRemoved(6,2)"},
        {[](CEventDispatch& d) { d.NotifyAssetAttached(Asset(1), Asset(2)); }, "AssetAttached(1,2)"},
        {[](CEventDispatch& d) { d.NotifyChildDetached(Asset(2), Asset(3)); }, "ChildDetached(2,3)"},
        {[](CEventDispatch& d) { d.NotifyAssetChanged(Asset(3)); }, "AssetChanged(3)"},
        {[](CEventDispatch& d) { d.NotifyAssetCopied(Asset(1), Asset(3)); }, "AssetCopied(1,3)"},
        {[](CEventDispatch& d) { d.NotifySlideEntered(Asset(0)); }, "SlideEntered(0)"},
        {[](CEventDispatch& d) { d.NotifyAssetActivated(Asset(1)); }, "AssetActivated(1)"},
        {[](CEventDispatch& d) { d.NotifyAssetDeactivated(Asset(2)); }, "AssetDeactivated(2)"},
        {[](CEventDispatch& d) { d.NotifyChildRemoved(Asset(3)); }, "ChildRemoved(3)"},
        {[&](CEventDispatch& d) { d.NotifyBufferReleased(16, id); }, "BufferReleased(16,77)"},
        {[&](CEventDispatch& d) { d.NotifyBufferChanged(1, id, Buffer(2)); }, "BufferChanged(1,77,2)"},
        {[](CEventDispatch& d) { d.NotifyTimeContextRunning(1, Asset(0)); }, "TimeContextRunning(1,0)"},
        {[](CEventDispatch& d) { d.NotifyAssetDetached(Asset(3), nullptr); }, "AssetDetached(3,null)"},
    };
    CEventDispatch dispatch;
    for (const NotifyCase& c : cases)
        c.notify(dispatch);  // nobody listens yet

    std::vector<std::string> log;
    CRecorder listener("L", log);
    dispatch.AddListener(&listener);
    for (const NotifyCase& c : cases) {
        // Clearing for each case means the log must hold exactly one entry, so a second operation
        // called by mistake would show.
        log.clear();
        c.notify(dispatch);
        EXPECT_EQ(log, std::vector<std::string>{std::string("L:") + c.heard});
    }
}

TEST(EventDispatch, ListenersHearInTheOrderTheyWereAdded)
{
    std::vector<std::string> log;
    CRecorder a("a", log), b("b", log), c("c", log);
    CEventDispatch dispatch;
    dispatch.AddListener(&a);
    dispatch.AddListener(&b);
    dispatch.AddListener(&c);
    // Adding a listener again takes it from its old place, giving b, c, a, and the count stays at
    // 3. CEventController differs here: it leaves a known listener where it is.
    dispatch.AddListener(&a);  // moves to the end
    // A null listener is ignored and leaves the count as it was.
    dispatch.RemoveListener(nullptr);
    dispatch.NotifyAssetChanged(Asset(1));
    EXPECT_EQ(log, (std::vector<std::string>{"b:AssetChanged(1)", "c:AssetChanged(1)", "a:AssetChanged(1)"}));
    EXPECT_EQ(dispatch.GetListenerCount(), 3);
}

TEST(EventDispatch, ListenersMayComeAndGoDuringANotification)
{
    std::vector<std::string> log;
    CRecorder a("a", log), b("b", log), c("c", log), d("d", log);
    CEventDispatch dispatch;
    dispatch.AddListener(&a);
    dispatch.AddListener(&b);
    dispatch.AddListener(&c);
    b.m_Action = [&](const std::string&) {
        dispatch.RemoveListener(&b);
        // The walk follows the live list, so d is called in this same notification, after c. In
        // CEventController a newcomer has to wait for the next delivery.
        dispatch.AddListener(&d);
    };
    dispatch.NotifySlideEntered(Asset(0));
    EXPECT_EQ(log, (std::vector<std::string>{"a:SlideEntered(0)", "b:SlideEntered(0)", "c:SlideEntered(0)",
                                             "d:SlideEntered(0)"}));
    log.clear();
    dispatch.NotifySlideEntered(Asset(1));
    EXPECT_EQ(log, (std::vector<std::string>{"a:SlideEntered(1)", "c:SlideEntered(1)", "d:SlideEntered(1)"}));
}

TEST(EventDispatch, ANestedNotificationOnTheSameThreadGetsThrough)
{
    std::vector<std::string> log;
    CRecorder a("a", log), b("b", log), c("c", log);
    CEventDispatch dispatch;
    dispatch.AddListener(&a);
    dispatch.AddListener(&b);
    dispatch.AddListener(&c);
    a.m_Action = [&](const std::string& operation) {
        // The check stops a from nesting again when it hears the AssetDetached that it sent
        // itself, which would otherwise never end.
        if (operation == "ChildDetached")
            dispatch.NotifyAssetDetached(Asset(2), Asset(1));
    };
    // Inside the nested walk, b leaves: the outer walk must go on with c, once.
    b.m_Action = [&](const std::string& operation) {
        if (operation == "AssetDetached")
            dispatch.RemoveListener(&b);
    };
    // The outer walk calls a, whose nested walk runs through a, b and c and drops b on the way.
    // Back outside, c is next, so b never hears ChildDetached.
    dispatch.NotifyChildDetached(Asset(1), Asset(2));
    EXPECT_EQ(log, (std::vector<std::string>{"a:ChildDetached(1,2)", "a:AssetDetached(2,1)", "b:AssetDetached(2,1)",
                                             "c:AssetDetached(2,1)", "c:ChildDetached(1,2)"}));
}

TEST(EventDispatch, AListenerExceptionEndsTheNotificationAndReleasesTheLock)
{
    std::vector<std::string> log;
    CRecorder a("a", log), b("b", log);
    CEventDispatch dispatch;
    dispatch.AddListener(&a);
    dispatch.AddListener(&b);
    a.m_Action = [](const std::string&) { ZV_THROW(kErrorGeneric); };
    EXPECT_THROW(dispatch.NotifyAssetActivated(Asset(1)), CZVExceptionClass);
    // The exception leaves the walk at once, so b is not called.
    EXPECT_EQ(log, std::vector<std::string>{"a:AssetActivated(1)"});

    a.m_Action = nullptr;
    // A different thread is needed to show that the lock is free: the same thread could enter
    // again even if it were still held.
    auto other = std::async(std::launch::async, [&] { dispatch.NotifyAssetActivated(Asset(2)); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    other.get();
    // One entry from the notification that threw, plus one each from a and b.
    EXPECT_EQ(log.size(), 3u);
}

// A second thread notifies while the first is inside a notification (and
// nests another one there): its walk starts only after the first has ended.
// The log has no lock of its own, so under the thread sanitizer a dispatcher
// that let both walks run at once shows up as a race.
TEST(EventDispatch, AnotherThreadWaitsForTheRunningNotification)
{
    std::vector<std::string> log;
    CRecorder listener("L", log);
    CEventDispatch dispatch;
    dispatch.AddListener(&listener);
    CConditional inside, otherStarting, proceed;
    listener.m_Action = [&](const std::string& operation) {
        // Lets just the very first call through. The nested AssetChanged has another name, and the
        // second thread's AssetActivated finds more than one entry in the log.
        if (operation != "AssetActivated" || log.size() != 1)
            return;
        inside.Signal();
        // Keeps the first thread inside its notification, with the lock held, until the test has
        // seen the second one start.
        proceed.Wait();
        dispatch.NotifyAssetChanged(Asset(1));
        log.push_back("end of first");
    };

    auto first = std::async(std::launch::async, [&] { dispatch.NotifyAssetActivated(Asset(1)); });
    // The second thread is not created until the first is known to be inside its notification,
    // which fixes who comes first.
    ASSERT_TRUE(inside.Wait(10000));
    auto second = std::async(std::launch::async, [&] {
        // Says that the thread is about to notify, not that it is already blocked. The expected
        // log is the same either way, because the lock decides the order.
        otherStarting.Signal();
        dispatch.NotifyAssetActivated(Asset(2));
    });
    EXPECT_TRUE(otherStarting.Wait(60000));
    proceed.Signal();
    ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Passes on an exception from the thread, and the log is read after both threads are done with
    // it.
    first.get();
    second.get();
    EXPECT_EQ(log, (std::vector<std::string>{"L:AssetActivated(1)", "L:AssetChanged(1)", "end of first",
                                             "L:AssetActivated(2)"}));
}

}  // namespace
