/*
 * Carries one mesh vertex between scripts and a CModelVertex by way of three script value objects.
 * The accessors and both model copies first call MakeValueObjects, which fills the empty slots,
 * and then work on whatever is there. Creation can fail and leave a slot null, so the copies test
 * each slot before using it. Mark keeps the three objects alive for the collector.
 */
#include "dom/components/VertexScriptObject.h"

#include "components/model/ModelVertex.h"
#include "dom/values/VectorScriptObjects.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptErrors.h"

namespace {

constexpr int32_t kTinyIdPosition = 1;
constexpr int32_t kTinyIdNormal = 2;
constexpr int32_t kTinyIdTexture = 3;

// Creates the object from the class record of the prototype registered with the global object, so
// T must be a registered script class. Returns null when the lookup fails or the prototype has no
// class record.
template <class T>
T* NewValueObject(CBaseScriptObject& owner)
{
    CGlobalScriptObject* global = owner.GetGlobalObject();
    CBaseScriptObject* prototype = nullptr;
    if (!global->LookupPrototype(T::ClassId, &prototype) || !prototype || !prototype->GetClassRecord())
        return nullptr;
    return static_cast<T*>(
        ScriptClassRegistry::NewObject(*prototype->GetClassRecord(), global->GetGlobalContext(), &owner));
}

}  // namespace

void CVertexScriptObject::BuildProperties(CScriptPropertyBuilder<CVertexScriptObject>& builder)
{
    for (auto [tinyId, name] : {std::pair{kTinyIdPosition, u"position"}, std::pair{kTinyIdNormal, u"normal"},
                                std::pair{kTinyIdTexture, u"texture"}})
        builder.Add<CBaseScriptObject*>(tinyId, CString(name), &CVertexScriptObject::GetValue,
                                        &CVertexScriptObject::SetValue);
}

// Fills only null slots, so an object a script has assigned is kept. A slot that could not be
// filled is tried again on the next call.
void CVertexScriptObject::MakeValueObjects()
{
    if (!m_Position)
        m_Position = NewValueObject<CVector3ScriptObject>(*this);
    if (!m_Normal)
        m_Normal = NewValueObject<CVector3ScriptObject>(*this);
    if (!m_Texture)
        m_Texture = NewValueObject<CVector2ScriptObject>(*this);
}

void CVertexScriptObject::Mark(CScriptTracer& tracer)
{
    tracer.Trace(m_Position);
    tracer.Trace(m_Normal);
    tracer.Trace(m_Texture);
}

CBaseScriptObject* CVertexScriptObject::GetValue(int32_t tinyId)
{
    MakeValueObjects();
    switch (tinyId) {
        case kTinyIdPosition:
            return m_Position;
        case kTinyIdNormal:
            return m_Normal;
        default:
            return m_Texture;
    }
}

void CVertexScriptObject::SetValue(CBaseScriptObject* value, int32_t tinyId)
{
    MakeValueObjects();
    if (tinyId == kTinyIdTexture) {
        // The exact class id is what makes the static_cast below valid. Null is refused as well,
        // so an assignment cannot empty a slot.
        if (!value || value->GetClassId() != CVector2ScriptObject::ClassId)
            throw CScriptErrorException(kScriptErrorTypeAssignment);
        m_Texture = static_cast<CVector2ScriptObject*>(value);
        return;
    }
    if (!value || value->GetClassId() != CVector3ScriptObject::ClassId)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    (tinyId == kTinyIdPosition ? m_Position : m_Normal) = static_cast<CVector3ScriptObject*>(value);
}

void CVertexScriptObject::SetFromModelVertex(const CModelVertex& vertex)
{
    MakeValueObjects();
    if (m_Position)
        m_Position->CopyValueFrom(vertex.Position);
    if (m_Normal)
        m_Normal->CopyValueFrom(vertex.Normal);
    if (m_Texture)
        m_Texture->Checked() = vertex.TexCoord;
}

void CVertexScriptObject::CopyToModelVertex(CModelVertex& vertex)
{
    MakeValueObjects();
    // A slot that is still null leaves that field of the caller's vertex as it was.
    if (m_Position)
        vertex.Position.SetFrom(m_Position->Checked());
    if (m_Normal)
        vertex.Normal.SetFrom(m_Normal->Checked());
    if (m_Texture)
        vertex.TexCoord = m_Texture->Checked();
}
