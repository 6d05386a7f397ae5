/*
 * Presents the scene component to scripts as the root object. Properties, the "clear" method and
 * the "layers" collection are registered by the static functions, and the remaining methods serve
 * single objects. The "presentation" object is made on first read, then held here and reported to
 * the tracer for as long as the scene object lives.
 */
#include "dom/components/SceneScriptObject.h"

#include "components/node/Scene.h"
#include "script/asset/AssetScriptMethods.h"
#include "script/engine/ScriptErrors.h"

namespace {

constexpr int32_t kPresentationClassId = 9;

bool ClearNative(CScriptCallArgs& args)
{
    return ScriptInvokeNone(args, [](CAssetScriptObject& self) {
        // An object of another class is passed over without an error.
        if (auto* scene = dynamic_cast<CSceneScriptObject*>(&self))
            scene->Clear();
    });
}

}  // namespace

void CSceneScriptObject::AddOwnValueObjects(ValueObjectPropertyList& properties)
{
    properties.push_back({44, u"backgroundColor", kColorClass, kScriptErrorTypeAssignment});
}

void CSceneScriptObject::AddOwnProperties(CScriptPropertyBuilder<CSceneScriptObject>& b)
{
    b.Add<CBaseScriptObject*>(225, CString(u"presentation"), &CSceneScriptObject::GetPresentation);
}

void CSceneScriptObject::AddOwnMethods(ScriptMethodList& methods)
{
    methods.push_back(std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(u"clear"), &ClearNative, 0}));
}

void CSceneScriptObject::AddOwnCollections(CollectionNameMap& collections)
{
    collections.emplace(kTypeLayer, CString(u"layers"));
}

void CSceneScriptObject::Mark(CScriptTracer& tracer)
{
    CComponentScriptClass::Mark(tracer);
    // Without this the collector could free the presentation object while m_Presentation still
    // points to it.
    tracer.Trace(m_Presentation);
}

CBaseScriptObject* CSceneScriptObject::GetPresentation(int32_t)
{
    // The flag is separate from the pointer because creation can answer null; a failed attempt is
    // then remembered and not repeated on each read.
    if (!m_PresentationMade) {
        m_PresentationMade = true;
        m_Presentation = NewHeldObject(kPresentationClassId);
    }
    return m_Presentation;
}

void CSceneScriptObject::Clear()
{
    auto* scene = dynamic_cast<CScene*>(&GetComponent());
    ZV_CHECK(scene != nullptr, kErrorGeneric, "a scene script object over a component that is no scene");
    scene->ReleaseLayerList();
}
