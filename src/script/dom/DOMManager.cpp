#include "script/dom/DOMManager.h"

#include "components/asset/Asset.h"
#include "components/behavior/Behavior.h"
#include "foundation/errors/Log.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "playback/vasset/BehaviorVAsset.h"
#include "playback/vasset/VAsset.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/EventDispatch.h"
#include "script/dom/BehaviorScript.h"
#include "script/dom/GlobalFunctions.h"
#include "script/dom/PlayerHostCalls.h"
#include "script/engine/ScriptClassTable.h"
#include "script/engine/ScriptEngine.h"

namespace {

constexpr int32_t kEngineHeapBytes = 0x3FFFFFFF;
constexpr int32_t kStackChunkBytes = 8192;

// The scene and presentation script classes are not there yet: scripts find
// plain objects under their names, so that testing for them works.
constexpr char16_t kGlobalAliases[] =
    u"var global = this, Global = this;"
    u"var scene = {}, Scene = scene, presentation = {}, Presentation = presentation;";

bool IsJavaScriptBehavior(CVAsset* asset, int32_t* key)
{
    auto* behavior = dynamic_cast<CBehavior*>(asset->GetRealAsset());
    if (!behavior || behavior->GetScriptType() != CString(u"JavaScript"))
        return false;
    *key = behavior->GetAssetId();
    return true;
}

}  // namespace

CDOMManager::CDOMManager() = default;

CDOMManager::~CDOMManager()
{
    ShutdownScripting();
}

void CDOMManager::InstallAsScriptManager()
{
    static CScopedScriptManagerFactory installed([] { return std::make_unique<CDOMManager>(); });
}

bool CDOMManager::IsRunning() const
{
    return m_Engine && !IsClientModeSet();
}

CScriptEngine* CDOMManager::GetEngine()
{
    return IsRunning() ? m_Engine.get() : nullptr;
}

void CDOMManager::InitializeScripting(const CScriptingSetup& setup)
{
    if (IsClientModeSet() || m_Engine)
        return;
    auto engine = std::make_unique<CScriptEngine>();
    if (!engine->Initialize(kEngineHeapBytes, kStackChunkBytes))
        return;
    m_Engine = std::move(engine);
    m_Data.playerId = setup.playerId;
    m_Data.scriptHost = setup.scriptHost;
    m_Data.services = setup.services;
    m_Data.presentationId = setup.services ? setup.services->GetId() : 0;

    CGlobalScriptObject* global = m_Engine->GetGlobalObject();
    global->SetDOMObjectData(&m_Data);
    global->SetErrorSink(this);
    global->SetErrorTexts(kScriptErrorTexts, kScriptErrorTextCount);
    DefineGlobalFunctions(*m_Engine);
    RegisterScriptClasses(m_Engine->GetGlobalContext(), global);
    DefineGlobalObjects();

    m_Dispatch = setup.services ? setup.services->GetEventDispatch() : nullptr;
    if (m_Dispatch)
        m_Dispatch->AddListener(this);
}

void CDOMManager::DefineGlobalObjects()
{
    bool failed = false;
    CString ignored;
    m_Engine->EvaluateInGlobal(CString(u"Globals"), CString(kGlobalAliases), &failed, &ignored);
}

void CDOMManager::ShutdownScripting()
{
    if (!m_Engine)
        return;
    if (m_Dispatch)
        m_Dispatch->RemoveListener(this);
    m_Dispatch = nullptr;
    for (auto& [asset, script] : m_Behaviors) {
        if (auto* behavior = dynamic_cast<CBehaviorVAsset*>(asset);
            behavior && behavior->GetScriptHandler() == script.get())
            behavior->SetScriptHandler(nullptr);
    }
    m_Behaviors.clear();
    if (!m_Engine->IsOnOwnThread()) {
        // The engine's thread has its context: touching its objects from here
        // would crash, so they are left behind rather than freed.
        ZV_LOG(0, u"scripting was stopped on a thread not its own; its engine is left behind");
        static_cast<void>(m_Engine.release());
        return;
    }
    if (CGlobalScriptObject* global = m_Engine->GetGlobalObject())
        global->ClearGlobalScope();
    if (CGlobalScriptContext* context = m_Engine->GetGlobalContext())
        context->DoGarbageCollection(false);
    ReleaseScriptClasses();
    m_Engine->Shutdown();
    m_Engine.reset();
}

bool CDOMManager::EvaluateScriptlet(const CString& text, int32_t* resultLength)
{
    m_ScriptletResult = CString();
    if (resultLength)
        *resultLength = 0;
    if (!IsRunning())
        return true;
    bool failed = false;
    bool evaluated = false;
    IPresentationScriptServices* services = m_Data.services;
    if (services)
        services->LockScene();
    try {
        evaluated = m_Engine->EvaluateInGlobal(CString(u"Scriptlet"), text, &failed, &m_ScriptletResult);
    } catch (...) {
        evaluated = false;
    }
    if (services)
        services->UnlockScene();
    if (resultLength)
        *resultLength = m_ScriptletResult.GetLength();
    return evaluated && !failed;
}

void CDOMManager::CollectGarbage(int32_t mode)
{
    if (!IsRunning())
        return;
    if (CGlobalScriptContext* context = m_Engine->GetGlobalContext())
        context->DoGarbageCollection(mode != 0);
}

void CDOMManager::OnAssetAttached(CVAsset* parent, CVAsset* child)
{
    if (IsRunning() && child && child->GetTypeCode() == kTypeBehavior)
        OnBehaviorAttach(parent, child);
}

void CDOMManager::OnChildDetached(CVAsset* /*parent*/, CVAsset* child)
{
    if (IsRunning() && child)
        OnBehaviorDetach(child);
}

void CDOMManager::OnChildRemoved(CVAsset* child)
{
    if (IsRunning() && child)
        OnBehaviorDetach(child);
}

void CDOMManager::OnAssetRemoved(int32_t /*componentType*/, CVAsset* asset)
{
    if (IsRunning() && asset)
        OnBehaviorDetach(asset);
}

void CDOMManager::OnBehaviorAttach(CVAsset* parent, CVAsset* behavior)
{
    int32_t key = 0;
    if (!IsJavaScriptBehavior(behavior, &key))
        return;
    auto* behaviorAsset = dynamic_cast<CBehaviorVAsset*>(behavior);
    if (!behaviorAsset)
        return;
    const CGUID parentId = parent ? parent->GetId() : CGUID();
    const bool parentIsScene = parent && parent->GetTypeCode() == kTypeScene;
    auto& script = m_Behaviors[behavior];
    if (script)
        script->ClearRegistrations();
    script =
        std::make_unique<CBehaviorScript>(*m_Engine, m_Data.services ? m_Data.services->GetEventRegistry() : nullptr,
                                          key, behavior->GetId(), parentId, parentIsScene);
    behaviorAsset->SetScriptHandler(script.get());
    script->Run(behavior->GetName(), behaviorAsset->GetScriptText());
}

void CDOMManager::OnBehaviorDetach(CVAsset* behavior)
{
    auto found = m_Behaviors.find(behavior);
    if (found == m_Behaviors.end())
        return;
    auto* behaviorAsset = dynamic_cast<CBehaviorVAsset*>(behavior);
    if (behaviorAsset && behaviorAsset->GetScriptHandler() == found->second.get())
        behaviorAsset->SetScriptHandler(nullptr);
    const int32_t key = found->second->GetKey();
    m_Behaviors.erase(found);
    m_Engine->ScheduleContextDestroy(key);
}

void CDOMManager::OnScriptError(int32_t errorNumber, int32_t /*reserved1*/, const CString& message, const CString& file,
                                int32_t /*reserved2*/, int32_t line)
{
    playerhost::ReportScriptError(m_Data.scriptHost, errorNumber, message, file, line);
}
