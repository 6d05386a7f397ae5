/*
 * Owns one player's presentations in a map from id to unique_ptr. CreatePresentation hands a new
 * one to RegisterPresentation, which enters it in the map and, when there are services,
 * initializes it with the player's interfaces. DestroyPresentation takes one out again, and
 * Shutdown does that for those still left. m_Lock guards the map and the base URL; the active id
 * is a separate atomic. Initialize belongs before the first registration, because services set
 * later do not reach presentations registered earlier.
 */
#include "playback/PresentationManager.h"

#include "foundation/errors/Log.h"
#include "foundation/errors/ZVException.h"
#include "playback/Presentation.h"
#include "playback/player/PlayerServices.h"

CPresentationManager::~CPresentationManager()
{
    CScopedLock lock(m_Lock);
    m_Presentations.clear();
}

bool CPresentationManager::Initialize(int32_t playerId, IPlayerServices* services)
{
    m_PlayerId = playerId;
    // Kept as a plain pointer, not owned. With null, RegisterPresentation skips the initialization
    // and SetActivePresentation tells nobody.
    m_Services = services;
    return true;
}

void CPresentationManager::Shutdown()
{
    ReportLeaks();
    m_ActiveId.store(0, std::memory_order_release);
}

int32_t CPresentationManager::CreatePresentation()
{
    auto presentation = std::make_unique<CPresentation>(this, m_Services ? &m_Services->GetTimeSource() : nullptr);
    const int32_t id = presentation->GetId();
    const int32_t result = RegisterPresentation(presentation.get());
    ZV_THROW_IF_FAILED(result, kErrorRegisterFailed, "the new presentation was not registered");
    // With a result of 1 the map did not take the object, so the local unique_ptr frees it on
    // return.
    if (result == 0)
        presentation.release();  // the map holds it now
    return id;
}

int32_t CPresentationManager::RegisterPresentation(CPresentation* presentation)
{
    {
        CScopedLock lock(m_Lock);
        ZV_CHECK(presentation != nullptr, kErrorNoPresentation, "no presentation to register");
        if (m_Presentations.count(presentation->GetId()) != 0)
            return 1;
        m_Presentations.emplace(presentation->GetId(), std::unique_ptr<CPresentation>(presentation));
    }
    // Runs with the lock dropped and the entry already in the map, so a lookup by id finds the
    // presentation during its own initialization.
    if (m_Services) {
        presentation->SetTimeSource(m_Services->GetTimeSource());
        try {
            presentation->Initialize(m_PlayerId, m_Services->GetScriptHost(), m_Services->GetCursorInterface(),
                                     m_Services->GetSizeInterface(), m_Services->GetRequestInterface(),
                                     m_Services->GetEventPoster());
            presentation->AddInfoObjects(*m_Services);
        } catch (...) {
            // Not kept half made: the caller still owns it.
            CScopedLock lock(m_Lock);
            // Release must precede the erase, which would otherwise delete an object the caller
            // still owns and will free itself.
            m_Presentations.find(presentation->GetId())->second.release();
            m_Presentations.erase(presentation->GetId());
            throw;
        }
    }
    return 0;
}

void CPresentationManager::DestroyPresentation(int32_t id)
{
    // Deactivated first, so the player hears of id 0 while the presentation is still registered
    // and alive.
    if (id == GetActivePresentationId())
        SetActivePresentation(0);
    std::unique_ptr<CPresentation> presentation;
    {
        CScopedLock lock(m_Lock);
        const auto found = m_Presentations.find(id);
        if (found == m_Presentations.end())
            return;
        presentation = std::move(found->second);
        m_Presentations.erase(found);
    }
    // Shut down and destroyed outside the lock: its teardown may look others up.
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
    // The lock covers only the lookup; the pointer is not owned and is valid only until the
    // presentation is destroyed.
    return found == m_Presentations.end() ? nullptr : found->second.get();
}

bool CPresentationManager::SetActivePresentation(int32_t id)
{
    // The exchange stores and compares in one atomic step: with 3 active, asking for 3 returns
    // false silently, while asking for 5 stores 5 and then notifies. The id is not checked against
    // the map.
    if (m_ActiveId.exchange(id, std::memory_order_acq_rel) == id)
        return false;
    if (m_Services)
        m_Services->OnManagerNotify(IPlayerServices::kNotifyPresentationActivated, id);
    return true;
}

void CPresentationManager::SetBaseURL(const CString& url)
{
    CScopedLock lock(m_Lock);
    m_BaseURL = url;
}

CString CPresentationManager::GetBaseURL() const
{
    CScopedLock lock(m_Lock);
    return m_BaseURL;
}

void CPresentationManager::AbandonPresentations()
{
    CScopedLock lock(m_Lock);
    // Letting go of each pointer first means the clear below drops only empty entries and runs no
    // destructor.
    for (auto& entry : m_Presentations)
        static_cast<void>(entry.second.release());
    m_Presentations.clear();
    m_ActiveId.store(0, std::memory_order_release);
}

void CPresentationManager::ReportLeaks()
{
    // The ids are copied out because DestroyPresentation erases from the map, which would
    // invalidate a running iteration.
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
