// The event registrations of one owner (a virtual asset, a behaviour script,
// a loader, a time context ...), entered into the presentation's event
// registry while the manager is connected and taken out again when it is
// disconnected or destroyed. An owner may register before it knows the
// registry: a registration by name then waits, unresolved, until a registry
// is bound, and reaches it only once the manager is connected as well.
//
// Binding a registry while connected moves the registrations that are entered
// out of the old registry and into the new one, so no registry ever keeps a
// listener that the manager no longer accounts for.
//
// No lock: the manager is used on its presentation's control thread. The
// registry must outlive the manager while bound, the listeners must outlive
// their registrations.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/memory/SmallObjectPool.h"
#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"

class CEventController;
class IEventListener;

// One per asset: a pool cell.
class CEventSourceManager : public CPooledAllocation<CEventSourceManager> {
public:
    struct Registration {
        CGUID source;
        int32_t eventId = 0;  // 0 until a by-name registration is resolved
        CString eventName;    // only while unresolved
        IEventListener* listener = nullptr;
    };

    CEventSourceManager() = default;
    explicit CEventSourceManager(CEventController* controller) : m_Controller(controller) {}
    // Disconnects first, so nothing stays entered in the registry.
    virtual ~CEventSourceManager();
    CEventSourceManager(const CEventSourceManager&) = delete;
    CEventSourceManager& operator=(const CEventSourceManager&) = delete;

    // Binds a registry (null unbinds) and resolves waiting by-name
    // registrations; when connected, moves what is entered (see above).
    void SetEventController(CEventController* controller);
    // Marks the manager connected, entering every registration first when a
    // registry is bound and it was not connected.
    void Connect();
    // Takes every registration out when connected with a registry bound.
    void Disconnect();

    // Appends a registration (an equal one may already be stored) and enters
    // it at once when connected with a registry bound.
    void AddListener(const CGUID& source, int32_t eventId, IEventListener* listener);
    // Resolved at once when a registry is bound, else stored by name.
    void AddListenerByName(const CNamedGUID& source, IEventListener* listener);
    // Erases the first matching registration, and takes the listener out of
    // the bound registry in any case.
    void RemoveListener(const CGUID& source, int32_t eventId, IEventListener* listener);
    // Needs a bound registry (to resolve the name); does nothing without one.
    void RemoveListenerByName(const CNamedGUID& source, IEventListener* listener);
    // Moves the first registration of (old source, listener) to the new
    // source and event name, in the registry too when connected.
    void ReplaceSource(const CNamedGUID& oldSource, const CNamedGUID& newSource, IEventListener* listener);

    int32_t GetMemoryUsage() const;

    CEventController* GetEventController() const { return m_Controller; }
    bool IsConnected() const { return m_Connected; }
    const std::vector<Registration>& GetRegistrations() const { return m_Registrations; }

private:
    bool IsEntered() const { return m_Connected && m_Controller; }
    void EnterAll();
    void TakeOutAll();

    std::vector<Registration> m_Registrations;
    CEventController* m_Controller = nullptr;
    bool m_Connected = false;
};
