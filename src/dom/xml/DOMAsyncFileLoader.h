// Loads an address on a worker of the presentation's load pool (a few
// threads every document shares; a load past them waits its turn) and brings
// the reader's notifications back to the thread that runs the scripts as
// custom events of the presentation ("_loadProgress", "_loadComplete",
// "_loadError", each carrying the load's number as "_FileLoaderID").
// Notifications of a load that a newer one replaced are dropped on arrival.
#pragma once

#include <atomic>
#include <memory>

#include "dom/xml/DOMFileReader.h"
#include "dom/xml/DOMListeners.h"
#include "foundation/objects/ListenerList.h"
#include "foundation/threads/WorkerPool.h"
#include "foundation/values/GUID.h"
#include "properties/events/Event.h"
#include "properties/events/IEventListener.h"

class IEventPoster;

class CDOMAsyncFileLoader : public IDOMFileLoaderListener, public IEventListener {
public:
    // What the reader of a load holds before its first byte.
    static constexpr size_t kReaderBytes = sizeof(CDOMFileReader) + CDOMFileReader::kReservedBytes;

    // Registers the three event names with the poster for a target of its
    // own. Without a pool the loader makes one of a single thread.
    CDOMAsyncFileLoader(IEventPoster* poster, int32_t presentationId, std::shared_ptr<CWorkerPool> pool,
                        const CDOMLoadLimits& limits = {});
    // Stops a load under way (waiting for its worker) and unregisters.
    ~CDOMAsyncFileLoader() override;

    // Script thread only, as every operation here but the reader's side.
    void AddListener(IDOMFileLoaderListener* listener);
    void RemoveListener(IDOMFileLoaderListener* listener);
    // Stops the previous load, then queues reading the address as the
    // origin policy allowed it (CDOMFileReader).
    void Load(CAllowedAddress address);
    // A load still queued never starts; one under way is aborted and waited for.
    void Stop();
    // The bytes of the finished load, handed out once; null before a load
    // completed and after they were taken.
    CInputStream* TakeLoadedStream();

    // The custom events, on the script thread.
    bool OnEvent(const CEvent& event) override;

    // The reader's side, on the worker thread.
    void OnLoadProgress(int32_t bytesRead) override;
    void OnLoadComplete() override;
    void OnLoadError(int32_t code) override;

private:
    void Run();
    void Post(int32_t eventId, const CString& parameter, int32_t value);

    IEventPoster* m_Poster;
    int32_t m_PresentationId;
    CDOMLoadLimits m_Limits;
    CGUID m_Target;
    int32_t m_ProgressId = 0;
    int32_t m_CompleteId = 0;
    int32_t m_ErrorId = 0;
    std::unique_ptr<CDOMFileReader> m_Reader;
    int32_t m_LoadNumber = 0;
    CListenerList<IDOMFileLoaderListener> m_Listeners;
    // Written by the script thread only while no worker runs.
    CEvent m_Template;
    std::shared_ptr<CWorkerPool> m_Pool;
    uint64_t m_Job = 0;  // the pool's ticket of the current load
    // Read by the worker after every chunk, set by the script thread.
    std::atomic<bool> m_Stop{true};
    // Set by the worker before it posts completion.
    std::atomic<bool> m_Done{false};
    bool m_StreamTaken = false;
};
