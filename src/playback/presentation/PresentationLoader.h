// Loads a presentation's streams, on the caller's thread or on load threads
// of their own. Each load in flight has a loader id (1, 2, 3 ... per loader);
// the threads' reports come back on the control thread as the presentation's
// "_onLoaderProgress", "_onLoaderError" and "_onLoaderComplete" events, which
// the loader hands to the load of that id. A completed load is deleted at the
// next frame, since deleting it waits for its thread.
//
// Control thread only; the lock guards the finished loads and the removal of
// map entries.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/threads/CriticalSection.h"
#include "foundation/values/GUID.h"
#include "properties/events/IEventListener.h"

class CEvent;
class CEventSourceManager;
class CInputStream;
class CPresentation;
class CPresentationLoadData;
class CPresentationLoader;

// Hands the events of one registration to one loader operation.
class CLoaderEventListener : public IEventListener {
public:
    using Handler = bool (CPresentationLoader::*)(const CEvent&);
    CLoaderEventListener(CPresentationLoader* owner, Handler handler) : m_Owner(owner), m_Handler(handler) {}
    bool OnEvent(const CEvent& event) override { return (m_Owner->*m_Handler)(event); }

private:
    CPresentationLoader* m_Owner;
    Handler m_Handler;
};

// A load into an existing asset, as the presentation asks for it.
struct CAssetLoadRequest {
    CInputStream* stream = nullptr;
    int32_t ownsStream = 1;
    const CGUID* targetId = nullptr;
    const CGUID* timeParentId = nullptr;
    uint8_t assignNewIds = 1;
    int32_t recordValue = 0;
    uint8_t reuseByContent = 0;
};

class CPresentationLoader {
public:
    // Without a presentation or its event registry 0x80004005.
    explicit CPresentationLoader(CPresentation* presentation);
    CPresentationLoader(const CPresentationLoader&) = delete;
    CPresentationLoader& operator=(const CPresentationLoader&) = delete;
    // Stops what still runs, then leaves the registry.
    virtual ~CPresentationLoader();

    // Loads the whole presentation here and now; fires nothing. A stream that
    // does not parse changes nothing; every other failure is raised. The
    // stream is deleted in every case when owned.
    void LoadSynchronously(CInputStream* stream, bool ownsStream);
    // Starts a whole-presentation load on a thread; answers its loader id.
    int32_t LoadAsynchronously(CInputStream* stream, bool ownsStream);
    // Starts a load into the request's target asset on a thread; answers its
    // loader id. A request without a stream or ids raises 0x80004005; the
    // load owns the stream (when told) from here on, also on a throw.
    int32_t LoadAsynchronouslyIntoAsset(const CAssetLoadRequest& request);

    // The reports of the load named by "_loaderID"; one not running is ignored.
    bool OnLoadProgress(const CEvent& event);
    bool OnLoadError(const CEvent& event);
    // The load is finished afterwards, found or not.
    bool OnLoadComplete(const CEvent& event);

    // Deletes the finished loads.
    virtual void ProcessFrame();
    // Stops the thread (it has ended on return) and finishes the load.
    void StopLoad(int32_t loaderId);
    // Every load, lowest id first, then the finished ones are deleted.
    virtual void StopAll();
    CPresentationLoadData* FindLoad(int32_t loaderId) const;
    // The id the next asynchronous load will get.
    int32_t GetNextLoaderId() const { return m_LastLoaderId + 1; }
    int32_t GetLoadCount() const;
    // The bytes held besides the loader object itself.
    int64_t ReportMemory() const;

private:
    void RemoveLoad(int32_t loaderId);

    CPresentation* m_Presentation;
    std::unique_ptr<CLoaderEventListener> m_CompleteListener;
    std::unique_ptr<CLoaderEventListener> m_ProgressListener;
    std::unique_ptr<CLoaderEventListener> m_ErrorListener;
    std::map<int32_t, std::unique_ptr<CPresentationLoadData>> m_Loads;
    std::vector<std::unique_ptr<CPresentationLoadData>> m_FinishedLoads;
    int32_t m_LastLoaderId = 0;
    int32_t m_ProgressId = 0;
    int32_t m_ErrorId = 0;
    int32_t m_CompleteId = 0;
    std::unique_ptr<CEventSourceManager> m_EventSources;
    mutable CCriticalSection m_Lock;
};
