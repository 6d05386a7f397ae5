// The script class "Model": a mesh component's node properties plus its
// geometry: swap a subset's material, replace the geometry by a primitive,
// cast a ray, read and write vertices, commit edits, and blend towards
// another model's vertices.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CModel;
class CModelBuffer;

class CModelScriptObject : public CComponentScriptClass<CModelScriptObject, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Model";
    static constexpr int32_t ClassId = kTypeModel;
    static constexpr bool Constructible = true;
    static constexpr int32_t kMaterialType = kTypeMaterial;

    // A script's new: a new model gets an unnamed opaque white material under
    // it; a library's model keeps its own.
    static CBaseScriptObject* CreateInstance(int32_t mode, CScriptCallArgs* args);
    using CBaseScriptObject::CreateInstance;

    static void AddOwnMethods(ScriptMethodList& methods);
    static void AddOwnCollections(CollectionNameMap& collections);

    // The bound model component; script errors when unbound.
    CModel& GetModel() const;
    // Its buffer; null when it has none.
    CModelBuffer* GetBuffer() const;

private:
    static bool SwapMaterial(CScriptCallArgs& args);
    static bool CreatePrimitive(CScriptCallArgs& args);
    static bool Intersect(CScriptCallArgs& args);
    static bool GetNumVertices(CScriptCallArgs& args);
    static bool GetVertex(CScriptCallArgs& args);
    static bool SetVertex(CScriptCallArgs& args);
    static bool GetVertexPosition(CScriptCallArgs& args);
    static bool SetVertexPosition(CScriptCallArgs& args);
    static bool ApplyChanges(CScriptCallArgs& args);
    static bool Morph(CScriptCallArgs& args);
};
