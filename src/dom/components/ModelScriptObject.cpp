/*
 * Lets scripts build and edit a mesh. The methods check their arguments, reach the bound component
 * through GetModel or its buffer through GetBuffer, and work on that geometry directly. For
 * vertex, vector and material arguments, the helpers turn a null into "do nothing" and a wrong
 * class into a script error; the vectors of a ray cast must all be present. Vertex writes change
 * the buffer's records in place and are announced by a later "applyChanges". Materials are child
 * assets, so replacing one goes through attach and detach on the script objects.
 */
#include "dom/components/ModelScriptObject.h"

#include <memory>

#include "components/model/Model.h"
#include "components/model/PrimitiveModels.h"
#include "components/node/Material.h"
#include "dom/components/VertexScriptObject.h"
#include "dom/values/ScriptMethodArgs.h"
#include "dom/values/VectorScriptObjects.h"
#include "playback/vasset/VAsset.h"
#include "script/asset/ConstructionRoot.h"

using namespace ScriptMethodArgs;

namespace {

// The value starts at 0, so an argument for which the converter stores nothing counts as 0.
int32_t Integer(const CScriptCallArgs& args, uint32_t index)
{
    int32_t value = 0;
    CScriptTypeConverter::ToLong(args.Arg(index), &value);
    return value;
}

// The vertex record at a global index; null (the call then does nothing)
// for an index outside the model's vertices.
CModelVertex* VertexAt(CModelScriptObject& self, int32_t index)
{
    CModelBuffer* buffer = self.GetBuffer();
    // Valid indices run from 0 to the count less one: with 24 vertices, 23 is the last and 24
    // answers null, as does -1.
    if (!buffer || index < 0 || index >= buffer->GetModelData().GetCount())
        return nullptr;
    // The pointer leads into the buffer's own array, so a write through it edits the model. Use it
    // before anything replaces the geometry.
    return &buffer->GetModelData().GetAt(index);
}

// The second argument of the vertex methods: a "Vertex" (error 3 without a
// native, 2 for another class), null for a null argument.
CVertexScriptObject* VertexArgument(const CScriptCallArgs& args)
{
    CScriptValueRef value = args.Arg(1);
    if (value.IsNull())
        return nullptr;
    CBaseScriptObject* native = value.IsObject() ? CBaseScriptObject::FromScriptValue(value) : nullptr;
    if (!native)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    // The class id does the work of a checked cast: only after it matches may the static_cast
    // below be made.
    if (native->GetClassId() != CVertexScriptObject::ClassId)
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    return static_cast<CVertexScriptObject*>(native);
}

// The second argument of the position methods: a "Vector" (error 3 for
// anything else), null for a null argument.
CVector3ScriptObject* VectorArgument(const CScriptCallArgs& args)
{
    CScriptValueRef value = args.Arg(1);
    if (value.IsNull())
        return nullptr;
    CBaseScriptObject* native = value.IsObject() ? CBaseScriptObject::FromScriptValue(value) : nullptr;
    if (!native || native->GetClassId() != CVector3ScriptObject::ClassId)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    return static_cast<CVector3ScriptObject*>(native);
}

// An object argument that must be of one class: a value that is no object,
// or an object of another class, is error 2; null for a null argument.
template <int32_t ClassId>
CBaseScriptObject* ObjectOfClass(const CScriptCallArgs& args, uint32_t index)
{
    CScriptValueRef value = args.Arg(index);
    if (value.IsNull())
        return nullptr;
    CBaseScriptObject* native = value.IsObject() ? CBaseScriptObject::FromScriptValue(value) : nullptr;
    if (!native || native->GetClassId() != ClassId)
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    return native;
}

// The caller owns the result and still has to call Initialize and Generate on it. A kind outside
// the five gives null, not an error.
std::unique_ptr<CModel> NewPrimitive(int32_t kind)
{
    switch (kind) {
        case kPrimitivePlane:
            return std::make_unique<CPlaneModel>();
        case kPrimitiveSphere:
            return std::make_unique<CSphereModel>();
        case kPrimitiveCone:
            return std::make_unique<CConeModel>();
        case kPrimitiveCylinder:
            return std::make_unique<CCylinderModel>();
        case kPrimitiveBox:
            return std::make_unique<CBoxModel>();
        default:
            return nullptr;
    }
}

// A ray argument of "intersect": a non-null "Vector".
CVector3* RayVector(const CScriptCallArgs& args, uint32_t index)
{
    CScriptValueRef value = args.Arg(index);
    // A null or a value that is no object comes back as null without an error, so that Intersect
    // can test its four vectors together. The pointer returned is to the vector's own value, which
    // is how the hit point and normal reach the script.
    if (!value.IsObject() || value.IsNull())
        return nullptr;
    auto* vector = static_cast<CVector3ScriptObject*>(
        CBaseScriptObject::FromScriptValueOfType(value, CVector3ScriptObject::ClassId));
    return vector ? vector->GetValue() : nullptr;
}

}  // namespace

CBaseScriptObject* CModelScriptObject::CreateInstance(int32_t mode, CScriptCallArgs* args)
{
    // Only a script's new goes on to give the model a material; every other mode gets a bare
    // object.
    if (mode != kConstructByScript || !args)
        return new CModelScriptObject();
    CAssetScriptObject* model = ConstructForScript(ClassId, *args);
    if (IsLibraryText(ConstructionText(*args)))
        return model;
    // Creating the material makes further script objects while nothing else may refer to the model
    // yet, so both are held by a root until the attach has linked them.
    CConstructionRoot root(model);
    CAssetScriptObject* material = CreateForAsset(kMaterialType, CString());
    ZV_CHECK(material != nullptr, kErrorScriptObject, "no script object for a new model's material");
    CConstructionRoot materialRoot(material);
    auto* component = dynamic_cast<CMaterial*>(&material->GetComponent());
    ZV_CHECK(component != nullptr, kErrorScriptObject, "a new model's material of another kind");
    component->SetDiffuse(CSharedColor(new CColor(1.0f, 1.0f, 1.0f, 1.0f)));
    // The object's "diffuse" shares the new value from now on.
    material->SetPropertyContainer(&material->GetContainer());
    model->AttachChildAsset(material);
    return model;
}

void CModelScriptObject::AddOwnMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"swapMaterial", &SwapMaterial, 3);
    AddMethod(methods, u"createPrimitive", &CreatePrimitive, 4);
    AddMethod(methods, u"intersect", &Intersect, 5);
    AddMethod(methods, u"getNumVertices", &GetNumVertices, 0);
    AddMethod(methods, u"getVertex", &GetVertex, 2);
    AddMethod(methods, u"setVertex", &SetVertex, 2);
    AddMethod(methods, u"getVertexPosition", &GetVertexPosition, 2);
    AddMethod(methods, u"setVertexPosition", &SetVertexPosition, 2);
    AddMethod(methods, u"applyChanges", &ApplyChanges, 0);
    AddMethod(methods, u"morph", &Morph, 2);
}

void CModelScriptObject::AddOwnCollections(CollectionNameMap& collections)
{
    // The map is keyed by component type, and emplace keeps an entry that is already there for the
    // type.
    collections.emplace(kMaterialType, CString(u"materials"));
}

CModel& CModelScriptObject::GetModel() const
{
    // Casting the address turns a component of another kind into null, which the check can report;
    // casting the reference would throw std::bad_cast instead.
    auto* model = dynamic_cast<CModel*>(&GetComponent());
    ZV_CHECK(model != nullptr, kErrorGeneric, "a model object over a component that is no model");
    return *model;
}

CModelBuffer* CModelScriptObject::GetBuffer() const
{
    return GetModel().GetBuffer();
}

bool CModelScriptObject::SwapMaterial(CScriptCallArgs& args)
{
    CModelScriptObject& self = Called<CModelScriptObject>(args, 2, 1);
    const int32_t index = Integer(args, 0);
    auto* replacement = static_cast<CAssetScriptObject*>(ObjectOfClass<kMaterialType>(args, 1));
    // A null replacement ends the call before the index is looked at, so even an index out of
    // range raises no error then.
    if (!replacement)
        return true;
    CModel& model = self.GetModel();
    CModelBuffer* buffer = model.GetBuffer();
    // Only a subset the model has can take a material.
    if (!buffer || index < 0 || index >= buffer->GetSubsetCount())
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    auto* material = dynamic_cast<CMaterial*>(&replacement->GetComponent());
    if (!material)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    // The model's own material for the subset comes first, and the one recorded in the buffer's
    // subset is the fallback. Both are read before the attach below, which may change what they
    // answer.
    CMaterial* previous = model.GetSubsetMaterial(index);
    if (!previous)
        previous = buffer->GetSubset(index).Material;
    CVAsset* previousAsset = previous ? previous->GetVirtualAsset() : nullptr;

    // Set before the attach, so that the material already carries its subset index when it arrives
    // under the model.
    material->SetSubsetIndex(index);
    // As a script's attach and detach: the new material under the model,
    // then the one it replaces out.
    CAssetScriptObject* previousObject = previousAsset ? previousAsset->GetScriptObject(0) : nullptr;
    self.AttachChildAsset(replacement);
    // When a material is swapped for itself the detach is skipped, as it would take out the one
    // just attached.
    if (previousObject && previousObject != replacement)
        self.DetachChildAsset(previousObject);
    ZV_CHECK(previousObject != nullptr, kErrorScriptObject, "the replaced material has no script object");
    // The script gets the replaced material as the result and can keep it or put it back later.
    previousObject->GetScriptValue(args.Result());
    return true;
}

bool CModelScriptObject::CreatePrimitive(CScriptCallArgs& args)
{
    CModelScriptObject& self = Called<CModelScriptObject>(args, 4);
    const int32_t kind = Integer(args, 0);
    const int32_t first = Integer(args, 1);
    const int32_t second = Integer(args, 2);
    const int32_t third = Integer(args, 3);
    std::unique_ptr<CModel> primitive = NewPrimitive(kind);
    // An unknown kind leaves the model as it was, though all four arguments have been converted by
    // then.
    if (!primitive)
        return true;
    CModel& model = self.GetModel();
    primitive->Initialize(model.GetPresentation());
    // Only the plane uses the first size argument, and it goes last: sizes 1, 4, 5 become
    // Generate(4, 5, 1) for a plane but Generate(4, 5, 0) for a sphere, where the 1 has no effect.
    if (kind == kPrimitivePlane)
        primitive->Generate(second, third, first);
    else
        primitive->Generate(second, third, 0);
    // The temporary model leaves with the former geometry.
    model.SwapGeometry(*primitive);
    return true;
}

bool CModelScriptObject::Intersect(CScriptCallArgs& args)
{
    auto& self = Called<CModelScriptObject>(args, 6);
    const bool includeCulled = CScriptTypeConverter::ToBool(args.Arg(0));
    CVector3* origin = RayVector(args, 1);
    CVector3* direction = RayVector(args, 2);
    const float maxDistance = Number(args, 3);
    CVector3* hitPoint = RayVector(args, 4);
    CVector3* hitNormal = RayVector(args, 5);
    if (!origin || !direction || !hitPoint || !hitNormal)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    // The component works with squared distances, so a limit of 10 goes in as 100. Squaring drops
    // the sign: -10 gives the same limit.
    float distanceSquared = maxDistance * maxDistance;
    CVector3 point;
    CVector3 normal;
    const bool hit =
        self.GetModel().Intersect(includeCulled, *origin, *direction, distanceSquared, nullptr, &point, &normal, true);
    // The script's two vectors are written on a hit alone; after a miss they keep their former
    // values.
    if (hit) {
        hitPoint->SetFrom(point);
        hitNormal->SetFrom(normal);
    }
    // A hit answers a squared distance, which a script must compare with a square or take the root
    // of. As a square is not negative, -1 can only mean a miss.
    CScriptTypeConverter::NumberToJsval(hit ? distanceSquared : -1.0f, args.Result());
    return true;
}

bool CModelScriptObject::GetNumVertices(CScriptCallArgs& args)
{
    CModelScriptObject& self = Self<CModelScriptObject>(args);
    CModelBuffer* buffer = self.GetBuffer();
    // A model without a buffer answers 0, which agrees with VertexAt finding no record at any
    // index.
    CScriptTypeConverter::IntToJsval(buffer ? buffer->GetModelData().GetCount() : 0, args.Result());
    return true;
}

bool CModelScriptObject::GetVertex(CScriptCallArgs& args)
{
    CModelScriptObject& self = Called<CModelScriptObject>(args, 2);
    CVertexScriptObject* vertex = VertexArgument(args);
    // The vertex argument is checked first, so a wrong class raises its error whatever the index
    // is, and with a null vertex the index is not even converted.
    if (CModelVertex* record = vertex ? VertexAt(self, Integer(args, 0)) : nullptr)
        vertex->SetFromModelVertex(*record);
    return true;
}

bool CModelScriptObject::SetVertex(CScriptCallArgs& args)
{
    CModelScriptObject& self = Called<CModelScriptObject>(args, 2);
    CVertexScriptObject* vertex = VertexArgument(args);
    // Writes into the record without notifying the buffer, so that a script can change many
    // vertices and announce them with one "applyChanges".
    if (CModelVertex* record = vertex ? VertexAt(self, Integer(args, 0)) : nullptr)
        vertex->CopyToModelVertex(*record);
    return true;
}

bool CModelScriptObject::GetVertexPosition(CScriptCallArgs& args)
{
    CModelScriptObject& self = Called<CModelScriptObject>(args, 2);
    CVector3ScriptObject* vector = VectorArgument(args);
    // The position is copied into the vector the script passed in; the method itself answers no
    // value.
    if (CModelVertex* record = vector ? VertexAt(self, Integer(args, 0)) : nullptr)
        vector->CopyValueFrom(record->Position);
    return true;
}

bool CModelScriptObject::SetVertexPosition(CScriptCallArgs& args)
{
    CModelScriptObject& self = Called<CModelScriptObject>(args, 2);
    CVector3ScriptObject* vector = VectorArgument(args);
    // Only the position is replaced; the other fields of the record stay as they are. As with
    // SetVertex, the buffer is not notified here.
    if (CModelVertex* record = vector ? VertexAt(self, Integer(args, 0)) : nullptr)
        record->Position.SetFrom(vector->Checked());
    return true;
}

bool CModelScriptObject::ApplyChanges(CScriptCallArgs& args)
{
    CModelScriptObject& self = Self<CModelScriptObject>(args);
    // Closes a batch of edits made by SetVertex and SetVertexPosition, which alter the records
    // silently. Without a buffer there is nothing to announce.
    if (CModelBuffer* buffer = self.GetBuffer())
        buffer->NotifyChanged();
    return true;
}

bool CModelScriptObject::Morph(CScriptCallArgs& args)
{
    CModelScriptObject& self = Called<CModelScriptObject>(args, 2, 0);
    auto* target = static_cast<CModelScriptObject*>(ObjectOfClass<ClassId>(args, 0));
    const float weight = Number(args, 1);
    if (!target)
        return true;
    CModelBuffer* buffer = self.GetBuffer();
    CModelBuffer* targetBuffer = target->GetBuffer();
    // Both models need a buffer, otherwise the call does nothing. The weight is handed on as
    // given, with no clamping to the range 0 to 1 here.
    if (buffer && targetBuffer)
        buffer->Morph(targetBuffer, weight);
    return true;
}
