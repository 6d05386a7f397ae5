// The event object a handler receives: a fresh "ZVEvent" filled with the
// event that arrived, kept alive for the call, whose target and asset
// parameters are looked up among the presentation's bound script objects
// only while the call lasts.
#pragma once

#include "properties/events/Event.h"
#include "script/asset/EventScriptObjects.h"

class CEventController;
class CGlobalScriptObject;

class CHandlerEvent : private IEventAssetFinder {
public:
    // Null object when the class is not registered or the global object is
    // missing: the handler then receives null.
    CHandlerEvent(CGlobalScriptObject* global, CEventController* registry, const CEvent& event);
    ~CHandlerEvent() override;
    CHandlerEvent(const CHandlerEvent&) = delete;
    CHandlerEvent& operator=(const CHandlerEvent&) = delete;

    // Fills the object with another event, for the next handler of one delivery.
    void Hold(const CEvent& event);
    CSuperEventScriptObject* Get() const { return m_Object; }

private:
    CVAsset* FindEventAsset(const CGUID& id) override;

    CGlobalScriptObject* m_Global;
    CEventController* m_Registry;
    CSuperEventScriptObject* m_Object = nullptr;
};

// The event as a handler sees it: aimed at its "AlternateSource" when the
// event names one (the instance a load made, the source of a detach), and
// an "onAttach" at the alternate source the behaviour's own asset recorded
// when it was detached.
CEvent RetargetedEvent(const CEvent& event, const CVAsset* ownAsset);
