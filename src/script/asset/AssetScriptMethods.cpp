// The methods every component's script object has, and the trampolines that
// check their arguments: wrong counts are script error 1, a value that is no
// object where one is expected script error 2, a missing or foreign object
// script error 3; the script goes on after each.
#include "script/asset/AssetScriptMethods.h"
#include "components/asset/Asset.h"
#include "components/traversal/MeltHandler.h"
#include "foundation/errors/ZVException.h"
#include "foundation/threads/Profiler.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/events/EventController.h"
#include "script/asset/AssetScriptObject.h"
#include "script/asset/EventScriptObjects.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

bool Attach(CScriptCallArgs& args)
{
    return ScriptInvokeObject(
        args, [](CAssetScriptObject& self, CBaseScriptObject* child) { self.AttachChildAsset(AssetObjectOf(child)); });
}

bool Detach(CScriptCallArgs& args)
{
    return ScriptInvokeObject(
        args, [](CAssetScriptObject& self, CBaseScriptObject* child) { self.DetachChildAsset(AssetObjectOf(child)); });
}

// copy(): the copy's object; nothing when called on no component's object.
bool Copy(CScriptCallArgs& args)
{
    thread_local CProfileCounter counter(CString(u"CAssetScriptObject::Static_copy"));
    CProfileScope scope(counter);
    CAssetScriptObject* self = AssetObjectOf(CBaseScriptObject::FromScriptValue(args.This()));
    if (self)
        self->CopyAsset()->GetScriptValue(args.Result());
    return true;
}

bool Dump(CScriptCallArgs& args)
{
    return ScriptInvokeNone(args, [](CAssetScriptObject&) {});
}

bool MeltOnce(CScriptCallArgs& args)
{
    return ScriptInvokeNone(
        args, [](CAssetScriptObject& self) { self.GetComponent().GetOrCreateMeltHandler().MarkForMelt(); });
}

// load(url [, flag]): an asynchronous load into the asset, for the slide it
// plays in; the flag passed on is true without a second argument, else the
// negated second argument.
bool Load(CScriptCallArgs& args)
{
    if (args.Count() < 1 || args.Count() > 2)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CAssetScriptObject* self = AssetObjectOf(CBaseScriptObject::FromScriptValue(args.This()));
    if (!self)
        return true;
    const CString url = CScriptTypeConverter::ToCString(args.Arg(0));
    const bool flag = args.Count() < 2 || !CScriptTypeConverter::ToBool(args.Arg(1));
    self->LoadURL(url, flag);
    return true;
}

// The registry's id of an event name; the empty name stands for every event.
void RegisterMeltEvent(CAssetScriptObject& self, const CString& name, bool on)
{
    CAsset& component = self.GetComponent();
    int32_t id = -1;
    if (!name.IsEmpty()) {
        CEventController* registry = self.GetVAsset()->GetEventRegistry();
        if (!registry)
            throw CScriptErrorException(kScriptErrorGeneral);
        id = registry->GetEventId(name);
    }
    component.GetOrCreateMeltHandler().RegisterMeltOnce(id, on);
}

// A copy of the event object's record, aimed at this component under the
// registry's id of the object's name, dispatched before the call returns.
bool FireEvent(CScriptCallArgs& args)
{
    if (args.Count() != 1)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CScriptValueRef argument = args.Arg(0);
    if (!argument.IsNull() && !argument.IsObject())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    CAssetScriptObject* self = AssetObjectOf(CBaseScriptObject::FromScriptValue(args.This()));
    if (!self || argument.IsNull())
        return true;
    auto* event = static_cast<CSuperEventScriptObject*>(
        CBaseScriptObject::FromScriptValueOfType(argument, CSuperEventScriptObject::ClassId));
    if (!event)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    CEventController* registry = self->GetVAsset()->GetEventRegistry();
    if (!registry)
        throw CScriptErrorException(kScriptErrorGeneral);
    CEvent copy = event->GetEvent();
    copy.SetTarget(self->GetVAsset()->GetId());
    copy.SetId(registry->GetEventId(event->GetName()));
    registry->DispatchEvent(copy);
    return true;
}

bool RegisterMeltOnce(CScriptCallArgs& args)
{
    if (args.Count() < 1)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CAssetScriptObject* self = AssetObjectOf(CBaseScriptObject::FromScriptValue(args.This()));
    if (!self)
        return true;
    for (uint32_t i = 0; i < args.Count(); ++i)
        RegisterMeltEvent(*self, CScriptTypeConverter::ToCString(args.Arg(i)), true);
    return true;
}

bool UnregisterMeltOnce(CScriptCallArgs& args)
{
    CAssetScriptObject* self = AssetObjectOf(CBaseScriptObject::FromScriptValue(args.This()));
    if (!self)
        return true;
    if (args.Count() == 0)
        RegisterMeltEvent(*self, CString(), false);
    for (uint32_t i = 0; i < args.Count(); ++i)
        RegisterMeltEvent(*self, CScriptTypeConverter::ToCString(args.Arg(i)), false);
    return true;
}

}  // namespace

void CAssetScriptObject::LoadURL(const CString& url, bool flag)
{
    CVAsset* asset = GetVAsset();
    IsBound(true);
    const int32_t slide = asset->IsActive() && asset->GetTreeNode() ? asset->GetTreeNode()->GetCurrentSlideIndex() : 0;
    CPresentationData* data = asset->GetPresentation();
    CPresentation* presentation = data ? data->GetPresentation() : nullptr;
    ZV_CHECK(presentation != nullptr, kErrorScriptObject, "an asset loaded outside a presentation");
    presentation->DoAsynchronousLoad(asset, url, slide, flag);
}

CAssetScriptObject* AssetObjectOf(CBaseScriptObject* native)
{
    return dynamic_cast<CAssetScriptObject*>(native);
}

void CAssetScriptObject::BuildCommonMethodTable(ScriptMethodList& methods)
{
    AddMethod(methods, u"attach", &Attach, 0);
    AddMethod(methods, u"detach", &Detach, 0);
    AddMethod(methods, u"copy", &Copy, 0);
    AddMethod(methods, u"dump", &Dump, 0);
    AddMethod(methods, u"load", &Load, 2);
    AddMethod(methods, u"fireEvent", &FireEvent, 1);
    AddMethod(methods, u"meltOnce", &MeltOnce, 0);
    AddMethod(methods, u"registerMeltOnce", &RegisterMeltOnce, 1);
    AddMethod(methods, u"unregisterMeltOnce", &UnregisterMeltOnce, 1);
}
