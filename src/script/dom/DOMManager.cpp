/*
 * Runs the script side of one presentation, from building its engine to tearing it down.
 * Initialization fills the shared record m_Data, registers the script classes, publishes the
 * global objects and only then listens to the presentation's dispatcher. From there the tree's
 * events drive the work: an added or attached asset gets a script object, kept in the store of
 * m_Data, and an attached JavaScript behaviour also gets a CBehaviorScript in m_Behaviors, which
 * runs at once. Removal and detachment undo this. Shutdown drops the behaviour scripts before the
 * engine, and the engine before the information objects that its script objects refer to.
 */
#include "script/dom/DOMManager.h"

#include "components/asset/Asset.h"
#include "components/behavior/Behavior.h"
#include "foundation/errors/Log.h"
#include "foundation/threads/StartupMarks.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "playback/vasset/BehaviorVAsset.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventDispatch.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"
#include "script/asset/AssetScriptClasses.h"
#include "script/asset/AssetScriptMethods.h"
#include "script/asset/AssetScriptObject.h"
#include "script/dom/BehaviorScript.h"
#include "script/dom/BehaviorScriptObject.h"
#include "script/dom/DynamicScriptObject.h"
#include "script/dom/GlobalFunctions.h"
#include "script/dom/KeyStateClient.h"
#include "script/dom/MemoryScriptObject.h"
#include "script/dom/PlayerHostCalls.h"
#include "script/dom/PlayerInfoObject.h"
#include "script/dom/PlayerSourceUser.h"
#include "script/dom/PresentationScriptObject.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptClassTable.h"
#include "script/engine/ScriptEngine.h"

namespace {

// One byte short of 1 GiB. The tighter bound on scripts is kScriptMemoryBytes, 256 MiB, set as the
// global object's memory cap during initialization.
constexpr int32_t kEngineHeapBytes = 0x3FFFFFFF;
constexpr int32_t kStackChunkBytes = 8192;
// The global objects that show the player's window and mouse.
constexpr int32_t kWindowClassId = 11;
constexpr int32_t kMouseClassId = 8;
// The class id of the keyboard object "Key".
constexpr int32_t kKeyboardClassId = 18;

// Until the scene's script object and the presentation object are there,
// scripts find plain objects under their names, so that testing for them
// works; they are plain properties, which the real objects replace.
constexpr char16_t kGlobalAliases[] =
    u"var global = this, Global = this;"
    u"if (!('scene' in this)) { this.scene = {}; this.Scene = this.scene; }"
    u"if (!('presentation' in this)) { this.presentation = {}; this.Presentation = this.presentation; }";

// On true, key receives the behaviour's asset id, under which its script context is later
// destroyed. On false key is left untouched, so a caller must not rely on it.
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

// After an explicit shutdown m_Engine is already null, so this second call returns at once.
CDOMManager::~CDOMManager()
{
    ShutdownScripting();
}

void CDOMManager::InstallAsScriptManager()
{
    // The function-local static installs the factory on the first call; further calls change
    // nothing.
    static CScopedScriptManagerFactory installed([] { return std::make_unique<CDOMManager>(); });
}

bool CDOMManager::IsRunning() const
{
    // The client mode is asked on each call, so an engine that already exists still counts as not
    // running while the mode is set.
    return m_Engine && !IsClientModeSet();
}

CScriptEngine* CDOMManager::GetEngine()
{
    return IsRunning() ? m_Engine.get() : nullptr;
}

void CDOMManager::InitializeScripting(const CScriptingSetup& setup)
{
    // A second call while an engine exists does nothing and keeps the first call's setup.
    if (IsClientModeSet() || m_Engine)
        return;
    // Held in a local until it is initialized: when that fails the engine is destroyed here and
    // m_Engine stays null, so IsRunning stays false and the other entries see no scripting.
    auto engine = std::make_unique<CScriptEngine>();
    if (!engine->Initialize(kEngineHeapBytes, kStackChunkBytes))
        return;
    m_Engine = std::move(engine);
    // Filled before any class or global object is made, because natives reach the host and the
    // services through this record. Without services the presentation id is 0.
    m_Data.playerId = setup.playerId;
    m_Data.scriptHost = setup.scriptHost;
    m_Data.services = setup.services;
    m_Data.presentationId = setup.services ? setup.services->GetId() : 0;

    CGlobalScriptObject* global = m_Engine->GetGlobalObject();
    // Before any script: what it allocates counts from the start.
    if (!global->SetMemoryCap(kScriptMemoryBytes))
        ZV_LOG(0, u"the script memory cap could not be set");
    // The global object is handed the address of a member, so the record must outlive the engine's
    // use of it. Members are destroyed in reverse order, m_Data before m_Engine; it is
    // ShutdownScripting in the destructor that makes the engine go first.
    global->SetDOMObjectData(&m_Data);
    // Set before the functions and classes are defined, so that a script error raised during the
    // rest of the setup already has a way to OnScriptError.
    global->SetErrorSink(this);
    global->SetErrorTexts(kScriptErrorTexts, kScriptErrorTextCount);
    DefineGlobalFunctions(*m_Engine);
    InstallAssetScriptClasses();
    InstallPresentationScriptClass();
    InstallDynamicScriptClass();
    InstallMemoryScriptClass();
    // Installed only when the table has no entry under this id, so an existing registration is
    // kept.
    if (!GetScriptClassRegistration(CBehaviorScriptObject::ClassId).init)
        InstallScriptClassRegistration(CBehaviorScriptObject::ClassId,
                                       ScriptClassRegistrationOf<CBehaviorScriptObject>());
    // Must follow the installations above and precede the global objects below, which are made
    // from prototypes looked up by class id. An object whose prototype is not found is left out
    // without an error.
    RegisterScriptClasses(m_Engine->GetGlobalContext(), global);
    DefineGlobalObjects(setup.keys);
    DefinePlayerObject(kWindowClassId, u"Window", u"window", setup);
    DefinePlayerObject(kMouseClassId, u"Mouse", u"mouse", setup);

    // Listening starts last, because a tree event needs the registered classes and the filled
    // record at once. Without services there is no dispatcher, and no tree event arrives here.
    m_Dispatch = setup.services ? setup.services->GetEventDispatch() : nullptr;
    if (m_Dispatch)
        m_Dispatch->AddListener(this);
    MarkStartup("script");
}

// The alias script has to run last: its "in" tests then see the presentation object defined above
// and add a plain object only for a name still absent. Nothing here defines "scene", so that name
// starts as a plain object until BindSceneObject replaces it.
void CDOMManager::DefineGlobalObjects(IKeyStateSource* keys)
{
    CGlobalScriptObject* global = m_Engine->GetGlobalObject();
    DefineKeyboard(keys);
    CMemoryScriptObject::DefineGlobal(global);
    CBaseScriptObject* prototype = nullptr;
    if (global->LookupPrototype(CPresentationScriptObject::ClassId, &prototype) && prototype &&
        prototype->GetClassRecord()) {
        if (CBaseScriptObject* presentation =
                ScriptClassRegistry::NewObject(*prototype->GetClassRecord(), m_Engine->GetGlobalContext(), global)) {
            // Rooted until the global's properties hold it.
            presentation->AddRoot();
            global->DefineObjectProperty(presentation, u"presentation");
            global->DefineObjectProperty(presentation, u"Presentation");
            presentation->RemoveRoot();
        }
    }
    // Neither the failure flag nor the result text is read: if the alias script fails, setup
    // simply goes on without the aliases.
    bool failed = false;
    CString ignored;
    m_Engine->EvaluateInGlobal(CString(u"Globals"), CString(kGlobalAliases), &failed, &ignored);
}

// Both names lead to one object: class 11, for example, is reached as "Window" and as "window",
// and a property set through one shows through the other. A class that is not registered defines
// neither name.
void CDOMManager::DefinePlayerObject(int32_t classId, const char16_t* name, const char16_t* alias,
                                     const CScriptingSetup& setup)
{
    CGlobalScriptObject* global = m_Engine->GetGlobalObject();
    CBaseScriptObject* prototype = nullptr;
    if (!global->LookupPrototype(classId, &prototype) || !prototype || !prototype->GetClassRecord())
        return;
    CBaseScriptObject* object = ScriptClassRegistry::DefineInstance(
        *prototype->GetClassRecord(), m_Engine->GetGlobalContext(), global, name, prototype);
    if (!object)
        return;
    global->DefineObjectProperty(object, alias);
    // Only an object that implements IPlayerSourceUser is given the cursor and size sources;
    // another is still published, just without them.
    if (auto* user = dynamic_cast<IPlayerSourceUser*>(object))
        user->TakePlayerSources(setup.cursor, setup.size);
}

void CDOMManager::DefineKeyboard(IKeyStateSource* keys)
{
    CGlobalScriptObject* global = m_Engine->GetGlobalObject();
    CBaseScriptObject* prototype = nullptr;
    // The keyboard's class lives with the DOM's classes; without it
    // installed there is no "Key".
    if (!global->LookupPrototype(kKeyboardClassId, &prototype) || !prototype || !prototype->GetClassRecord())
        return;
    CBaseScriptObject* keyboard = ScriptClassRegistry::DefineInstance(
        *prototype->GetClassRecord(), m_Engine->GetGlobalContext(), global, u"Key", nullptr);
    if (!keyboard)
        return;
    global->DefineObjectProperty(keyboard, u"key");
    // The cast goes from the script class to an interface it may not implement; the keyboard is
    // then published without a key state source.
    if (auto* client = dynamic_cast<IKeyStateClient*>(keyboard))
        client->SetKeyStateSource(keys);
}

// The order is the point here: stop hearing the tree, unhook and destroy the behaviour scripts,
// release the assets' script objects, empty the global scope, collect, and only then release the
// classes and shut the engine down. On a thread that is not the engine's it stops after the
// behaviour scripts.
void CDOMManager::ShutdownScripting()
{
    if (!m_Engine)
        return;
    // Taken off first, so that no tree event arrives while the maps and the engine are being
    // emptied.
    if (m_Dispatch)
        m_Dispatch->RemoveListener(this);
    m_Dispatch = nullptr;
    const bool ownThread = m_Engine->IsOnOwnThread();
    for (auto& [asset, script] : m_Behaviors) {
        // The asset holds a bare pointer to the script, which would dangle once m_Behaviors is
        // cleared. It is reset only when it still points to this script, so that a handler set by
        // someone else stays.
        if (auto* behavior = dynamic_cast<CBehaviorVAsset*>(asset);
            behavior && behavior->GetScriptHandler() == script.get())
            behavior->SetScriptHandler(nullptr);
        // Has to come before the clear below destroys the scripts, since their scope belongs to an
        // engine this thread must not touch.
        if (!ownThread)
            script->AbandonScope();
    }
    m_Behaviors.clear();
    if (!ownThread) {
        // The engine's thread has its context: touching its objects from here
        // would crash, so they are left behind rather than freed.
        ZV_LOG(0, u"scripting was stopped on a thread not its own; its engine is left behind");
        // Gives up ownership without deleting. With m_Engine null, IsRunning is false and a later
        // shutdown, the destructor's included, returns at once.
        static_cast<void>(m_Engine.release());
        return;
    }
    // Scripts that outlive scripting must find no component behind their objects.
    m_Data.store.ReleaseAll();
    // The scope is emptied before the collection, so that objects held only by global properties
    // can go in it, while their classes are still registered.
    if (CGlobalScriptObject* global = m_Engine->GetGlobalObject())
        global->ClearGlobalScope();
    if (CGlobalScriptContext* context = m_Engine->GetGlobalContext())
        context->DoGarbageCollection(false);
    ReleaseScriptClasses();
    m_Engine->Shutdown();
    m_Engine.reset();
    m_InfoObjects.clear();
    // Drops this record's reference only; a load that still holds the pool keeps it alive until it
    // is done.
    m_Data.DropLoadPool();
}

// While scripting is not running this reports success with an empty result and length 0, so a host
// that sends text then sees no failure.
bool CDOMManager::EvaluateScriptlet(const CString& text, int32_t* resultLength, CVAsset* scope)
{
    // Cleared before anything can return, so GetScriptletResult never hands out the text of an
    // earlier call.
    m_ScriptletResult = CString();
    if (resultLength)
        *resultLength = 0;
    if (!IsRunning())
        return true;
    bool failed = false;
    bool evaluated = false;
    IPresentationScriptServices* services = m_Data.services;
    bool locked = false;
    try {
        if (services) {
            services->LockScene();
            // Set only after LockScene has returned: if the lock itself throws, the unlock below
            // is skipped, and a failure after it still unlocks.
            locked = true;
        }
        // An asset without a script object leaves the global scope.
        CAssetScriptObject* scopeObject = scope ? GetScriptObject(scope) : nullptr;
        evaluated = m_Engine->EvaluateInGlobal(CString(u"Scriptlet"), text, &failed, &m_ScriptletResult, scopeObject);
    } catch (...) {
        // No exception leaves for the host; it counts as a failed evaluation, and the length below
        // is that of whatever result text was set by then.
        evaluated = false;
    }
    if (locked)
        services->UnlockScene();
    if (resultLength)
        *resultLength = m_ScriptletResult.GetLength();
    // Both must hold: text that was evaluated but ended in a script error has failed set and gives
    // false.
    return evaluated && !failed;
}

void CDOMManager::AddNativeObject(INativeObject* object)
{
    ZV_CHECK(IsRunning(), kErrorScriptObject, "a native object added without scripting");
    ZV_CHECK(object != nullptr, kErrorScriptObject, "no native object to add");
    // The caller keeps ownership of the object and must keep it alive for as long as scripts can
    // reach it.
    CDynamicScriptObject::CreateNamed(m_Engine->GetGlobalContext(), m_Engine->GetGlobalObject(), object);
}

void CDOMManager::AddInfoObject(CPlayerInfo* info)
{
    // Unlike AddNativeObject this does not raise while scripting is stopped; the call is dropped.
    // The wrapper made below belongs to the manager, not to the caller.
    if (!IsRunning() || !info)
        return;
    auto object = std::make_unique<CPlayerInfoObject>(*info);
    CDynamicScriptObject::CreateNamed(m_Engine->GetGlobalContext(), m_Engine->GetGlobalObject(), object.get());
    m_InfoObjects.push_back(std::move(object));
}

void CDOMManager::HandleScriptCommand(const CString& command, const CString& parameter)
{
    // Without running scripting, services or a registry the command is dropped silently.
    CEventController* registry = IsRunning() && m_Data.services ? m_Data.services->GetEventRegistry() : nullptr;
    if (!registry)
        return;
    // The presentation takes the global "onCommand" to its root asset.
    CEvent event(g_GlobalEventTarget, kEventOnCommand);
    // Command and parameter must be in the event before it is dispatched, as the handlers read
    // them from there.
    SetEventInternalCommand(event, command, parameter);
    registry->DispatchEvent(event);
}

void CDOMManager::CollectGarbage(int32_t mode)
{
    if (!IsRunning())
        return;
    if (CGlobalScriptContext* context = m_Engine->GetGlobalContext())
        context->DoGarbageCollection(mode != 0);
}

// ---------------------------------------------------------------------------
// The script objects of the assets

CAssetScriptObject* CDOMManager::GetScriptObject(CVAsset* asset)
{
    return m_Data.store.GetScriptObject(asset);
}

// The asset's type code doubles as the class id of its script object. An object already stored for
// the asset is not looked for here, so callers ask GetScriptObject first, as BindSceneObject and
// OnAssetAttached do.
CAssetScriptObject* CDOMManager::CreateAssetScriptObject(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorScriptObject, "a script object made for no asset");
    CGlobalScriptObject* global = m_Engine->GetGlobalObject();
    CBaseScriptObject* prototype = nullptr;
    // A kind whose class is not registered has no script object.
    if (!global->LookupPrototype(asset->GetTypeCode(), &prototype) || !prototype || !prototype->GetClassRecord())
        return nullptr;
    CBaseScriptObject* native =
        ScriptClassRegistry::NewObject(*prototype->GetClassRecord(), m_Engine->GetGlobalContext(), nullptr);
    CAssetScriptObject* object = AssetObjectOf(native);
    ZV_CHECK(object != nullptr, kErrorScriptObject, "no script object for an asset");
    // Nothing else holds the new object yet, so without the root a collection during Bind could
    // free it. The root stays after a successful return and keeps the object alive until a detach
    // or removal drops it.
    object->AddRoot();
    try {
        object->Bind(asset);
    } catch (...) {
        // A failed binding leaves nothing behind: the root goes, the store has not been told, and
        // the collector may take the object.
        object->RemoveRoot();
        throw;
    }
    m_Data.store.SetScriptObject(asset, object);
    return object;
}

// The returned object is no longer rooted or bound, so the pointer is good only until a
// collection, unless something else holds the object.
CAssetScriptObject* CDOMManager::DetachScriptObject(CVAsset* asset)
{
    CAssetScriptObject* object = m_Data.store.RemoveScriptObject(asset);
    if (!object)
        return nullptr;
    // Unbound first: whatever fails after, the object no longer reaches the asset.
    object->Bind(nullptr);
    object->RemoveRoot();
    if (CAssetScriptObject* parent = object->GetParentObject()) {
        // Only the library's own exception is logged and passed over, so that the removal of the
        // asset still completes; others go on to the caller.
        try {
            parent->RemoveChild(object);
        } catch (const CZVExceptionClass&) {
            ZV_LOG(0, u"a removed component's script object stayed in its parent's lists");
        }
    }
    return object;
}

void CDOMManager::BindSceneObject(int32_t componentType, CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorScriptObject, "a scene object bound to no asset");
    // An asset that has its object already is done, and the global names are not defined again.
    if (GetScriptObject(asset))
        return;
    CAssetScriptObject* object = CreateAssetScriptObject(asset);
    if (!object || componentType != kTypeScene)
        return;
    // The component type comes from the caller and the class from the asset's own type code; the
    // two must agree before the object is published as the scene.
    ZV_CHECK(object->GetClassId() == kTypeScene, kErrorScriptObject, "the scene's script object of another class");
    CGlobalScriptObject* global = m_Engine->GetGlobalObject();
    global->DefineObjectProperty(object, u"scene");
    global->DefineObjectProperty(object, u"Scene");
    // From now on the global names are the scene's own presentation object.
    constexpr int32_t kTinyIdPresentation = 225;
    CBaseScriptObject* presentation = nullptr;
    // When the scene's object yields no presentation object, the names keep what
    // DefineGlobalObjects gave them.
    if (object->GetObjectProperty(kTinyIdPresentation, &presentation) && presentation) {
        global->DefineObjectProperty(presentation, u"presentation");
        global->DefineObjectProperty(presentation, u"Presentation");
    }
}

// ---------------------------------------------------------------------------
// What the dispatcher tells

void CDOMManager::OnAssetAdded(int32_t componentType, CVAsset* asset)
{
    if (!IsRunning())
        return;
    ZV_CHECK(asset != nullptr, kErrorScriptObject, "no asset added");
    BindSceneObject(componentType, asset);
}

void CDOMManager::OnAssetRemoved(int32_t /*componentType*/, CVAsset* asset)
{
    if (!IsRunning() || !asset)
        return;
    DetachScriptObject(asset);
    // Called for every kind of asset: one without a running script has no entry in m_Behaviors,
    // and the call returns at once.
    OnBehaviorDetach(asset);
}

void CDOMManager::OnAssetAttached(CVAsset* parent, CVAsset* child)
{
    if (!IsRunning())
        return;
    ZV_CHECK(parent != nullptr && child != nullptr, kErrorScriptObject, "an attachment without its assets");
    CAssetScriptObject* childObject = GetScriptObject(child);
    // The child's object is made on demand, but not the parent's: under a parent without one, the
    // child's object exists and stays unlinked.
    if (!childObject)
        childObject = CreateAssetScriptObject(child);
    CAssetScriptObject* parentObject = GetScriptObject(parent);
    // An object that already has a parent is not moved, which also keeps a repeated attachment
    // from listing it twice.
    if (childObject && parentObject && !childObject->GetParentObject())
        parentObject->AddChild(childObject);
    // Comes last because it runs the behaviour's script, which needs its script object as scope
    // and may look for its parent.
    if (child->GetTypeCode() == kTypeBehavior)
        OnBehaviorAttach(parent, child);
}

void CDOMManager::OnChildDetached(CVAsset* parent, CVAsset* child)
{
    if (!IsRunning() || !child)
        return;
    OnBehaviorDetach(child);
    CAssetScriptObject* parentObject = parent ? GetScriptObject(parent) : nullptr;
    // Without a script object for the parent the work ends here: the events and the walk below the
    // child are left out.
    if (!parentObject)
        return;
    // The child hears "onDetach", and so does everything active below it,
    // with the child as the alternate source; the clocks of the subtree stop,
    // and the behaviours they drive with them.
    child->FireDetach(CGUID());
    if (CVAssetNode* node = child->GetTreeNode())
        node->DetachChildrenRecursive(child->GetId());
    // Unlinked after the events, so that an "onDetach" handler still finds the child in its
    // parent's lists.
    if (CAssetScriptObject* childObject = GetScriptObject(child))
        parentObject->RemoveChild(childObject);
}

void CDOMManager::OnChildRemoved(CVAsset* child)
{
    if (!IsRunning() || !child)
        return;
    // Left to the collector, which takes it off the asset if nothing holds it.
    if (CAssetScriptObject* object = child->GetScriptObject(0))
        object->RemoveRoot();
    OnBehaviorDetach(child);
}

void CDOMManager::OnAssetChanged(CVAsset* asset)
{
    if (!IsRunning() || !asset)
        return;
    // An object that is no longer bound has no asset to take properties from and is skipped.
    if (CAssetScriptObject* object = asset->GetScriptObject(0); object && object->IsBound(false))
        object->RefreshDynamicProperties();
}

void CDOMManager::OnSlideEntered(CVAsset* asset)
{
    if (!IsRunning() || !asset)
        return;
    if (CAssetScriptObject* object = asset->GetScriptObject(0))
        object->Refresh();
}

void CDOMManager::OnAssetActivated(CVAsset* asset)
{
    if (!IsRunning() || !asset)
        return;
    if (CAssetScriptObject* object = asset->GetScriptObject(0))
        object->OnActivated();
}

void CDOMManager::OnAssetDeactivated(CVAsset* asset)
{
    if (!IsRunning() || !asset)
        return;
    if (CAssetScriptObject* object = asset->GetScriptObject(0); object && object->IsBound(false))
        object->OnDeactivated();
}

void CDOMManager::OnAssetDetached(CVAsset* asset, CVAsset* /*timeParent*/)
{
    if (!IsRunning() || !asset)
        return;
    CAssetScriptObject* object = asset->GetScriptObject(0);
    if (!object)
        return;
    // Only the link to the parent and the root go. The object is neither unbound nor taken from
    // the store here, so one that a script still holds lives on.
    if (CAssetScriptObject* parent = object->GetParentObject())
        parent->RemoveChild(object);
    object->RemoveRoot();
}

void CDOMManager::OnTimeContextRunning(int32_t running, CVAsset* asset)
{
    if (!IsRunning() || !asset || asset->GetTypeCode() != kTypeBehavior)
        return;
    // A behaviour can have handlers in two places, in its CBehaviorScript and in the run-time
    // bindings of its script object. Both are switched to the same state, and either may be
    // missing.
    const bool connected = running != 0;
    if (auto found = m_Behaviors.find(asset); found != m_Behaviors.end())
        found->second->SetConnected(connected);
    if (auto* object = dynamic_cast<CBehaviorScriptObject*>(GetScriptObject(asset)))
        object->SetEventsConnected(connected);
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
    // Creates an empty entry on the first attachment. On a repeated one it finds the former
    // script, whose registrations must go before its successor is built, as the assignment below
    // destroys the old script only after the new one exists.
    auto& script = m_Behaviors[behavior];
    if (script)
        script->ClearRegistrations();
    IPresentationScriptServices* services = m_Data.services;
    script = std::make_unique<CBehaviorScript>(*m_Engine, services ? services->GetEventRegistry() : nullptr, key,
                                               behavior->GetId(), parentId, parentIsScene,
                                               services ? services->GetMediator() : nullptr);
    // Set before Run, so that the behaviour already has its handler while its script text
    // executes. The reference into the std::map stays valid if that script attaches further
    // behaviours, since inserting moves no entries.
    behaviorAsset->SetScriptHandler(script.get());
    // The behaviour's object, when it has one, is the script's scope: its
    // functions become the object's, and "registerForEvent" is the object's.
    script->Run(behavior->GetName(), behaviorAsset->GetScriptText(), GetScriptObject(behavior));
}

void CDOMManager::OnBehaviorDetach(CVAsset* behavior)
{
    auto found = m_Behaviors.find(behavior);
    if (found == m_Behaviors.end())
        return;
    auto* behaviorAsset = dynamic_cast<CBehaviorVAsset*>(behavior);
    // The pointer is compared first, so that a handler which is not this script is left in place.
    if (behaviorAsset && behaviorAsset->GetScriptHandler() == found->second.get())
        behaviorAsset->SetScriptHandler(nullptr);
    // Copied out now, because the erase below destroys the script that holds it.
    const int32_t key = found->second->GetKey();
    m_Behaviors.erase(found);
    // The bindings made by "registerForEvent" belong to the script object, not to the script just
    // erased, so they are dropped separately.
    if (auto* object = dynamic_cast<CBehaviorScriptObject*>(GetScriptObject(behavior)))
        object->ClearRegistrations();
    m_Engine->ScheduleContextDestroy(key);
}

void CDOMManager::OnScriptError(int32_t errorNumber, int32_t /*reserved1*/, const CString& message, const CString& file,
                                int32_t /*reserved2*/, int32_t line)
{
    // The host comes from the setup and gets number, message, file and line; the two reserved
    // values are not passed on.
    playerhost::ReportScriptError(m_Data.scriptHost, errorNumber, message, file, line);
}
