/*
 * Runs the loads of one presentation, either at once on the caller's thread or each on a thread of
 * its own. A threaded load is entered in a map under a fresh id, and its thread gets a report
 * event carrying that id. Reports come back through three listeners registered on the
 * presentation, and the id leads each to its load. Completed or stopped loads move from the map to
 * a finished list, and ProcessFrame deletes them. It has to be called regularly, or the parsed
 * trees of finished loads stay in memory.
 */
#include "playback/presentation/PresentationLoader.h"
#include "foundation/memory/ReturnFreedMemory.h"

#include "foundation/bytes/Stream.h"
#include "foundation/errors/ZVException.h"
#include "loading/CanonicalLoadThread.h"
#include "playback/presentation/EventPoster.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationLoadData.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventSourceManager.h"
#include "zmfile/reader/ZVFileParser.h"

namespace {

const char16_t kLoaderIdParameter[] = u"_loaderID";

int32_t LoaderIdOf(const CEvent& event)
{
    const CAttribute* id = event.FindParameter(CString(kLoaderIdParameter));
    // Zero is a safe answer for a missing id: threaded loads are numbered from 1, so FindLoad
    // finds nothing and the report is ignored.
    return id ? id->AsLong() : 0;
}

}  // namespace

CPresentationLoader::CPresentationLoader(CPresentation* presentation)
    : m_Presentation(presentation), m_EventSources(std::make_unique<CEventSourceManager>())
{
    ZV_CHECK(presentation != nullptr, kErrorGeneric, "a loader without a presentation");
    CEventController* registry = presentation->GetEventRegistry();
    ZV_CHECK(registry != nullptr, kErrorGeneric, "a loader without an event registry");
    // The same three ids are later given to each thread as its callback ids, which is what brings
    // the thread's reports to the listeners added below.
    m_ProgressId = registry->GetEventId(CString(u"_onLoaderProgress"));
    m_ErrorId = registry->GetEventId(CString(u"_onLoaderError"));
    m_CompleteId = registry->GetEventId(CString(u"_onLoaderComplete"));
    m_CompleteListener = std::make_unique<CLoaderEventListener>(this, &CPresentationLoader::OnLoadComplete);
    m_ProgressListener = std::make_unique<CLoaderEventListener>(this, &CPresentationLoader::OnLoadProgress);
    m_ErrorListener = std::make_unique<CLoaderEventListener>(this, &CPresentationLoader::OnLoadError);
    // Reports are targeted at this GUID as well, so listeners and reports meet on it.
    const CGUID& target = presentation->GetGuid();
    registry->AddListener(target, m_CompleteId, m_CompleteListener.get());
    registry->AddListener(target, m_ProgressId, m_ProgressListener.get());
    registry->AddListener(target, m_ErrorId, m_ErrorListener.get());
}

CPresentationLoader::~CPresentationLoader()
{
    // An exception leaving a destructor would end the program, so it is swallowed. Loads that were
    // not stopped are then destroyed with the members, each waiting for its thread.
    try {
        StopAll();
    } catch (...) {
    }
    if (CEventController* registry = m_Presentation->GetEventRegistry()) {
        const CGUID& target = m_Presentation->GetGuid();
        // The registry was given plain pointers, so the listeners must be taken out before their
        // owners destroy them.
        registry->RemoveListener(target, m_CompleteId, m_CompleteListener.get());
        registry->RemoveListener(target, m_ProgressId, m_ProgressListener.get());
        registry->RemoveListener(target, m_ErrorId, m_ErrorListener.get());
    }
}

void CPresentationLoader::LoadSynchronously(CInputStream* stream, bool ownsStream)
{
    // The load data owns the stream from here, so a failure cannot leak it.
    auto load = std::make_unique<CPresentationLoadData>(0, m_Presentation);
    load->SetStream(stream, ownsStream);
    load->CreateActivator(false);
    // A stream that does not parse fails the load with the parser's code,
    // like any other failure here; the presentation stays as it was.
    CCanonicalLoader& loader = load->GetCanonicalLoader();
    // The parser's reason goes with it, for the failed open's log line.
    if (!loader.Load(stream, nullptr)) {
        // Both branches raise the parser's code; a bad header only gets a clearer message.
        if (loader.GetLastError() == kErrorBadHeader)
            ZV_THROW_DETAIL(kErrorBadHeader, "not a presentation", loader.GetLastReason());
        ZV_THROW_DETAIL(loader.GetLastError(), "the presentation does not parse", loader.GetLastReason());
    }
    load->Realize();
    load->Activate(false);
}

int32_t CPresentationLoader::LoadAsynchronously(CInputStream* stream, bool ownsStream)
{
    // Counted up before use, so the first load gets 1 and GetNextLoaderId then answers 2. A failed
    // start still uses up its number.
    const int32_t loaderId = ++m_LastLoaderId;
    CEvent report;
    report.SetTarget(m_Presentation->GetGuid());
    report.SetParameter(CString(kLoaderIdParameter), CAttribute(loaderId));
    report.SetParameter(CString(u"_presentationID"), CAttribute(m_Presentation->GetId()));

    auto load = std::make_unique<CPresentationLoadData>(loaderId, m_Presentation);
    load->SetStream(stream, ownsStream);
    auto thread = std::make_unique<CCanonicalLoadThread>(stream, &load->GetCanonicalLoader(), report);
    // Ownership passes to the load and then to the map, so this plain pointer is kept for the
    // calls that follow. It stays valid because the load owns the thread until it is deleted.
    CCanonicalLoadThread* started = thread.get();
    // Has to precede CreateActivator, which prepares components during reading only if it finds a
    // thread.
    load->SetLoadThread(std::move(thread));
    load->CreateActivator(false);
    // Entered before the thread starts, so that even its first report finds the load.
    m_Loads[loaderId] = std::move(load);
    started->SetCallbackIds(m_Presentation->GetLoadEventSink(), m_Presentation->GetId(), m_ProgressId, m_ErrorId,
                            m_CompleteId);
    started->Start();
    return loaderId;
}

int32_t CPresentationLoader::LoadAsynchronouslyIntoAsset(const CAssetLoadRequest& request)
{
    if (!request.stream || !request.targetId || !request.timeParentId) {
        // No load exists yet to take over the stream, so an owned one is deleted here. A null time
        // parent pointer is refused, while a pointer to the zero id is valid and means there is no
        // time parent.
        if (request.ownsStream)
            delete request.stream;
        ZV_THROW(kErrorGeneric, "a load into an asset without a stream or target");
    }
    const int32_t loaderId = ++m_LastLoaderId;
    CEvent report;
    report.SetTarget(m_Presentation->GetGuid());
    report.SetParameter(CString(kLoaderIdParameter), CAttribute(loaderId));

    auto load = std::make_unique<CPresentationLoadData>(loaderId, m_Presentation);
    load->SetStream(request.stream, request.ownsStream != 0);
    // The ids are copied into the load, so the request and what it points to need to last only for
    // this call.
    load->SetAssetTarget(*request.targetId, *request.timeParentId, request.assignNewIds != 0, request.recordValue,
                         true);
    auto thread = std::make_unique<CCanonicalLoadThread>(request.stream, &load->GetCanonicalLoader(), report);
    CCanonicalLoadThread* started = thread.get();
    load->SetLoadThread(std::move(thread));
    load->CreateActivator(request.reuseByContent != 0);
    m_Loads[loaderId] = std::move(load);
    started->SetCallbackIds(m_Presentation->GetLoadEventSink(), m_Presentation->GetId(), m_ProgressId, m_ErrorId,
                            m_CompleteId);
    started->Start();
    return loaderId;
}

bool CPresentationLoader::OnLoadProgress(const CEvent& event)
{
    CPresentationLoadData* load = FindLoad(LoaderIdOf(event));
    return load ? load->OnLoadProgress(event) : false;
}

bool CPresentationLoader::OnLoadError(const CEvent& event)
{
    // An error does not take the load out of the map. It still counts in GetLoadCount until a
    // completion report, StopLoad or StopAll removes it.
    CPresentationLoadData* load = FindLoad(LoaderIdOf(event));
    return load ? load->OnLoadError(event) : false;
}

bool CPresentationLoader::OnLoadComplete(const CEvent& event)
{
    const int32_t loaderId = LoaderIdOf(event);
    CPresentationLoadData* load = FindLoad(loaderId);
    bool result = false;
    try {
        result = load ? load->OnLoadComplete(event) : false;
    } catch (...) {
        // Removal goes by id because a listener may already have stopped this load during the
        // call; the second removal then finds no entry and does nothing.
        RemoveLoad(loaderId);
        throw;
    }
    RemoveLoad(loaderId);
    return result;
}

void CPresentationLoader::RemoveLoad(int32_t loaderId)
{
    // The search needs no lock, since only the control thread changes the map.
    const auto found = m_Loads.find(loaderId);
    if (found == m_Loads.end())
        return;
    CScopedLock lock(m_Lock);
    // Moved to the list before the entry is erased, as erasing first would delete the load on the
    // spot and wait for its thread inside the lock.
    m_FinishedLoads.push_back(std::move(found->second));
    m_Loads.erase(found);
}

void CPresentationLoader::ProcessFrame()
{
    std::vector<std::unique_ptr<CPresentationLoadData>> finished;
    {
        CScopedLock lock(m_Lock);
        // Swapping keeps the lock short. A load that finishes after this point waits for the next
        // call.
        finished.swap(m_FinishedLoads);
    }
    if (finished.empty())
        return;
    // Deleted outside the lock: each waits for its thread.
    finished.clear();
    // Each held its file's whole tree until now.
    ReturnFreedMemoryToSystem();
}

void CPresentationLoader::StopLoad(int32_t loaderId)
{
    CPresentationLoadData* load = FindLoad(loaderId);
    if (!load)
        return;
    // The load is only retired here and deleted at the next frame. Reports still on their way find
    // no entry under its id and are dropped.
    load->StopThread();
    RemoveLoad(loaderId);
}

void CPresentationLoader::StopAll()
{
    // Each pass takes the first entry afresh, because RemoveLoad erases it and so ends any
    // iterator to it. With loads 2 and 5, load 2 goes first, then 5, and the loop ends on the
    // empty map.
    while (!m_Loads.empty()) {
        const int32_t loaderId = m_Loads.begin()->first;
        CPresentationLoadData* load = m_Loads.begin()->second.get();
        // StopThread raises an error for a load without a thread, which would break off the loop.
        if (load->GetLoadThread())
            load->StopThread();
        RemoveLoad(loaderId);
    }
    // When the destructor calls StopAll, this reaches the ProcessFrame of this class, even if a
    // derived class overrides it.
    ProcessFrame();
}

CPresentationLoadData* CPresentationLoader::FindLoad(int32_t loaderId) const
{
    const auto found = m_Loads.find(loaderId);
    // The map keeps ownership; the pointer lasts until the load is deleted, which is after its
    // removal.
    return found == m_Loads.end() ? nullptr : found->second.get();
}

int32_t CPresentationLoader::GetLoadCount() const
{
    return static_cast<int32_t>(m_Loads.size());
}

int64_t CPresentationLoader::ReportMemory() const
{
    // An estimate from object sizes: trees, streams and threads are not added. Two running loads
    // and one finished give three listeners, two map pairs, three load objects and the event
    // sources' own figure.
    int64_t bytes = 3 * int64_t{sizeof(CLoaderEventListener)};
    bytes += static_cast<int64_t>(m_Loads.size()) *
             int64_t{sizeof(std::pair<const int32_t, void*>) + sizeof(CPresentationLoadData)};
    bytes += m_EventSources->GetMemoryUsage();
    CScopedLock lock(m_Lock);
    bytes += static_cast<int64_t>(m_FinishedLoads.size()) * int64_t{sizeof(CPresentationLoadData)};
    return bytes;
}
