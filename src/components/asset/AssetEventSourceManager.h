// A component's event sources: for each event id it raises, the component
// observes the registry's listener list of (its event target id, that id) and
// hears through a callback whenever the list gains its first listener or
// loses its last. The mouse listener flags, and so picking, follow them.
//
// Lists are never kept by address: each use looks the list up again, so a
// list that the registry erased (RemoveTarget) is never touched, whichever
// component observes it. While the target id is null nothing is observed:
// every component without a virtual asset would otherwise share the lists of
// the null id.
//
// Control thread only, like its component.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/values/GUID.h"
#include "properties/events/EventListenerList.h"

class CAsset;
class CEvent;
class CEventController;

class CAssetEventSourceManager : public IEventListenerListOwner {
public:
    // Called with (owner, whether the event's list has listeners).
    using Callback = void (CAsset::*)(CAsset* owner, bool connected);

    explicit CAssetEventSourceManager(CAsset* owner) : m_Owner(owner) {}
    CAssetEventSourceManager(const CAssetEventSourceManager&) = delete;
    CAssetEventSourceManager& operator=(const CAssetEventSourceManager&) = delete;
    // Stops observing; the registrations go too.
    ~CAssetEventSourceManager() override;

    // Stores the registration and, with a registry and a target id, observes
    // the event's list (making it when missing), which reports the list's
    // state through the callback at once. An id already registered keeps its
    // callback and is only observed again, so a reset finds lists that the
    // registry made anew after erasing the old ones.
    void RegisterSource(int32_t eventId, Callback callback);
    // Room for that many registrations, made before they are registered, and
    // for as many lists of the target in the registry.
    void ReserveSources(int32_t count);
    // Stops observing the old registry's lists, then observes in the new one.
    void SetRegistry(CEventController* registry);
    // Stops observing the old target's lists, then observes the new target's.
    void SetTargetId(const CGUID& id);
    // Observes the list of every registration (see RegisterSource).
    void ObserveAll();
    // Calls the registration's callback with (owner, true) or (owner, false);
    // an id not registered does nothing.
    virtual void OnConnect(int32_t eventId);
    virtual void OnDisconnect(int32_t eventId);

    // Records the event as the registry's latest, then delivers it to the
    // listeners of the registration's list; true when one of them handled it.
    // False without a registry or an observed list.
    bool Dispatch(const CEvent& event);
    // The registration's list is observed, exists and has a listener.
    bool HasListeners(int32_t eventId) const;
    // Stops observing every list; with erase, forgets the registrations too.
    void Release(bool erase);

    bool IsRegistered(int32_t eventId) const { return Find(eventId) != nullptr; }
    int32_t GetRegistrationCount() const { return static_cast<int32_t>(m_Registrations.size()); }
    const CGUID& GetTargetId() const { return m_TargetId; }
    CEventController* GetRegistry() const { return m_Registry; }

    void OnListenersPresent(int32_t eventId) override { OnConnect(eventId); }
    void OnListenersAbsent(int32_t eventId) override { OnDisconnect(eventId); }

private:
    // The callback is named by its place in m_Callbacks, plus one (zero is
    // none): the sixteen mouse events of a component share one callback,
    // which a member pointer in each would repeat sixteen times.
    struct Registration {
        int32_t eventId = 0;
        bool observed = false;
        uint16_t callback = 0;
    };

    // Every component registers its sixteen mouse events, so the
    // registrations are a short list searched in order: a map's node for
    // each would cost a component over a kilobyte.
    Registration* Find(int32_t eventId);
    const Registration* Find(int32_t eventId) const;
    void Observe(int32_t eventId);
    CEventListenerList* FindList(int32_t eventId) const;
    void Notify(int32_t eventId, bool connected);
    uint16_t CallbackIndex(Callback callback);

    CAsset* m_Owner;
    CGUID m_TargetId;
    std::vector<Registration> m_Registrations;
    std::vector<Callback> m_Callbacks;
    CEventController* m_Registry = nullptr;
};
