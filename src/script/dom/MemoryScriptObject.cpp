/*
 * Reports heap figures to scripts and lets them force a collection, request a purge or measure a
 * component. The figures come from the global script context, reached through the object's global;
 * the two clean-up calls go through the presentation's services and do nothing when ServicesOf
 * finds none. Only sizeOf raises script errors of its own, for bad arguments.
 */
#include "script/dom/MemoryScriptObject.h"

#include "components/asset/Asset.h"
#include "foundation/errors/ZVException.h"
#include "foundation/objects/TrackedObject.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "script/asset/AssetScriptObject.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClassTable.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

// Component classes have ids above the plain classes' and this bit set.
constexpr int32_t kComponentClassBit = 0x1000000;

// Null when this is not a "Memory" object, for instance when a script calls the method on
// something else.
CMemoryScriptObject* SelfOf(const CScriptCallArgs& args)
{
    return static_cast<CMemoryScriptObject*>(
        CBaseScriptObject::FromScriptValueOfType(args.This(), CMemoryScriptObject::ClassId));
}

// The object must already belong to a global object. If that global's context is not a
// CGlobalScriptContext, the check raises kErrorScriptObject before the dereference.
CGlobalScriptContext& HeapOf(const CBaseScriptObject& object)
{
    auto* context = dynamic_cast<CGlobalScriptContext*>(object.GetGlobalObject()->GetGlobalContext());
    ZV_CHECK(context != nullptr, kErrorScriptObject, "a memory object outside a presentation");
    return *context;
}

// The presentation of the calling script, when the object is the
// presentation's own global; null otherwise.
IPresentationScriptServices* ServicesOf(const CScriptCallArgs& args)
{
    CMemoryScriptObject* self = SelfOf(args);
    if (!self)
        return nullptr;
    CGlobalScriptObject* global = self->GetGlobalObject();
    if (global->GetClassId() != -1)
        return nullptr;
    CDOMObjectData* data = global->GetDOMObjectData();
    return data ? data->services : nullptr;
}

}  // namespace

// Only getters are given. The ids differ per property, but each has its own getter, so the getters
// ignore the id they receive.
void CMemoryScriptObject::BuildProperties(CScriptPropertyBuilder<CMemoryScriptObject>& b)
{
    using T = CMemoryScriptObject;
    b.Add<int32_t>(1, CString(u"usage"), &T::GetUsage);
    b.Add<int32_t>(2, CString(u"total"), &T::GetTotal);
    b.Add<int32_t>(3, CString(u"available"), &T::GetAvailable);
}

void CMemoryScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"collectGarbage", &CollectGarbageNative, 0);
    AddMethod(methods, u"deleteUnusedResources", &DeleteUnusedResourcesNative, 0);
    AddMethod(methods, u"sizeOf", &SizeOfNative, 2);
}

CMemoryScriptObject* CMemoryScriptObject::CreateInstance(int32_t, CScriptCallArgs*)
{
    return new CMemoryScriptObject();
}

void CMemoryScriptObject::DefineGlobal(CGlobalScriptObject* global)
{
    DefineGlobalInstance(global->GetGlobalContext(), global, u"Memory");
}

int32_t CMemoryScriptObject::GetUsage(int32_t)
{
    return static_cast<int32_t>(HeapOf(*this).GetHeapBytes());
}

int32_t CMemoryScriptObject::GetTotal(int32_t)
{
    return static_cast<int32_t>(HeapOf(*this).GetHeapLimit());
}

// With a limit of 1000 bytes and 300 in use this gives 700; it turns negative if use exceeds the
// limit.
int32_t CMemoryScriptObject::GetAvailable(int32_t)
{
    CGlobalScriptContext& heap = HeapOf(*this);
    return static_cast<int32_t>(heap.GetHeapLimit()) - static_cast<int32_t>(heap.GetHeapBytes());
}

// Under the scene's lock, which the control thread may take again inside
// its own frame; a failed collection is not the script's concern.
bool CMemoryScriptObject::CollectGarbageNative(CScriptCallArgs& args)
{
    IPresentationScriptServices* services = ServicesOf(args);
    if (services) {
        // Services were found, so SelfOf cannot be null here. The heap is fetched before the lock
        // is taken, so a failure in HeapOf cannot leave the scene locked.
        CGlobalScriptContext& heap = HeapOf(*SelfOf(args));
        // Without a scene there is no frame to keep apart from.
        bool locked = false;
        try {
            services->LockScene();
            locked = true;
        } catch (const CZVExceptionClass&) {
        }
        // Every exception is swallowed so that the unlock below is reached; otherwise the scene
        // would stay locked after a failed collection.
        try {
            heap.DoGarbageCollection(false);
        } catch (...) {
        }
        // Unlocks only what was really locked: when LockScene threw, the collection ran without
        // the lock.
        if (locked)
            services->UnlockScene();
    }
    return true;
}

// The library drops what nothing uses at the presentation's next frame;
// a presentation without a scene has nothing to purge.
bool CMemoryScriptObject::DeleteUnusedResourcesNative(CScriptCallArgs& args)
{
    if (IPresentationScriptServices* services = ServicesOf(args)) {
        // This only passes the request on; an exception from it is dropped, and the script sees
        // the call succeed either way.
        try {
            services->CollectGarbage();
        } catch (...) {
        }
    }
    return true;
}

bool CMemoryScriptObject::SizeOfNative(CScriptCallArgs& args)
{
    if (args.Count() < 1)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    if (!args.Arg(0).IsObject())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    // Children count unless the script says otherwise: sizeOf(x) gives the total size, sizeOf(x,
    // false) the component's own.
    const bool includeChildren = args.Count() < 2 || CScriptTypeConverter::ToBool(args.Arg(1));
    CBaseScriptObject* native = CBaseScriptObject::FromScriptValue(args.Arg(0));
    const int32_t classId = native ? native->GetClassId() : 0;
    // Both tests are needed. The global object's id -1 has the component bit set too, and only the
    // comparison with ClassId (26) turns it away; an object without a native side has id 0 and
    // fails both. The cast then gives null for anything that is not an asset object.
    auto* object =
        classId > ClassId && (classId & kComponentClassBit) != 0 ? dynamic_cast<CAssetScriptObject*>(native) : nullptr;
    if (!object)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    ITrackedObject& tracked = object->GetComponent().GetTrackedObject();
    const int32_t size = includeChildren ? tracked.GetTotalSize() : tracked.GetOwnSize();
    CScriptTypeConverter::IntToJsval(size, args.Result());
    return true;
}

// Registers only while the slot has no init, so calling it again changes nothing.
void InstallMemoryScriptClass()
{
    if (!GetScriptClassRegistration(CMemoryScriptObject::ClassId).init)
        InstallScriptClassRegistration(CMemoryScriptObject::ClassId, ScriptClassRegistrationOf<CMemoryScriptObject>());
}
