// Keeps the presentations of one player by id and knows which one is active;
// tells the player (its services) when that changes. At shutdown it reports
// the presentations nobody destroyed as leaks and destroys them.
//
// Loads run into a presentation here and now, or on a load thread; an
// asynchronous load has a pending record until it completes, fails or is
// stopped (a newer asynchronous load stops every one in flight). The map is
// guarded (load threads look presentations up); the active id and the
// pending loads are touched on the control thread only (and by the player
// once that thread ended).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/errors/ClassInfo.h"
#include "foundation/text/CString.h"
#include "foundation/threads/CriticalSection.h"

class CCancellation;
class CConnection;
class CEvent;
class CInputStream;
class COutputStream;
class CParamHolderRegistry;
class CPresentation;
class IPlayerServices;
struct CPixelRect;
struct CSaveRequest;

// What the manager tells the presentations of the player's view.
class IPresentationViewListener {
public:
    virtual ~IPresentationViewListener() = default;
    virtual void OnViewRect(const CPixelRect& rect) = 0;
};

class CPresentationManager : public IPresentationViewListener {
public:
    static constexpr uint32_t kErrorRegisterFailed = 0x800455f0u;
    static constexpr uint32_t kErrorNoPresentation = 0x800457e6u;
    static constexpr uint32_t kErrorUnknownPresentation = 0x800457e7u;

    CPresentationManager();
    ~CPresentationManager() override;
    CPresentationManager(const CPresentationManager&) = delete;
    CPresentationManager& operator=(const CPresentationManager&) = delete;

    bool Initialize(int32_t playerId, IPlayerServices* services);
    // Stops the pending loads, reports and destroys what is left; no
    // presentation is active after it.
    void Shutdown();

    // A new presentation, registered; returns its id.
    int32_t CreatePresentation();
    // Takes the presentation (0); a presentation whose id is registered
    // already is left to the caller (1). Null raises 0x800457e6.
    int32_t RegisterPresentation(CPresentation* presentation);
    // Its pending loads are stopped first.
    void DestroyPresentation(int32_t id);

    int32_t GetPresentationCount() const;
    // In ascending id order; a negative index steps back from the lowest
    // through the end position (-1 none, -2 the highest id ...).
    CPresentation* GetPresentationByIndex(int32_t index) const;
    CPresentation* GetPresentation(int32_t id) const;
    CPresentation* GetActivePresentation() const { return GetPresentation(GetActivePresentationId()); }
    // The run of the active presentation (null without one); any thread.
    std::shared_ptr<CCancellation> GetActiveRun() const;
    int32_t GetActivePresentationId() const { return m_ActiveId.load(std::memory_order_acquire); }
    // False when the id is active already; otherwise makes it active (0: none)
    // and tells the player.
    bool SetActivePresentation(int32_t id);
    // No presentation is active any more, and nobody is told (the player's teardown).
    void ClearActivePresentation() { m_ActiveId.store(0, std::memory_order_release); }

    // Stored and handed to every presentation.
    void SetBaseURL(const CString& url);
    CString GetBaseURL() const;
    // To every presentation made here.
    void OnViewRect(const CPixelRect& rect) override;

    // Loads the stream into the presentation (none: 0x800457e7), whose base
    // becomes the URL (the manager's in client mode, when it has one). A
    // synchronous load then makes it active; an asynchronous one stops every
    // load in flight first and makes it active on completion. The manager
    // takes the stream of an asynchronous load and the connection in every
    // case; a synchronous load's stream stays the caller's.
    void Load(int32_t id, CInputStream* stream, const CString& url, bool synchronous);
    void LoadIntoPresentation(int32_t id, std::unique_ptr<CConnection> connection, CInputStream* stream,
                              const CString& url, bool synchronous);
    // The URL against the manager's base; no connection or stream 0x800457e6.
    void LoadURLIntoPresentation(int32_t id, const CString& url, bool synchronous);
    // Stops every pending load, oldest first.
    void StopPendingLoads();
    int32_t GetPendingLoadCount() const { return static_cast<int32_t>(m_PendingLoads.size()); }

    // Writes the request's presentation (none: 0x800457e7) into the stream,
    // which is closed once the file is complete.
    void SavePresentation(const CSaveRequest& request, COutputStream* stream);
    // To the request's URL as it stands (no connection or stream:
    // 0x800457e6). A file is replaced only once the new one is complete; a
    // failed save leaves the old one as it was and nothing beside it.
    void SavePresentationToURL(const CSaveRequest& request);

    // Stops every presentation's scripts; on the control thread, whose script
    // engine they run on.
    void ShutdownScripting();

    // Leaves the presentations to whoever still runs in them: they are never
    // freed (a control thread that was given up may still use them).
    void AbandonPresentations();

private:
    struct PendingLoad;
    class CPendingLoadListener;

    void ReportLeaks();
    void AddPendingLoad(CPresentation* presentation, std::unique_ptr<CConnection> connection);
    bool OnPendingLoadError(const CEvent& event);
    bool OnPendingLoadComplete(const CEvent& event);
    // The record of the presentation's load the event reports, or end.
    std::vector<std::unique_ptr<PendingLoad>>::iterator FindPendingLoad(const CEvent& event);
    void DropPendingLoads(const CPresentation* presentation);

    int32_t m_PlayerId = 0;
    std::atomic<int32_t> m_ActiveId{0};
    std::map<int32_t, std::unique_ptr<CPresentation>> m_Presentations;
    mutable CCriticalSection m_Lock;
    IPlayerServices* m_Services = nullptr;
    CString m_BaseURL;
    std::vector<CPresentation*> m_ViewListeners;
    std::vector<std::unique_ptr<PendingLoad>> m_PendingLoads;
    CInstanceCounter<g_ClassInfo_CPresentationManager, CPresentationManager> m_Instance;
};
