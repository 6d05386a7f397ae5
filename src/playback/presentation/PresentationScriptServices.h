// What a presentation offers its script manager.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/text/CString.h"

class CEvent;
class CEventController;
class CEventDispatch;
class COriginPolicy;
class CVAsset;
class IEventPoster;
class IVAssetMediator;

class IPresentationScriptServices {
public:
    virtual ~IPresentationScriptServices() = default;
    virtual int32_t GetId() const = 0;
    virtual CVAsset* CreateAssetFromSource(int32_t typeCode) = 0;
    virtual CVAsset* InstantiateByName(int32_t typeCode, const CString& name) = 0;
    virtual int32_t GetCurrentTime() = 0;
    // Jumps the clock to the time and lets it run on from there.
    virtual void SetClockAndStart(int32_t milliseconds) = 0;
    // Finishes the activation of the media asset of that name; whether it
    // was complete already (false when there is none).
    virtual bool CompleteMediaActivation(const CString& name) = 0;
    virtual void LockScene() = 0;
    virtual void UnlockScene() = 0;
    // One line per library source asset: id of its component, kind, name.
    virtual CString DumpLibrary() = 0;
    virtual const CString& GetBaseURL() const = 0;
    // What the presentation may reach (never null).
    virtual std::shared_ptr<COriginPolicy> GetOriginPolicy() const = 0;
    virtual CEventDispatch* GetEventDispatch() const = 0;
    virtual CEventController* GetEventRegistry() const = 0;
    virtual IEventPoster* GetLoadEventSink() const = 0;
    virtual int32_t GetPresentationWidth() const = 0;
    virtual int32_t GetPresentationHeight() const = 0;
    // The event being delivered, and its name; false when there is none.
    virtual bool GetLatestEvent(CEvent* event, CString* name) = 0;
    virtual IVAssetMediator* GetMediator() const = 0;
    virtual void CollectGarbage() = 0;
};
