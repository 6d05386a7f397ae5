// The presentation's host object: what components, behaviours, asset
// actions and media components use of their presentation. It holds nothing
// but the presentation and forwards every call; the presentation owns it.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/commands/ActivationHost.h"

class CAttribute;
class CEvent;
class CEventDispatch;
class CLibrary;
class CPresentation;
class CVAsset;

class CPresentationData : public IActivationHost {
public:
    explicit CPresentationData(CPresentation* presentation) : m_Presentation(presentation) {}
    CPresentationData(const CPresentationData&) = delete;
    CPresentationData& operator=(const CPresentationData&) = delete;
    ~CPresentationData() override = default;

    void AddTrackedListener(ITrackedObjectListener* listener) override;
    CEventController* GetEventRegistry() override;
    CTimeManager* GetTimeManager() override;
    void* GetCreationObject() override;
    CFontCache* GetFontCache() override;
    int32_t GetPresentationId() override;
    IPlayerScriptHost* GetRegistrationObject() override;
    bool IsClientModeSet() override;
    IVAssetMediator* GetMediator() override;
    void ClearHoverHistory() override;
    void ForgetHoverTarget(CAsset* component) override;
    IVAssetMediator* GetLibraryMediator() override;
    CVAsset* AddSourceAsset(CAsset* component) override;
    bool AddSourceAssetFromMemento(const CGUID& id, const CGUID& bufferId, const CMementoPtr& memento) override;
    bool FindDuplicateBuffer(CSharedBuffer* buffer, ZVSharedPtr<CAsset>& component) override;
    bool CacheBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& bufferId, bool deduplicate) override;
    // The player's, handed to the presentation when it was registered.
    IInterpreterCoordinator* GetInterpreterCoordinator() override;
    std::shared_ptr<COriginPolicy> GetOriginPolicy() override;
    std::shared_ptr<CMediaLoads> GetMediaLoads() override;
    // The presentation's library.
    CLibrary* GetLibrary();

    // Hands the event, with the presentation's id, to the player's event
    // poster; nothing before the presentation has one.
    void PostLoadEvent(const CEvent& event) override;
    // The number of the player the presentation was initialised for.
    int32_t GetPlayerNumber() override;
    void QueueAttachment(CEvent event);
    void QueueDetachment(CEvent event);
    // Under the presentation's lock: any thread may call it.
    void QueueNotification(const CEvent& event);
    // Delivers the pending attachments and detachments now.
    void ProcessPendingChanges();
    void LoadAsync(CVAsset* asset, const CString& source, int32_t slideIndex, bool flag);
    // The presentation's change dispatcher.
    CEventDispatch* GetEventDispatch();
    // The presentation's own commands (30001-39998) sent by the asset.
    bool HandleCommand(int32_t command, CVAsset* asset, const CAttribute* arguments, int32_t count);
    // The live asset of the id, through the presentation's mediator; null
    // when there is none.
    CVAsset* FindAsset(const CGUID& id);

    CPresentation* GetPresentation() const { return m_Presentation; }

private:
    CPresentation* m_Presentation;
};
