// The presentation's services as components, behaviours, shared buffers and
// virtual assets reach them: each is handed the presentation's host object
// instead of the presentation itself. The playback core's CPresentationData
// implements it by forwarding to its presentation.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/values/GUID.h"
#include "foundation/values/ZVSharedPtr.h"
#include "properties/containers/Memento.h"

class CAsset;
class CEvent;
class CEventController;
class COriginPolicy;
class CFontCache;
class CMediaLoads;
class CSharedBuffer;
class CTimeManager;
class CVAsset;
class IPlayerScriptHost;
class ITrackedObjectListener;
class IInterpreterCoordinator;
class IVAssetMediator;

class IActivationHost {
public:
    virtual ~IActivationHost() = default;

    // Joins the listeners of the presentation's tracked-object record.
    virtual void AddTrackedListener(ITrackedObjectListener* listener) = 0;
    // The presentation's event registry.
    virtual CEventController* GetEventRegistry() = 0;
    virtual CTimeManager* GetTimeManager() = 0;
    // The value the presentation manager created the presentation with.
    virtual void* GetCreationObject() = 0;
    virtual CFontCache* GetFontCache() = 0;
    virtual int32_t GetPresentationId() = 0;
    // The first of the player interfaces the presentation was registered with.
    virtual IPlayerScriptHost* GetRegistrationObject() = 0;
    // The process-wide client-mode flag.
    virtual bool IsClientModeSet() = 0;

    // The 1-based number of the player showing the presentation (its slot in
    // the player instance table is one less); 0 when there is none.
    virtual int32_t GetPlayerNumber() { return 0; }
    // Hands the event to the player's control thread, which delivers it to the
    // presentation; any thread may call it. Without a player nothing happens.
    virtual void PostLoadEvent(const CEvent& /*event*/) {}

    // What the presentation may reach; every loader of outside sources
    // asks it. None by default: hosts of tests that load freely.
    virtual std::shared_ptr<COriginPolicy> GetOriginPolicy() { return nullptr; }
    // The threads and bytes the presentation's media downloads share; none
    // by default: each download then has its own.
    virtual std::shared_ptr<CMediaLoads> GetMediaLoads() { return nullptr; }
    // The presentation's reader of sources into components; none by default.
    virtual IInterpreterCoordinator* GetInterpreterCoordinator() { return nullptr; }
    // The presentation's mediator of its virtual assets; none by default.
    virtual IVAssetMediator* GetMediator() { return nullptr; }
    // The scene changed under a still pointer: the next frame hit-tests again
    // at the last position, so the component found there hears mouse-over.
    virtual void ClearHoverHistory() {}
    // The component is being destroyed or was taken out of the tree: the
    // hover tracker lets go of it and of whatever left the tree with it.
    virtual void ForgetHoverTarget(CAsset* /*component*/) {}

    // The presentation's library of source assets and shared buffers, as its
    // mediator; none by default.
    virtual IVAssetMediator* GetLibraryMediator() { return nullptr; }
    // A new source asset for a component no asset holds yet; null without a
    // library.
    virtual CVAsset* AddSourceAsset(CAsset* /*component*/) { return nullptr; }
    // A source asset of the memento's type under the id; false when the id is
    // taken or there is no library.
    virtual bool AddSourceAssetFromMemento(const CGUID& /*id*/, const CGUID& /*bufferId*/,
                                           const CMementoPtr& /*memento*/)
    {
        return false;
    }
    // True, with the cached component that holds the same content, when the
    // library has one.
    virtual bool FindDuplicateBuffer(CSharedBuffer* /*buffer*/, ZVSharedPtr<CAsset>& /*component*/) { return false; }
    // Caches the component under the buffer id; false when the id is cached
    // already or there is no library.
    virtual bool CacheBuffer(const ZVSharedPtr<CAsset>& /*component*/, const CGUID& /*bufferId*/, bool /*deduplicate*/)
    {
        return false;
    }
};
