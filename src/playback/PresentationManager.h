// Keeps the presentations of one player by id and knows which one is active;
// tells the player (its services) when that changes. At shutdown it reports
// the presentations nobody destroyed as leaks and destroys them.
//
// Least form: creating, registering, activating and destroying; loading and
// saving come with the loader work. The map is guarded; the active id is
// written on the control thread (and by the player once that thread ended).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/errors/ClassInfo.h"
#include "foundation/text/CString.h"
#include "foundation/threads/CriticalSection.h"

class CPresentation;
class IPlayerServices;

class CPresentationManager {
public:
    static constexpr uint32_t kErrorRegisterFailed = 0x800455f0u;
    static constexpr uint32_t kErrorNoPresentation = 0x800457e6u;

    CPresentationManager() = default;
    virtual ~CPresentationManager();
    CPresentationManager(const CPresentationManager&) = delete;
    CPresentationManager& operator=(const CPresentationManager&) = delete;

    bool Initialize(int32_t playerId, IPlayerServices* services);
    // Reports and destroys what is left; no presentation is active after it.
    void Shutdown();

    // A new presentation, registered; returns its id.
    int32_t CreatePresentation();
    // Takes the presentation (0); a presentation whose id is registered
    // already is left to the caller (1). Null raises 0x800457e6.
    int32_t RegisterPresentation(CPresentation* presentation);
    void DestroyPresentation(int32_t id);

    int32_t GetPresentationCount() const;
    CPresentation* GetPresentation(int32_t id) const;
    CPresentation* GetActivePresentation() const { return GetPresentation(GetActivePresentationId()); }
    int32_t GetActivePresentationId() const { return m_ActiveId.load(std::memory_order_acquire); }
    // False when the id is active already; otherwise makes it active (0: none)
    // and tells the player.
    bool SetActivePresentation(int32_t id);
    // No presentation is active any more, and nobody is told (the player's teardown).
    void ClearActivePresentation() { m_ActiveId.store(0, std::memory_order_release); }

    void SetBaseURL(const CString& url);
    CString GetBaseURL() const;

    // Leaves the presentations to whoever still runs in them: they are never
    // freed (a control thread that was given up may still use them).
    void AbandonPresentations();

private:
    void ReportLeaks();

    int32_t m_PlayerId = 0;
    std::atomic<int32_t> m_ActiveId{0};
    std::map<int32_t, std::unique_ptr<CPresentation>> m_Presentations;
    mutable CCriticalSection m_Lock;
    IPlayerServices* m_Services = nullptr;
    CString m_BaseURL;
    CInstanceCounter<g_ClassInfo_CPresentationManager, CPresentationManager> m_Instance;
};
