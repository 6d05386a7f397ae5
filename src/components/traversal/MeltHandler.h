// Lets a frozen component and its subtree through one scene walk. Made on
// first use by its component (CAsset::GetOrCreateMeltHandler, which the
// component's script object calls when it binds), owned by it, and run at
// the end of the component's walk.
//
// A melt request ("meltOnce", or an event registered with "registerMeltOnce"
// arriving for the component's virtual asset) marks the component, its frozen
// ancestors and its whole subtree; the next walk end turns the marks into
// melting, which lasts exactly one walk. Components on that path need no
// handler of their own: their flags are set directly, and the walk ends a
// melt on a component without handler in the same way.
#pragma once

#include <cstdint>

#include "properties/events/EventSourceManager.h"
#include "properties/events/IEventListener.h"

class CAsset;
class CEvent;

class CMeltHandler : public IEventListener {
public:
    // Binds the registrations to the owner's event registry.
    explicit CMeltHandler(CAsset* owner);
    CMeltHandler(const CMeltHandler&) = delete;
    CMeltHandler& operator=(const CMeltHandler&) = delete;
    // The registrations leave the registry.
    ~CMeltHandler() override = default;

    // When the owner is frozen: marks it, its frozen ancestors and its subtree.
    void MarkForMelt();
    // true: an event id to melt on, for the owner's virtual asset (-1 and an
    // id already registered are ignored). false: -1 drops every registration,
    // another id that one.
    void RegisterMeltOnce(int32_t eventId, bool add);
    // Enters the registrations into the registry, or takes them out.
    void SetConnected(bool connected);
    // A registered event: a frozen owner that is not melting is marked (as
    // MarkForMelt) and the event is consumed; otherwise nothing, false.
    bool OnEvent(const CEvent& event) override;
    // A component marked to melt starts melting, with every marked component
    // below it, and stays so through the next walk; otherwise its melt ends.
    void AfterTraverse();
    // The same step for any component, with or without a handler.
    static void AfterTraverseOf(CAsset& component);
    // True for an event outside the mouse events (4 to 20) while the owner is
    // frozen and not melting, unless the id is registered for melting.
    bool IsEventSuppressed(int32_t eventId) const;
    bool IsRegistered(int32_t eventId) const;

    // Bytes held beyond the handler itself.
    int32_t GetMemoryUsage() const { return m_Registrations.GetMemoryUsage(); }
    CAsset* GetOwner() const { return m_Owner; }
    const CEventSourceManager& GetRegistrations() const { return m_Registrations; }

private:
    void MarkUp();
    void MarkDown();

    CAsset* m_Owner;
    CEventSourceManager m_Registrations;
};
