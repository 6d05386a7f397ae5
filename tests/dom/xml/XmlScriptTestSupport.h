// Scripts with the XML classes in a presentation of their own: a stand-in
// for the presentation's services (its base address and event poster), and
// a poster that queues the custom events of background loads until the test
// delivers them on its own thread, as the player's control thread would.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "dom/DomScriptTestSupport.h"
#include "dom/xml/XmlClasses.h"
#include "foundation/net/OriginPolicy.h"
#include "playback/presentation/EventPoster.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "properties/events/Event.h"
#include "properties/events/IEventListener.h"
#include "script/dom/DOMObjectData.h"

class CQueuedEventPoster : public IEventPoster {
public:
    void PostLoadEvent(const CEvent& event, int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Queue.push_back(event);
    }
    // Listeners are kept by target alone, so a second one for the same target replaces the first,
    // whatever its event name. The id returned depends on the name alone.
    int32_t AddEventListener(const CGUID& target, const CString& name, IEventListener* listener, int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Listeners[target] = listener;
        auto found = m_Ids.find(name.ToU16String());
        // The first new name gets 1, the next 2; a known name keeps its id. Entries are never
        // erased, so the map's size plus one is always unused.
        if (found == m_Ids.end())
            found = m_Ids.emplace(name.ToU16String(), static_cast<int32_t>(m_Ids.size()) + 1).first;
        return found->second;
    }
    // Drops the target's listener whichever name or listener is passed, and returns 1 even when
    // none was registered.
    int32_t RemoveEventListener(const CGUID& target, const CString&, IEventListener*, int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Listeners.erase(target);
        return 1;
    }
    void RemoveEventTarget(const CGUID& target, int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Listeners.erase(target);
    }

    // Delivers what is queued; the number delivered.
    int32_t Deliver()
    {
        int32_t delivered = 0;
        while (true) {
            CEvent event;
            IEventListener* listener = nullptr;
            {
                // The lock covers only the taking of one event. OnEvent runs without it, because a
                // listener that posts or unregisters would otherwise block on this non-recursive
                // mutex.
                std::lock_guard<std::mutex> lock(m_Lock);
                if (m_Queue.empty())
                    return delivered;
                event = m_Queue.front();
                m_Queue.pop_front();
                // The listener is looked up at delivery, not at posting, so an event whose target
                // has gone by then is dropped.
                auto found = m_Listeners.find(event.GetTarget());
                listener = found == m_Listeners.end() ? nullptr : found->second;
            }
            if (listener)
                listener->OnEvent(event);
            // Dropped events count too, and so do those a listener posts while this loop runs.
            ++delivered;
        }
    }
    // Delivers until the condition holds; false when it did not within the limit.
    bool DeliverUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the clock, so one that already holds succeeds without
        // delivering anything.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Sleeps only after an empty round; while events keep coming, the condition is tested
            // again at once.
            if (Deliver() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    std::mutex m_Lock;
    std::deque<CEvent> m_Queue;
    std::map<CGUID, IEventListener*> m_Listeners;
    std::map<std::u16string, int32_t> m_Ids;
};

class CXmlTestServices : public IPresentationScriptServices {
public:
    int32_t GetId() const override { return 7; }
    CVAsset* CreateAssetFromSource(int32_t) override { return nullptr; }
    CVAsset* InstantiateByName(int32_t, const CString&) override { return nullptr; }
    int32_t GetCurrentTime() override { return 0; }
    void SetClockAndStart(int32_t) override {}
    bool CompleteMediaActivation(const CString&) override { return false; }
    void LockScene() override {}
    void UnlockScene() override {}
    CString DumpLibrary() override { return CString(); }
    const CString& GetBaseURL() const override { return baseURL; }
    // The policy of a presentation opened from the base address unless a test set one.
    std::shared_ptr<COriginPolicy> GetOriginPolicy() const override
    {
        // Built anew from the current base address on each call, so a test may change baseURL
        // until the policy is asked for.
        return policy ? policy : COriginPolicy::ForSource(baseURL);
    }
    CEventDispatch* GetEventDispatch() const override { return nullptr; }
    CEventController* GetEventRegistry() const override { return nullptr; }
    // The getter is const but posting changes the queue, hence the cast.
    IEventPoster* GetLoadEventSink() const override { return const_cast<CQueuedEventPoster*>(&poster); }
    int32_t GetPresentationWidth() const override { return 0; }
    int32_t GetPresentationHeight() const override { return 0; }
    bool GetLatestEvent(CEvent*, CString*) override { return false; }
    IVAssetMediator* GetMediator() const override { return nullptr; }
    void CollectGarbage() override {}

    CString baseURL;
    std::shared_ptr<COriginPolicy> policy;
    CQueuedEventPoster poster;
};

class XmlScriptTest : public DomScriptTest {
protected:
    void SetUp() override
    {
        InstallXmlScriptClasses();
        DomScriptTest::SetUp();
        // Taken from the services so that both report the same id.
        data.presentationId = services.GetId();
        data.services = &services;
        engine.GetGlobalObject()->SetDOMObjectData(&data);
    }

    CXmlTestServices services;
    CDOMObjectData data;
};
