// One loaded presentation: the owner of its event registry, change notifier,
// host facade, time manager, hover tracker and pending event queues, with a
// process-wide id. Only the
// control thread touches it, except the pending notifications, which have a
// lock of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/objects/TrackedObject.h"
#include "foundation/text/CString.h"
#include "foundation/threads/CriticalSection.h"
#include "foundation/threads/TimeSource.h"
#include "foundation/values/GUID.h"
#include "properties/events/Event.h"

class CEventController;
class CAsset;
class CFrameRecord;
class CEventDispatch;
class CFontCache;
class CHoverTracker;
class CLibrary;
class CPresentationData;
class CTimeManager;
class CAttribute;
class CVAsset;
class CVAssetMediator;
class IEventPoster;
class IPlayerScriptHost;
class IVAssetMediator;

class CPresentation {
public:
    // The owner value is the presentation manager's, handed back unchanged.
    explicit CPresentation(void* owner = nullptr);
    CPresentation(const CPresentation&) = delete;
    CPresentation& operator=(const CPresentation&) = delete;
    virtual ~CPresentation();

    // 1 for the first presentation of the process, then counting up.
    int32_t GetId() const { return m_Id; }
    // The target of the presentation's own load events.
    const CGUID& GetGuid() const { return m_Guid; }
    void* GetOwner() const { return m_Owner; }
    CTrackedObject& GetTrackedObject() { return m_Tracked; }

    CEventController* GetEventRegistry() const { return m_EventController.get(); }
    CEventDispatch* GetEventDispatch() const { return m_EventDispatch.get(); }
    // The host object handed to components, assets and loaders.
    CPresentationData* GetActivationHost() const { return m_PresentationData.get(); }
    CTimeManager* GetTimeManager() const { return m_TimeManager.get(); }
    CFontCache* GetFontCache() const { return m_FontCache; }
    // The presentation's own mediator unless another was set.
    IVAssetMediator* GetMediator() const { return m_Mediator; }
    void SetMediator(IVAssetMediator* mediator) { m_Mediator = mediator; }
    // The registry of the presentation's live virtual assets.
    CVAssetMediator& GetAssetMediator() const { return *m_AssetMediator; }
    // The library of source assets and shared buffers.
    CLibrary* GetLibrary() const { return m_Library.get(); }
    // The base of the presentation's relative sources; the library's too.
    void SetBaseURL(const CString& url);
    const CString& GetBaseURL() const { return m_BaseURL; }
    // The record of the component under the pointer.
    CHoverTracker* GetHoverTracker() const { return m_HoverTracker.get(); }
    // Mouse-over again, next frame, for the component under a still pointer.
    void ClearHoverHistory();
    // The component leaves the tree or is destroyed: the tracker lets go of it.
    void ForgetHoverTarget(CAsset* component);

    // The player's interfaces a presentation keeps from its registration.
    void SetPlayerServices(IPlayerScriptHost* scriptHost, IEventPoster* loadEventSink);
    IPlayerScriptHost* GetScriptHost() const { return m_ScriptHost; }
    IEventPoster* GetLoadEventSink() const { return m_LoadEventSink; }

    // Dispatches at once through the registry; true when a listener handled it.
    bool DispatchEvent(const CEvent& event);

    // Copies of "onAttach" and "onDetach" events, delivered by
    // ProcessPendingAttachments.
    void QueueAttachment(const CEvent& event) { m_PendingAttachments.push_back(event); }
    void QueueDetachment(const CEvent& event) { m_PendingDetachments.push_back(event); }
    // Dispatches every queued detachment, then every attachment, in queue
    // order; events queued meanwhile are delivered in further rounds.
    void ProcessPendingAttachments();
    // Events for the start of the next frame; any thread may queue them.
    void QueueNotification(const CEvent& event);
    std::vector<CEvent> TakePendingNotifications();

    // Starts loading the source into the asset; slideIndex is the asset's
    // current slide (0 when it has no clock of its own or is inactive).
    virtual void DoAsynchronousLoad(CVAsset* asset, const CString& source, int32_t slideIndex, bool flag);
    // Carries out the presentation's own command (30001-39998) that the asset
    // sent; true when it did. There are none yet.
    virtual bool HandleCommand(int32_t command, CVAsset* asset, const CAttribute* arguments, int32_t count);

    // Where the presentation's clocks read the time (the player's source).
    void SetTimeSource(ITimeSource& source) { m_TimeSource = &source; }
    ITimeSource& GetTimeSource() const { return *m_TimeSource; }
    // The player's frame statistics while the presentation is current.
    void SetFrameStatistics(CFrameRecord* record) { m_FrameRecord = record; }
    CFrameRecord* GetFrameStatistics() const { return m_FrameRecord; }

    // What the player asks of its current presentation, on the control
    // thread. Least forms: the clock, the scene and the scripts complete them.
    virtual int32_t GetScaleMode() { return 0; }
    virtual void SetSceneOption(bool /*option*/) {}
    // Milliseconds per frame, 0..1000 (0: the clock's own time).
    virtual void SetFixedTimeStep(int32_t /*milliseconds*/) {}
    virtual int32_t GetCurrentTime() { return 0; }
    // Holds the clock at the time; answers the time before.
    virtual int32_t SetCurrentTime(int32_t /*milliseconds*/) { return 0; }
    virtual void Restart() {}
    // Evaluates a scriptlet; its result text stays until the next evaluation.
    virtual bool EvaluateScript(const CString& /*text*/, int32_t* /*resultLength*/) { return true; }
    virtual CString GetScriptResult() { return CString(); }

private:
    int32_t m_Id;
    CGUID m_Guid;
    void* m_Owner;
    CTrackedObject m_Tracked;
    std::unique_ptr<CEventController> m_EventController;
    std::unique_ptr<CEventDispatch> m_EventDispatch;
    std::unique_ptr<CPresentationData> m_PresentationData;
    std::unique_ptr<CTimeManager> m_TimeManager;
    std::unique_ptr<CHoverTracker> m_HoverTracker;
    std::unique_ptr<CVAssetMediator> m_AssetMediator;
    // After everything its sources and buffers use, so it goes first.
    std::unique_ptr<CLibrary> m_Library;
    CString m_BaseURL;
    CFontCache* m_FontCache = nullptr;
    IVAssetMediator* m_Mediator = nullptr;
    IPlayerScriptHost* m_ScriptHost = nullptr;
    IEventPoster* m_LoadEventSink = nullptr;
    ITimeSource* m_TimeSource = &GetSystemTimeSource();
    CFrameRecord* m_FrameRecord = nullptr;
    std::vector<CEvent> m_PendingAttachments;
    std::vector<CEvent> m_PendingDetachments;
    std::vector<CEvent> m_PendingNotifications;
    CCriticalSection m_NotificationLock;
};
