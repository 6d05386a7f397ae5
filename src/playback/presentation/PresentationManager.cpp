/*
 * Owns a player's presentations in a map by id and runs loads and saves against them. A load looks
 * its presentation up, sets the base URL and hands the stream to that presentation's loader; an
 * asynchronous one leaves a pending record whose handlers bring the error or completion event back
 * here. Completion goes through the same activation step as a synchronous load. The lock guards
 * the map and the base URL and is let go before calls that may wait or look presentations up.
 * Pending records point at presentations without owning them, so they must go before the
 * presentations do.
 */
#include "playback/presentation/PresentationManager.h"

#include <algorithm>

#include "components/traversal/PixelRect.h"
#include "foundation/bytes/ReplacingFileOutputStream.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/Connection.h"
#include "foundation/threads/ThreadWatch.h"
#include "loading/ICECoordinator.h"
#include "playback/player/PlayerHost.h"
#include "playback/player/PlayerServices.h"
#include "playback/presentation/ParamHolderRegistry.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationLoader.h"
#include "playback/presentation/SaveRequest.h"
#include "playback/presentation/Transmogrifier.h"
#include "properties/attributes/Attribute.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/IEventListener.h"

// One asynchronous load in flight: the manager's handlers of its error and
// completion (registered while the record lives), the id the load got, and
// the connection its stream came from.
struct CPresentationManager::PendingLoad {
    // Not owned. The record must be erased before the presentation is destroyed, which
    // DestroyPresentation and the manager's destructor both see to.
    CPresentation* presentation = nullptr;
    int32_t loaderId = 0;
    // Null when the load was started with a bare stream. Otherwise it must last as long as the
    // load, since the loader may be reading a stream that belongs to it.
    std::unique_ptr<CConnection> connection;
    // Last, so the handlers go before the connection.
    std::unique_ptr<CParamHolderRegistry> handlers;
};

// Turns a listener call into a call of one of the manager's member functions, so one class serves
// both the error and the completion event.
class CPresentationManager::CPendingLoadListener : public IEventListener {
public:
    using Handler = bool (CPresentationManager::*)(const CEvent&);
    CPendingLoadListener(CPresentationManager* manager, Handler handler) : m_Manager(manager), m_Handler(handler) {}
    bool OnEvent(const CEvent& event) override { return (m_Manager->*m_Handler)(event); }

private:
    // Not owned; the manager clears its pending records first in its destructor.
    CPresentationManager* m_Manager;
    Handler m_Handler;
};

CPresentationManager::CPresentationManager() = default;

CPresentationManager::~CPresentationManager()
{
    // The records go first: their handlers are registered with presentations that are still alive
    // here.
    m_PendingLoads.clear();
    // Destroyed outside the lock: their teardown waits for threads that
    // look presentations up.
    std::map<int32_t, std::unique_ptr<CPresentation>> presentations;
    {
        CScopedLock lock(m_Lock);
        // The swap leaves an empty map behind, so a thread that looks an id up during the teardown
        // gets null and not a half destroyed presentation. The local map frees the presentations
        // when the function ends, after the inner scope has released the lock.
        presentations.swap(m_Presentations);
    }
}

bool CPresentationManager::Initialize(int32_t playerId, IPlayerServices* services)
{
    m_PlayerId = playerId;
    m_Services = services;
    return true;
}

void CPresentationManager::Shutdown()
{
    // Loads stop while their presentations and loaders still exist; the leak report destroys those
    // next.
    StopPendingLoads();
    ReportLeaks();
    // Destroying the active presentation has reset the id already. This covers an active id that
    // names no presentation, since SetActivePresentation does not check the id.
    m_ActiveId.store(0, std::memory_order_release);
}

int32_t CPresentationManager::CreatePresentation()
{
    auto presentation = std::make_unique<CPresentation>(this, m_Services ? &m_Services->GetTimeSource() : nullptr);
    const int32_t id = presentation->GetId();
    // Registration puts the raw pointer into the map while the local pointer still owns it. If
    // registration throws, it has taken the entry out again and the local pointer frees the
    // presentation. On 0 the local one must let go, or it would be freed twice.
    const int32_t result = RegisterPresentation(presentation.get());
    ZV_THROW_IF_FAILED(result, kErrorRegisterFailed, "the new presentation was not registered");
    if (result == 0) {
        CPresentation* made = presentation.release();  // the map holds it now
        // Erasing first keeps each address in the list once, so OnViewRect reaches a presentation
        // a single time.
        std::erase(m_ViewListeners, made);
        m_ViewListeners.push_back(made);
    }
    return id;
}

int32_t CPresentationManager::RegisterPresentation(CPresentation* presentation)
{
    {
        CScopedLock lock(m_Lock);
        ZV_CHECK(presentation != nullptr, kErrorNoPresentation, "no presentation to register");
        // Tested before the map takes ownership, so a refused presentation is untouched and still
        // the caller's.
        if (m_Presentations.count(presentation->GetId()) != 0)
            return 1;
        m_Presentations.emplace(presentation->GetId(), std::unique_ptr<CPresentation>(presentation));
    }
    // Runs after the lock is released, with the presentation already findable by id. Without
    // services it stays registered but is not initialized.
    if (m_Services) {
        presentation->StartRun(m_Services->GetPlayerEnding());
        presentation->SetTimeSource(m_Services->GetTimeSource());
        presentation->SetInterpreterCoordinator(m_Services->GetInterpreterCoordinator());
        try {
            presentation->Initialize(m_PlayerId, m_Services->GetScriptHost(), m_Services->GetCursorInterface(),
                                     m_Services->GetSizeInterface(), m_Services->GetRequestInterface(),
                                     m_Services->GetEventPoster(), m_Services->GetKeyStateSource());
            presentation->AddInfoObjects(*m_Services);
        } catch (...) {
            // Not kept half made: the caller still owns it.
            CScopedLock lock(m_Lock);
            // Released before the erase, because erasing an owning entry would delete an object
            // that the caller is still going to free.
            m_Presentations.find(presentation->GetId())->second.release();
            m_Presentations.erase(presentation->GetId());
            throw;
        }
    }
    return 0;
}

void CPresentationManager::DestroyPresentation(int32_t id)
{
    // Deactivated while still in the map, since SetActivePresentation finds the old one by id to
    // switch it off.
    if (id == GetActivePresentationId())
        SetActivePresentation(0);
    // Its pending records point at it and listen on its registry.
    if (CPresentation* presentation = GetPresentation(id))
        DropPendingLoads(presentation);
    std::unique_ptr<CPresentation> presentation;
    {
        CScopedLock lock(m_Lock);
        const auto found = m_Presentations.find(id);
        if (found == m_Presentations.end())
            return;
        // Moved out of the map under the lock, so no later lookup can return it. An unknown id has
        // returned above with nothing to destroy.
        presentation = std::move(found->second);
        m_Presentations.erase(found);
    }
    // Shut down and destroyed outside the lock: its teardown may look others up.
    std::erase(m_ViewListeners, presentation.get());
    // Shutdown runs on a presentation that is out of the map and the view list; the local pointer
    // then deletes it on return.
    presentation->Shutdown();
}

int32_t CPresentationManager::GetPresentationCount() const
{
    CScopedLock lock(m_Lock);
    return static_cast<int32_t>(m_Presentations.size());
}

CPresentation* CPresentationManager::GetPresentation(int32_t id) const
{
    CScopedLock lock(m_Lock);
    const auto found = m_Presentations.find(id);
    return found == m_Presentations.end() ? nullptr : found->second.get();
}

CPresentation* CPresentationManager::GetPresentationByIndex(int32_t index) const
{
    CScopedLock lock(m_Lock);
    const int32_t positions = static_cast<int32_t>(m_Presentations.size()) + 1;  // with the end
    // A negative index wraps over the entries plus the end position. With three presentations
    // there are four positions: -1 gives 3, the end, so null; -2 gives 2, the highest id; -5 gives
    // 3 again. A positive index does not wrap, so 3 or more gives null.
    const int32_t position = index >= 0 ? index : ((index % positions) + positions) % positions;
    if (position >= positions - 1)
        return nullptr;
    return std::next(m_Presentations.begin(), position)->second.get();
}

bool CPresentationManager::SetActivePresentation(int32_t id)
{
    // The exchange sets the new id and yields the old one in one step, so whoever asks for the
    // active id during the calls below already sees the new one. The old presentation is switched
    // off before the new one is switched on, and the player hears last. An id of 0 or an unknown
    // one just leaves nothing switched on.
    const int32_t previous = m_ActiveId.exchange(id, std::memory_order_acq_rel);
    if (previous == id)
        return false;
    if (CPresentation* old = GetPresentation(previous))
        old->SetActive(false);
    if (CPresentation* now = GetPresentation(id))
        now->SetActive(true);
    if (m_Services)
        m_Services->OnManagerNotify(IPlayerServices::kNotifyPresentationActivated, id);
    return true;
}

void CPresentationManager::SetBaseURL(const CString& url)
{
    // Held over the whole loop so that the map cannot change under it. Presentations registered
    // later are not given the URL here; LoadIntoPresentation sets their base when they load.
    CScopedLock lock(m_Lock);
    m_BaseURL = url;
    for (auto& entry : m_Presentations)
        entry.second->SetBaseURL(url);
}

void CPresentationManager::OnViewRect(const CPixelRect& rect)
{
    // Walks the separate list, which holds presentations made by CreatePresentation and not those
    // registered from outside.
    for (CPresentation* presentation : m_ViewListeners)
        presentation->SetViewRect(rect);
}

void CPresentationManager::Load(int32_t id, CInputStream* stream, const CString& url, bool synchronous)
{
    LoadIntoPresentation(id, nullptr, stream, url, synchronous);
}

void CPresentationManager::LoadIntoPresentation(int32_t id, std::unique_ptr<CConnection> connection,
                                                CInputStream* stream, const CString& url, bool synchronous)
{
    CPresentation* presentation = GetPresentation(id);
    ZV_CHECK(presentation != nullptr, kErrorUnknownPresentation, "no presentation to load into");
    const CString base = GetBaseURL();
    // The manager's base wins only when client mode is set and that base is not empty; otherwise
    // the presentation takes the URL it is loaded from.
    presentation->SetBaseURL(IsClientModeSet() && !base.IsEmpty() ? base : url);
    if (synchronous) {
        // The connection goes whatever the load does.
        presentation->GetLoader().LoadSynchronously(stream, false);
        SetActivePresentation(id);
        return;
    }
    // The loader owns what it reads; a stream that is part of its connection
    // stays with the connection, which the pending record keeps.
    bool owned = true;
    // Without a connection the loader owns the stream passed in. With one, a detached stream
    // replaces it and is owned by the loader too; if nothing can be detached, the loader reads the
    // passed stream without owning it.
    if (connection) {
        std::unique_ptr<CInputStream> detached = connection->DetachInputStream();
        owned = detached != nullptr;
        if (detached)
            stream = detached.release();
    }
    // Must come before the load starts: it stops older loads, records the id the loader will give
    // out next and registers the handlers, so that an early error or completion finds its record.
    AddPendingLoad(presentation, std::move(connection));
    presentation->GetLoader().LoadAsynchronously(stream, owned);
}

void CPresentationManager::LoadURLIntoPresentation(int32_t id, const CString& url, bool synchronous)
{
    std::unique_ptr<CConnection> connection = CConnection::Create(CURL(GetBaseURL(), url));
    ZV_CHECK(connection != nullptr, kErrorNoPresentation, "no connection for the address");
    // The pointer stays good when the connection is moved into the call below, as only its
    // ownership changes hands.
    CInputStream* stream = connection->GetInputStream();
    ZV_CHECK(stream != nullptr, kErrorNoPresentation, "no stream for the address");
    LoadIntoPresentation(id, std::move(connection), stream, url, synchronous);
}

void CPresentationManager::SavePresentation(const CSaveRequest& request, COutputStream* stream)
{
    CPresentation* presentation = GetPresentation(request.presentationId);
    ZV_CHECK(presentation != nullptr, kErrorUnknownPresentation, "no presentation to save");
    ZV_CHECK(stream != nullptr, kErrorNoPresentation, "no stream to save into");
    CTransmogrifier(presentation->GetLibrary(), presentation).SavePresentation(*stream, request);
}

void CPresentationManager::SavePresentationToURL(const CSaveRequest& request)
{
    const CURL url(request.url);
    if (url.GetScheme() == CString(u"file")) {
        // A file's own output stream would truncate it before the first byte.
        CReplacingFileOutputStream file(url.GetLocalPath());
        SavePresentation(request, &file);
        return;
    }
    std::unique_ptr<CConnection> connection = CConnection::Create(url);
    ZV_CHECK(connection != nullptr, kErrorNoPresentation, "no connection for the address");
    COutputStream* stream = connection->GetOutputStream();
    ZV_CHECK(stream != nullptr, kErrorNoPresentation, "no stream for the address");
    SavePresentation(request, stream);
}

void CPresentationManager::AddPendingLoad(CPresentation* presentation, std::unique_ptr<CConnection> connection)
{
    // Empties the list before the new record is added, so it holds at most one record afterwards.
    StopPendingLoads();
    auto record = std::make_unique<PendingLoad>();
    record->presentation = presentation;
    record->loaderId = presentation->GetLoader().GetNextLoaderId();
    record->connection = std::move(connection);
    record->handlers =
        std::make_unique<CParamHolderRegistry>(presentation->GetActivationHost(), presentation->GetGuid());
    record->handlers->Add(kEventOnLoadError, new CPendingLoadListener(this, &CPresentationManager::OnPendingLoadError),
                          true);
    record->handlers->Add(kEventOnLoadComplete,
                          new CPendingLoadListener(this, &CPresentationManager::OnPendingLoadComplete), true);
    m_PendingLoads.push_back(std::move(record));
}

void CPresentationManager::StopPendingLoads()
{
    while (!m_PendingLoads.empty()) {
        // Taken off the list before the loader is told to stop, so an event raised by the stop
        // finds no record and cannot erase one during this step. The connection lives on in the
        // local pointer until StopLoad has returned. The loop starts from the front each time and
        // holds no iterator across that call.
        std::unique_ptr<PendingLoad> record = std::move(m_PendingLoads.front());
        m_PendingLoads.erase(m_PendingLoads.begin());
        record->presentation->GetLoader().StopLoad(record->loaderId);
    }
}

void CPresentationManager::DropPendingLoads(const CPresentation* presentation)
{
    // Only removes the records, with their handlers and connections; unlike StopPendingLoads it
    // makes no StopLoad call.
    std::erase_if(m_PendingLoads, [&](const auto& record) { return record->presentation == presentation; });
}

std::vector<std::unique_ptr<CPresentationManager::PendingLoad>>::iterator CPresentationManager::FindPendingLoad(
    const CEvent& event)
{
    const CAttribute* loaderId = event.FindParameter(CString(u"_loaderID"));
    const int32_t id = loaderId ? loaderId->AsLong() : 0;
    return std::find_if(m_PendingLoads.begin(), m_PendingLoads.end(), [&](const auto& record) {
        // Both must match, since each presentation has its own loader. An event of an older load,
        // say id 4 while the record holds 5, finds nothing and is ignored. An event without the
        // parameter is looked up as id 0.
        return record->presentation->GetGuid() == event.GetTarget() && record->loaderId == id;
    });
}

bool CPresentationManager::OnPendingLoadError(const CEvent& event)
{
    const auto found = FindPendingLoad(event);
    if (found != m_PendingLoads.end())
        m_PendingLoads.erase(found);  // its connection goes with it
    return false;
}

bool CPresentationManager::OnPendingLoadComplete(const CEvent& event)
{
    const auto found = FindPendingLoad(event);
    if (found == m_PendingLoads.end())
        return false;
    // Read before the erase, which destroys the record it is reached through.
    const int32_t id = (*found)->presentation->GetId();
    m_PendingLoads.erase(found);
    SetActivePresentation(id);
    if (IPlayerHost* host = m_Services ? m_Services->GetHost() : nullptr)
        host->OnLoadStatus(3, CString(), 100);
    return false;
}

CString CPresentationManager::GetBaseURL() const
{
    CScopedLock lock(m_Lock);
    return m_BaseURL;
}

void CPresentationManager::ShutdownScripting()
{
    // Never under the lock: ending scripting waits for the document loaders'
    // workers, which look their presentation up to post what they read.
    // Only this thread removes presentations, so the list stays good.
    std::vector<CPresentation*> presentations;
    {
        CScopedLock lock(m_Lock);
        for (auto& entry : m_Presentations)
            presentations.push_back(entry.second.get());
    }
    for (CPresentation* presentation : presentations)
        presentation->GetDOMManager().ShutdownScripting();
}

std::shared_ptr<CCancellation> CPresentationManager::GetActiveRun() const
{
    // Under the lock: the presentation is not destroyed meanwhile.
    CScopedLock lock(m_Lock);
    const auto found = m_Presentations.find(GetActivePresentationId());
    // The caller gets shared ownership of the run and may keep it after the presentation is
    // destroyed.
    return found == m_Presentations.end() ? nullptr : found->second->GetRun();
}

void CPresentationManager::AbandonPresentations()
{
    CScopedLock lock(m_Lock);
    // Moving out leaves null entries in the map; the lock is held until the clear below, so no
    // lookup meets one. Neither Shutdown nor SetActive is called on them.
    for (auto& entry : m_Presentations)
        CThreadWatch::KeepForever(std::shared_ptr<CPresentation>(std::move(entry.second)));
    m_Presentations.clear();
    m_ActiveId.store(0, std::memory_order_release);
}

void CPresentationManager::ReportLeaks()
{
    // The ids are copied because DestroyPresentation erases from the map, which would break the
    // loop over it.
    std::vector<int32_t> ids;
    {
        CScopedLock lock(m_Lock);
        if (!m_Presentations.empty())
            ZV_LOG(LOG_SCENE, u"COMPONENT: Presentation Leaks Detected: ");
        for (const auto& [id, presentation] : m_Presentations) {
            ids.push_back(id);
            ZV_LOG(LOG_SCENE, u"%s",
                   FormatWide(u"COMPONENT:     - Presentation ID: %-15ld\t Presentation: 0x%08X", id,
                              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(presentation.get())))
                       .c_str());
        }
    }
    for (int32_t id : ids)
        DestroyPresentation(id);
}
