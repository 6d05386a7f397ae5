// The presentation's script manager as the presentation holds it. The
// default does nothing, as with scripting off; the script work derives the
// real one and installs its factory. Tests install recording ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/text/CString.h"

class CPlayerInfo;
class CScriptEngine;
class CVAsset;
class IKeyStateSource;
class IPlayerCursor;
class IPlayerRequest;
class IPlayerScriptHost;
class IPlayerSize;
class INativeObject;
class IPresentationScriptServices;

// What scripting starts with; kept by the presentation to start it again.
struct CScriptingSetup {
    int32_t playerId = 0;
    IPresentationScriptServices* services = nullptr;
    IPlayerScriptHost* scriptHost = nullptr;
    IPlayerCursor* cursor = nullptr;
    IPlayerSize* size = nullptr;
    IPlayerRequest* request = nullptr;
    IKeyStateSource* keys = nullptr;
};

class IScriptManager {
public:
    virtual ~IScriptManager() = default;
    virtual void InitializeScripting(const CScriptingSetup& /*setup*/) {}
    virtual void ShutdownScripting() {}
    // An object that describes the player to scripts (as "player").
    virtual void AddInfoObject(CPlayerInfo* /*info*/) {}
    // An outside object that scripts reach under its own name; its owner
    // keeps it alive while the presentation lives.
    virtual void AddNativeObject(INativeObject* /*object*/) {}
    // Runs a scriptlet, with the script object of the scope asset (when
    // given and it has one) as its scope; its result text stays until the
    // next one.
    virtual bool EvaluateScriptlet(const CString& /*text*/, int32_t* resultLength, CVAsset* /*scope*/ = nullptr)
    {
        if (resultLength)
            *resultLength = 0;
        return true;
    }
    virtual CString GetScriptletResult() { return CString(); }
    // A command the host queued for the scripts.
    virtual void HandleScriptCommand(const CString& /*command*/, const CString& /*parameter*/) {}
    virtual void CollectGarbage(int32_t /*mode*/) {}
    // Null while scripting is off.
    virtual CScriptEngine* GetEngine() { return nullptr; }
};

using ScriptManagerFactory = std::function<std::unique_ptr<IScriptManager>()>;

// A new script manager from the installed factory (the do-nothing one
// without).
std::unique_ptr<IScriptManager> CreateScriptManager();

// Installs a factory for its lifetime; the previous one returns after.
class CScopedScriptManagerFactory {
public:
    explicit CScopedScriptManagerFactory(ScriptManagerFactory factory);
    ~CScopedScriptManagerFactory();
    CScopedScriptManagerFactory(const CScopedScriptManagerFactory&) = delete;
    CScopedScriptManagerFactory& operator=(const CScopedScriptManagerFactory&) = delete;

private:
    ScriptManagerFactory m_Previous;
};
