/*
 * Gives scripts a node's position, rotation, transform and box as objects, along with node
 * operations such as removing children. A value object is made on its first read, kept in a slot
 * and pointed either at the shared value in the property container or at the node's own matrix or
 * box. SetPropertyContainer points the objects already made at the new component. Assigning a
 * vector or rotation works the other way round: the object takes the slot and its value goes into
 * the container.
 */
#include "script/asset/NodeScriptObject.h"

#include <iterator>
#include <mutex>

#include "components/node/Node.h"
#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "properties/attributes/Attribute.h"
#include "properties/containers/PropertyContainer.h"
#include "script/asset/AssetScriptMethods.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

// The vector setter and WindowToLocal accept class 2 only, so the class 4 objects of boxMin and
// boxMax are refused there.
constexpr int32_t kVectorClassId = 2;
constexpr int32_t kReadOnlyVectorClassId = 4;
constexpr int32_t kRotationClassId = 6;
constexpr int32_t kMatrixClassId = 7;

// Ids 50 to 55 also name the values in the property container, so they cannot be renumbered here
// alone.
constexpr int32_t kTinyIdPosition = 50;
constexpr int32_t kTinyIdRotation = 51;
constexpr int32_t kTinyIdScale = 52;
constexpr int32_t kTinyIdPivot = 53;
constexpr int32_t kTinyIdPositionVelocity = 54;
constexpr int32_t kTinyIdRotationVelocity = 55;
constexpr int32_t kTinyIdClickable = 56;
constexpr int32_t kTinyIdTransform = 210;
constexpr int32_t kTinyIdBoxMin = 211;
constexpr int32_t kTinyIdBoxMax = 212;
constexpr int32_t kTinyIdOpacity = 197;

constexpr uint32_t kFirstNodeKind = 0x3000000;
constexpr uint32_t kLastNodeKind = 0x3FFFFFF;

ScriptAccessorMap<CNodeScriptObject>& NodeAccessors()
{
    static ScriptAccessorMap<CNodeScriptObject> accessors;
    return accessors;
}

// Runs once to collect accessors and again for each table of names, so it must do nothing but add
// entries. Properties given no setter are read-only.
void AddNodeProperties(CScriptPropertyBuilder<CNodeScriptObject>& b)
{
    using N = CNodeScriptObject;
    b.Add<CBaseScriptObject*>(kTinyIdTransform, CString(u"lastGlobalTransform"), &N::GetValueObject);
    b.Add<CBaseScriptObject*>(kTinyIdBoxMin, CString(u"boxMin"), &N::GetValueObject);
    b.Add<CBaseScriptObject*>(kTinyIdBoxMax, CString(u"boxMax"), &N::GetValueObject);
    b.Add<bool>(kTinyIdClickable, CString(u"clickable"), &N::GetBoolFromContainer, &N::SetBoolInContainer);
    b.Add<CBaseScriptObject*>(kTinyIdPosition, CString(u"position"), &N::GetValueObject, &N::SetVectorObject);
    b.Add<CBaseScriptObject*>(kTinyIdRotation, CString(u"rotation"), &N::GetValueObject, &N::SetRotationObject);
    b.Add<CBaseScriptObject*>(kTinyIdScale, CString(u"scale"), &N::GetValueObject, &N::SetVectorObject);
    b.Add<CBaseScriptObject*>(kTinyIdPivot, CString(u"pivot"), &N::GetValueObject, &N::SetVectorObject);
    b.Add<CBaseScriptObject*>(kTinyIdPositionVelocity, CString(u"positionVelocity"), &N::GetValueObject,
                              &N::SetVectorObject);
    b.Add<CBaseScriptObject*>(kTinyIdRotationVelocity, CString(u"rotationVelocity"), &N::GetValueObject,
                              &N::SetVectorObject);
    b.Add<float>(kTinyIdOpacity, CString(u"opacity"), &N::GetOpacity, &N::SetOpacity);
}

bool RemoveChildrenNative(CScriptCallArgs& args)
{
    return ScriptInvokeNone(args, [](CAssetScriptObject& self) {
        if (auto* node = dynamic_cast<CNodeScriptObject*>(&self))
            node->RemoveChildren();
    });
}

// windowToLocal(x, y, vector): exactly three arguments (else script error 1),
// the third an object (else 2; null does nothing).
bool WindowToLocalNative(CScriptCallArgs& args)
{
    if (args.Count() != 3)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CScriptValueRef third = args.Arg(2);
    if (!third.IsNull() && !third.IsObject())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    // The arguments are checked first, so a wrong count raises even on an object that is no node;
    // with good arguments such a call does nothing.
    auto* self = dynamic_cast<CNodeScriptObject*>(AssetObjectOf(CBaseScriptObject::FromScriptValue(args.This())));
    if (!self || third.IsNull())
        return true;
    // A coordinate that is no number counts as 0: ("a", 20, v) asks for the point 0, 20.
    const int32_t x = args.Arg(0).IsNumber() ? CScriptTypeConverter::ToInt32(args.Arg(0)) : 0;
    const int32_t y = args.Arg(1).IsNumber() ? CScriptTypeConverter::ToInt32(args.Arg(1)) : 0;
    self->WindowToLocal(x, y, CBaseScriptObject::FromScriptValue(third));
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Class tables

void CNodeScriptObject::BuildPropertyTable(ScriptPropertyMap& names)
{
    // The accessor map is shared by all callers, so it is filled on the first call only, and
    // call_once keeps two threads from filling it together. The names from that pass go into a
    // throwaway map; the caller's names are added below.
    static std::once_flag filled;
    std::call_once(filled, [] {
        ScriptPropertyMap ignored;
        CScriptPropertyBuilder<CNodeScriptObject> builder(ignored, &NodeAccessors());
        AddNodeProperties(builder);
    });
    CScriptPropertyBuilder<CNodeScriptObject> builder(names, nullptr);
    AddNodeProperties(builder);
    CAssetScriptObject::BuildCommonPropertyTable(names);
}

const ScriptAccessorMap<CNodeScriptObject>& CNodeScriptObject::LayerAccessors()
{
    return NodeAccessors();
}

void CNodeScriptObject::BuildMethodTable(ScriptMethodList& methods)
{
    methods.push_back(
        std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(u"removeChildren"), &RemoveChildrenNative, 0}));
    methods.push_back(
        std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(u"windowToLocal"), &WindowToLocalNative, 2}));
    CAssetScriptObject::BuildCommonMethodTable(methods);
}

// emplace leaves an existing entry alone, so where a kind is named twice a derived class's name
// beats these, and these beat the common ones.
void CNodeScriptObject::BuildCollectionTable(CollectionNameMap& collections)
{
    collections.emplace(0x3000080, CString(u"cameras"));
    collections.emplace(0x3000004, CString(u"groups"));
    collections.emplace(0x3000040, CString(u"lights"));
    collections.emplace(0x3000008, CString(u"models"));
    collections.emplace(0x3004000, CString(u"text"));
    CAssetScriptObject::BuildCommonCollectionTable(collections);
}

// ---------------------------------------------------------------------------
// Binding and the value objects

namespace {

// Each value slot's property and the class of its object, in slot order.
struct CValueSlot {
    int32_t tinyId;
    int32_t classId;
};
// The index is the slot number and must match kPosition, kRotation and the rest, which
// PointValueObject compares against. The static_assert in SlotOf checks the count but not the
// order. The first six values live in the property container, the last three in the node.
constexpr CValueSlot kValueSlots[] = {
    {kTinyIdPosition, kVectorClassId},
    {kTinyIdRotation, kRotationClassId},
    {kTinyIdScale, kVectorClassId},
    {kTinyIdPivot, kVectorClassId},
    {kTinyIdPositionVelocity, kVectorClassId},
    {kTinyIdRotationVelocity, kVectorClassId},
    {kTinyIdTransform, kMatrixClassId},
    {kTinyIdBoxMin, kReadOnlyVectorClassId},
    {kTinyIdBoxMax, kReadOnlyVectorClassId},
};

}  // namespace

// Comparing signed bytes works because no two entries share one: 210 and -46 both become -46 and
// give slot 6. An id without a value slot, such as 56, gives -1.
int32_t CNodeScriptObject::SlotOf(int32_t tinyId)
{
    static_assert(std::size(kValueSlots) == kSlotCount, "one entry per value slot");
    // Tiny ids above 127 may arrive as their signed byte.
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (static_cast<int8_t>(kValueSlots[slot].tinyId) == static_cast<int8_t>(tinyId))
            return slot;
    }
    return -1;
}

CBaseScriptObject* CNodeScriptObject::MakeValueObject(int32_t slot)
{
    // Stored before it is pointed, since PointValueObject takes the object from the slot. Without
    // m_Lifetime no container is set, and the object waits for SetPropertyContainer.
    m_Values[slot] = NewHeldObject(kValueSlots[slot].classId);
    if (m_Values[slot] && m_Lifetime)
        PointValueObject(slot);
    return m_Values[slot];
}

CNode& CNodeScriptObject::GetNode() const
{
    CNode* node = GetComponent().AsNode();
    ZV_CHECK(node != nullptr, kErrorGeneric, "a node script object over a component that is no node");
    return *node;
}

void CNodeScriptObject::SetPropertyContainer(CPropertyContainer* container)
{
    // The base goes first because PointValueObject reads through GetContainer, which must already
    // answer with the new container.
    CAssetScriptObject::SetPropertyContainer(container);
    // A new token for each binding keeps views of an earlier component's matrix or box apart from
    // present ones. With a null container none is made.
    m_Lifetime.reset();
    if (!container)
        return;
    m_Lifetime = std::make_shared<int>(0);
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (m_Values[slot])
            PointValueObject(slot);
    }
}

void CNodeScriptObject::PointValueObject(int32_t slot)
{
    CBaseScriptObject* object = m_Values[slot];
    if (slot <= kRotationVelocity) {
        const CAttribute* value = nullptr;
        if (!GetContainer().GetProperty(kValueSlots[slot].tinyId, value) || !value)
            return;
        const int32_t expected = slot == kRotation ? ESHAREDROTATION : ESHAREDVECTOR3;
        // An attribute of another type leaves the object's value as it was, without an error.
        if (value->GetType() == expected)
            object->SetValueFromAttribute(*value);
        return;
    }
    CNode* node = GetComponent().AsNode();
    if (!node)
        return;
    if (slot == kTransform) {
        // Passes the address of the node's own matrix along with the token, as a bare pointer
        // cannot tell when the binding has ended.
        object->ViewMatrix(const_cast<CMatrix44*>(&node->GetWorldMatrix()), m_Lifetime);
        return;
    }
    const CBoundingBox& box = node->GetBoundingBox(true);
    object->ViewVector(slot == kBoxMin ? &box.GetMin() : &box.GetMax(), m_Lifetime);
}

void CNodeScriptObject::Mark(CScriptTracer& tracer)
{
    CAssetScriptObject::Mark(tracer);
    // A slot may be the only hold on its object between two reads; untraced, the object could be
    // collected while the slot still points to it.
    for (CBaseScriptObject* value : m_Values)
        tracer.Trace(value);
}

// ---------------------------------------------------------------------------
// Properties

CBaseScriptObject* CNodeScriptObject::GetValueObject(int32_t tinyId)
{
    IsBound(true);
    const int32_t slot = SlotOf(tinyId);
    if (slot < 0)
        return nullptr;
    return m_Values[slot] ? m_Values[slot] : MakeValueObject(slot);
}

void CNodeScriptObject::SetVectorObject(CBaseScriptObject* value, int32_t tinyId)
{
    IsBound(true);
    CAttribute shared;
    // The checks come before the slot or container changes, so a refused value, null included,
    // leaves the old vector in place.
    if (!value || value->GetClassId() != kVectorClassId || !value->GetValueAsAttribute(&shared))
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    const int32_t slot = SlotOf(tinyId);
    if (slot < 0 || m_Values[slot] == value)
        return;
    // Slot and container change together; with the container alone, the next read would still
    // return the old object.
    m_Values[slot] = value;
    GetContainer().Set(static_cast<uint8_t>(tinyId), shared);
}

// Works like SetVectorObject, but a wrong object raises the type-assignment error.
void CNodeScriptObject::SetRotationObject(CBaseScriptObject* value, int32_t tinyId)
{
    IsBound(true);
    CAttribute shared;
    if (!value || value->GetClassId() != kRotationClassId || !value->GetValueAsAttribute(&shared))
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    const int32_t slot = SlotOf(tinyId);
    if (slot < 0 || m_Values[slot] == value)
        return;
    m_Values[slot] = value;
    GetContainer().Set(static_cast<uint8_t>(tinyId), shared);
}

float CNodeScriptObject::GetOpacity(int32_t)
{
    return GetNode().GetOpacity();
}

void CNodeScriptObject::SetOpacity(float value, int32_t)
{
    GetNode().SetOpacity(value);
}

// ---------------------------------------------------------------------------
// Methods

void CNodeScriptObject::RemoveChildren()
{
    CNode& node = GetNode();
    for (const auto& [kind, list] : node.GetChildMap()) {
        // Only kinds from 0x3000000 to 0x3FFFFFF are emptied, such as cameras at 0x3000080;
        // children of other kinds stay.
        if (kind < kFirstNodeKind || kind > kLastNodeKind)
            continue;
        // The list is looked up again on each turn because RemoveChild changes it; a, b, c go in
        // the order c, b, a. This relies on RemoveChild shortening the list and keeping the kind's
        // entry when it is empty, as at() throws for an absent key and the outer loop still stands
        // on that entry.
        while (!node.GetChildMap().at(kind).empty())
            node.RemoveChild(node.GetChildMap().at(kind).back());
    }
}

void CNodeScriptObject::WindowToLocal(int32_t x, int32_t y, CBaseScriptObject* vector)
{
    CNode& node = GetNode();
    CAttribute shared;
    if (!vector || vector->GetClassId() != kVectorClassId || !vector->GetValueAsAttribute(&shared))
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    CSharedVector3 value;
    shared.GetSharedVector3Into(value);
    // Writes through the shared pointer, so the result appears in the vector the script passed in.
    // Without a shared value nothing is written.
    if (value.Get())
        *value.Get() = node.WindowToLocal(x, y, 0.0f);
}
