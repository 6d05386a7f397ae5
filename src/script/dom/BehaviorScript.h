// The running script of one attached behaviour: its functions whose names are
// built-in event names are wired to those events and called by name when the
// event arrives; native code calls its functions by name through
// IScriptFunctionHandler.
//
// A wired function gets the event as an event object aimed at the asset the
// event names as its alternate source (the instance a load made), or
// "onCommand" its command and parameter as two texts; answering false
// handles the event, so it goes no further up the tree. Nothing reaches the
// functions while the behaviour's component holds events back (frozen) or
// its time context stands still, and "onGlobalFreeze" and "onGlobalThaw" are
// never delivered.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "playback/presentation/ScriptFunctionHandler.h"
#include "properties/events/IEventListener.h"
#include "script/dom/EventGate.h"

class CBaseScriptObject;
class CEventController;
class CScriptEngine;
class CVAsset;
class IVAssetMediator;

class CBehaviorScript : public IEventListener, public IScriptFunctionHandler {
public:
    // key names the behaviour's script context in the engine; own is the
    // behaviour's asset, parent the asset it is attached under (may be null),
    // parentIsScene whether that is the scene; assets finds the behaviour's
    // own asset (may be null: no component is asked).
    CBehaviorScript(CScriptEngine& engine, CEventController* registry, int32_t key, const CGUID& own,
                    const CGUID& parent, bool parentIsScene, IVAssetMediator* assets = nullptr);
    ~CBehaviorScript() override;
    CBehaviorScript(const CBehaviorScript&) = delete;
    CBehaviorScript& operator=(const CBehaviorScript&) = delete;

    // Evaluates the script in the behaviour's context, with the scope object
    // (the context's own when null), and wires its functions; false when the
    // script failed (the error went to the host).
    bool Run(const CString& fileName, const CString& text, CBaseScriptObject* scope = nullptr);
    // Drops every wiring; events no longer reach the script.
    void ClearRegistrations();
    // Takes the wirings of event ids first..last out of the registry (false)
    // or puts them back (true); the wiring itself stays.
    void SetRangeConnected(int32_t first, int32_t last, bool connected);
    // All wirings out of the registry (false) or back in (true), as the
    // behaviour's time context stops and runs again.
    void SetConnected(bool connected);
    // Forgets the scope object without touching the engine (scripting stops
    // on a thread that is not the engine's).
    void AbandonScope() { m_Scope = nullptr; }

    int32_t GetKey() const { return m_Key; }

    bool OnEvent(const CEvent& event) override;
    bool CallHandler(const CString& function, const CAttribute* arguments, int32_t count, bool* cancel) override;

private:
    void Wire(const CString& name);
    CVAsset* OwnAsset() const;
    void Reconnect();

    CScriptEngine& m_Engine;
    CEventController* m_Registry;
    int32_t m_Key;
    CGUID m_Own;
    CGUID m_Parent;
    bool m_ParentIsScene;
    IVAssetMediator* m_Assets;
    CEventGate m_Gate;
    // Kept alive (rooted) while the context may call into it.
    CBaseScriptObject* m_Scope = nullptr;
    // (target, event id) -> the function called for it.
    std::map<std::pair<CGUID, int32_t>, CString> m_Wired;
};
