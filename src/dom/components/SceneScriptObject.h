// "scene": the scene component's script object, the root of the tree the
// scripts see. The background colour shares the scene's own value; the
// scene hands out a "presentation" object of its own and can empty its
// component's layer list. Scripts cannot make one.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CSceneScriptObject : public CComponentScriptClass<CSceneScriptObject, CAssetScriptObject> {
public:
    static constexpr const char* ClassName = "scene";
    static constexpr int32_t ClassId = kTypeScene;

    static void AddOwnValueObjects(ValueObjectPropertyList& properties);
    static void AddOwnProperties(CScriptPropertyBuilder<CSceneScriptObject>& builder);
    static void AddOwnMethods(ScriptMethodList& methods);
    static void AddOwnCollections(CollectionNameMap& collections);

    void Mark(CScriptTracer& tracer) override;

    // The same object on every read; null when the class is not registered.
    CBaseScriptObject* GetPresentation(int32_t tinyId);
    // Empties the scene component's layer list; the "layers" collection stays.
    void Clear();

private:
    CBaseScriptObject* m_Presentation = nullptr;
    bool m_PresentationMade = false;
};
