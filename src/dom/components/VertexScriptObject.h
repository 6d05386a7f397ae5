// The script class "Vertex": one mesh vertex between scripts and a model, as
// a position and a normal ("Vector") and texture coordinates ("Vector2").
// The value objects are held by reference: one assigned to the vertex is
// shared, and a later read from a model writes into it.
#pragma once

#include "script/engine/BaseScriptObjectImpl.h"

struct CModelVertex;
class CVector2ScriptObject;
class CVector3ScriptObject;

class CVertexScriptObject : public BaseScriptObjectImpl<CVertexScriptObject> {
public:
    static constexpr const char* ClassName = "Vertex";
    static constexpr int32_t ClassId = 24;
    static constexpr bool Constructible = true;

    static void BuildProperties(CScriptPropertyBuilder<CVertexScriptObject>& builder);
    static void BuildMethods(ScriptMethodList&) {}
    static CVertexScriptObject* CreateInstance(int32_t, CScriptCallArgs*) { return new CVertexScriptObject(); }
    using CBaseScriptObject::CreateInstance;

    void Mark(CScriptTracer& tracer) override;

    // Writes through the value objects, so every holder of them sees it.
    void SetFromModelVertex(const CModelVertex& vertex);
    void CopyToModelVertex(CModelVertex& vertex);

private:
    // The value objects are made on first use, once the vertex has its
    // engine object to hang them from.
    void MakeValueObjects();
    CBaseScriptObject* GetValue(int32_t tinyId);
    void SetValue(CBaseScriptObject* value, int32_t tinyId);

    CVector3ScriptObject* m_Position = nullptr;
    CVector3ScriptObject* m_Normal = nullptr;
    CVector2ScriptObject* m_Texture = nullptr;
};
