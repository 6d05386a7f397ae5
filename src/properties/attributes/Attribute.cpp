/*
 * Implements a tagged value: m_Type tells whether m_Payload holds an inline number, a pointer to a
 * pooled object the attribute owns, or a shared handle built in place. Setters end the old payload
 * through Clear or reuse it when the kind is unchanged; the Ref accessors raise when the kind
 * differs. Copying switches on the source's kind and calls the matching setter, so the ownership
 * rules stay in the setters. A new kind therefore needs its case in AssignObject, Clear, TypeName
 * and the comparison, and in Unshare if its payload can be shared. List attributes hold further
 * attributes, so a source may live inside its own target.
 */
#include "properties/attributes/Attribute.h"

#include <type_traits>
#include <utility>

#include "foundation/memory/SmallObjectPool.h"
#include "properties/attributes/AttributeList.h"

// Each typed access raises from its own line, so a report tells them apart.
#define ZM_REQUIRE_TYPE(kind) \
    if (m_Type != (kind))     \
    ZV_THROW(kErrorGeneric)

CAttribute::CAttribute(const CAttributeList& value)
{
    // The list is copied into a pooled object that belongs to this attribute.
    SetAttributeList(value);
}

// ---------------------------------------------------------------------------
// Storing

void CAttribute::SetLong(int32_t value)
{
    // Clear has to come first: the number shares its storage with the object pointer, and
    // overwriting that would lose the object. The value arrives by copy, so it survives even if it
    // came from an element that Clear destroys. The other inline setters work the same way.
    Clear();
    m_Payload.longValue = value;
    m_Type = ELONG;
}

void CAttribute::SetFloat(float value)
{
    Clear();
    m_Payload.floatValue = value;
    m_Type = EFLOAT;
}

void CAttribute::SetBool(bool value)
{
    Clear();
    m_Payload.boolValue = value;
    m_Type = EBOOLEAN;
}

void CAttribute::SetShort(int16_t value)
{
    Clear();
    m_Payload.shortValue = value;
    m_Type = ESHORT;
}

// The same kind reuses the payload object, so repeated writes allocate
// nothing. Another kind builds the copy before letting the old payload go: the
// value may live inside it (an element of this attribute's own list).
template <class T>
void CAttribute::SetHeap(int32_t type, const T& value)
{
    if (m_Type == type) {
        T& stored = Payload<T>();
        // Assigning an attribute one of its own nested lists would overwrite the elements while
        // they are being read. The temporary holds the whole value before the stored list changes.
        if constexpr (std::is_same_v<T, CAttributeList>)
            stored = T(value);  // through a copy: the value may be one of the stored elements
        else
            stored = value;
        return;
    }
    // If building the copy raises, the attribute still holds its old value.
    T* copy = PoolNew<T>(value);
    Clear();
    m_Payload.object = copy;
    m_Type = type;
}

void CAttribute::SetColor(const CColor& value)
{
    // SetHeap does not check that the kind matches T, and Clear later casts by the kind alone, so
    // each setter here must pair the two correctly.
    SetHeap(ECOLOR, value);
}
void CAttribute::SetRotation(const CRotation& value)
{
    SetHeap(EROTATION, value);
}
void CAttribute::SetVector2(const CVector2& value)
{
    SetHeap(EVECTOR2, value);
}
void CAttribute::SetVector3(const CVector3& value)
{
    SetHeap(EVECTOR3, value);
}
void CAttribute::SetGuid(const CGUID& value)
{
    SetHeap(EGUID, value);
}
void CAttribute::SetString(const CString& value)
{
    SetHeap(ESTRING, value);
}
void CAttribute::SetDataList(const ZVList& value)
{
    SetHeap(EDATALIST, value);
}
void CAttribute::SetEventSource(const CNamedGUID& value)
{
    SetHeap(EEVENTSOURCE, value);
}
void CAttribute::SetAttributeList(const CAttributeList& value)
{
    SetHeap(EATTRIBUTELIST, value);
}

// Handles re-point: the value object behind them is never copied.
template <class Handle>
void CAttribute::SetHandle(int32_t type, Handle value)
{
    // Assigning over a live handle of the same kind gives up its share of the old block. Any other
    // payload has to be ended by Clear, because placement new starts a handle without ending what
    // the storage held.
    if (m_Type == type) {
        Payload<Handle>() = std::move(value);
        return;
    }
    // The value is this function's own copy: the old payload may go first.
    Clear();
    ::new (static_cast<void*>(&m_Payload)) Handle(std::move(value));
    m_Type = type;
}

void CAttribute::SetDataBuffer(const CSharedDataBuffer& value)
{
    SetHandle(EDATABUFFER, value);
}
void CAttribute::SetSharedVector2(const CSharedVector2& value)
{
    SetHandle(ESHAREDVECTOR2, value);
}
void CAttribute::SetSharedVector3(const CSharedVector3& value)
{
    SetHandle(ESHAREDVECTOR3, value);
}
void CAttribute::SetSharedColor(const CSharedColor& value)
{
    SetHandle(ESHAREDCOLOR, value);
}
void CAttribute::SetSharedRotation(const CSharedRotation& value)
{
    SetHandle(ESHAREDROTATION, value);
}

// The source may be an element of this attribute's own list and be destroyed by the setter, so
// nothing may read other after the setter has run. For the shared kinds both attributes end up on
// the same block and compare equal; AssignUnsharedObject gives a separate block.
CAttribute& CAttribute::AssignObject(const CAttribute& other)
{
    // Comes before the switch, so self-assignment neither copies nor re-points anything.
    if (this == &other)
        return *this;
    switch (other.m_Type) {
        case EEMPTY:
            Clear();
            break;
        case ELONG:
            SetLong(other.m_Payload.longValue);
            break;
        case EFLOAT:
            SetFloat(other.m_Payload.floatValue);
            break;
        case EBOOLEAN:
            SetBool(other.m_Payload.boolValue);
            break;
        case ESHORT:
            SetShort(other.m_Payload.shortValue);
            break;
        case EVECTOR2:
            SetVector2(other.Payload<CVector2>());
            break;
        case EVECTOR3:
            SetVector3(other.Payload<CVector3>());
            break;
        case EROTATION:
            SetRotation(other.Payload<CRotation>());
            break;
        case ECOLOR:
            SetColor(other.Payload<CColor>());
            break;
        case ESTRING:
            SetString(other.Payload<CString>());
            break;
        case EGUID:
            SetGuid(other.Payload<CGUID>());
            break;
        case EDATALIST:
            SetDataList(other.Payload<ZVList>());
            break;
        case EEVENTSOURCE:
            SetEventSource(other.Payload<CNamedGUID>());
            break;
        case EDATABUFFER:
            SetDataBuffer(other.Payload<CSharedDataBuffer>());
            break;
        case ESHAREDVECTOR2:
            SetSharedVector2(other.Payload<CSharedVector2>());
            break;
        case ESHAREDVECTOR3:
            SetSharedVector3(other.Payload<CSharedVector3>());
            break;
        case ESHAREDCOLOR:
            SetSharedColor(other.Payload<CSharedColor>());
            break;
        case ESHAREDROTATION:
            SetSharedRotation(other.Payload<CSharedRotation>());
            break;
        case EATTRIBUTELIST:
            SetAttributeList(other.Payload<CAttributeList>());
            break;
        default:
            // An unknown kind raises before anything is changed, so this attribute keeps its
            // value.
            ZV_THROW(kErrorGeneric);
    }
    return *this;
}

void CAttribute::Clear()
{
    // Marked empty before the release, so a nested Clear on this attribute finds nothing to
    // release a second time.
    const int32_t type = std::exchange(m_Type, EEMPTY);
    // Taken out first: whatever the release ends may read this attribute.
    Storage held = std::exchange(m_Payload, Storage{.object = nullptr});
    // For inline numbers and handles the storage bytes are not an object pointer, so they must not
    // be read as one.
    void* object = HoldsObject(type) ? held.object : nullptr;
    switch (type) {
        case EVECTOR2:
            PoolDelete(static_cast<CVector2*>(object));
            break;
        case EVECTOR3:
            PoolDelete(static_cast<CVector3*>(object));
            break;
        case EROTATION:
            PoolDelete(static_cast<CRotation*>(object));
            break;
        case ECOLOR:
            PoolDelete(static_cast<CColor*>(object));
            break;
        case ESTRING:
            PoolDelete(static_cast<CString*>(object));
            break;
        case EGUID:
            PoolDelete(static_cast<CGUID*>(object));
            break;
        case EDATALIST:
            PoolDelete(static_cast<ZVList*>(object));
            break;
        case EEVENTSOURCE:
            PoolDelete(static_cast<CNamedGUID*>(object));
            break;
        case EDATABUFFER:
            // A handle lives in the storage bytes, not behind a pointer. The exchange moved it
            // into held, so its share is given up there, once.
            DropHandle<CSharedDataBuffer>(held);
            break;
        case ESHAREDVECTOR2:
            DropHandle<CSharedVector2>(held);
            break;
        case ESHAREDVECTOR3:
            DropHandle<CSharedVector3>(held);
            break;
        case ESHAREDCOLOR:
            DropHandle<CSharedColor>(held);
            break;
        case ESHAREDROTATION:
            DropHandle<CSharedRotation>(held);
            break;
        case EATTRIBUTELIST:
            // Destroys the elements too, including lists nested inside them.
            PoolDelete(static_cast<CAttributeList*>(object));
            break;
        default:
            break;  // inline kinds own nothing
    }
}

// ---------------------------------------------------------------------------
// Inspection

const char16_t* CAttribute::TypeName(int32_t type)
{
    // The order must follow the kind constants without a gap, as the index is the distance from
    // ELONG: ELONG + 7 gives ESTRING.
    static const char16_t* const kNames[] = {
        u"ELONG",  u"EFLOAT",         u"EBOOLEAN",       u"EVECTOR2",     u"EVECTOR3",        u"EROTATION",
        u"ECOLOR", u"ESTRING",        u"EGUID",          u"EDATALIST",    u"EEVENTSOURCE",    u"EDATABUFFER",
        u"ESHORT", u"ESHAREDVECTOR2", u"ESHAREDVECTOR3", u"ESHAREDCOLOR", u"ESHAREDROTATION", u"EATTRIBUTELIST",
    };
    // Guards the table read. If kLastAttributeType grows, a name must be added above, or the index
    // would run past the end.
    if (type < ELONG || type > kLastAttributeType)
        return u"UNKNOWN";
    return kNames[type - ELONG];
}

// Returns the payload itself, so writing through the reference changes the attribute. There is no
// conversion: asking an ELONG for a float raises. The reference must not be used after Clear or
// after a value of another kind is stored.
float& CAttribute::RefFloat()
{
    ZM_REQUIRE_TYPE(EFLOAT);
    return m_Payload.floatValue;
}

int32_t& CAttribute::RefLong()
{
    ZM_REQUIRE_TYPE(ELONG);
    return m_Payload.longValue;
}

bool& CAttribute::RefBool()
{
    ZM_REQUIRE_TYPE(EBOOLEAN);
    return m_Payload.boolValue;
}

int16_t& CAttribute::RefShort()
{
    ZM_REQUIRE_TYPE(ESHORT);
    return m_Payload.shortValue;
}

// Refers to the pooled object. SetColor on an ECOLOR attribute writes into that same object, so
// the reference stays good and shows the new value; storing another kind deletes the object.
CColor& CAttribute::RefColor()
{
    ZM_REQUIRE_TYPE(ECOLOR);
    return Payload<CColor>();
}

CRotation& CAttribute::RefRotation()
{
    ZM_REQUIRE_TYPE(EROTATION);
    return Payload<CRotation>();
}

CVector2& CAttribute::RefVector2()
{
    ZM_REQUIRE_TYPE(EVECTOR2);
    return Payload<CVector2>();
}

CVector3& CAttribute::RefVector3()
{
    ZM_REQUIRE_TYPE(EVECTOR3);
    return Payload<CVector3>();
}

CGUID& CAttribute::RefGuid()
{
    ZM_REQUIRE_TYPE(EGUID);
    return Payload<CGUID>();
}

CString& CAttribute::RefString()
{
    ZM_REQUIRE_TYPE(ESTRING);
    return Payload<CString>();
}

// Refers to the handle, not to the buffer behind it. Assigning to it re-points this attribute
// alone, while a change made to the buffer itself is seen through the other handles that share it.
// The shared vector, colour and rotation accessors behave alike.
CSharedDataBuffer& CAttribute::RefDataBuffer()
{
    ZM_REQUIRE_TYPE(EDATABUFFER);
    return Payload<CSharedDataBuffer>();
}

CSharedRotation& CAttribute::RefSharedRotation()
{
    ZM_REQUIRE_TYPE(ESHAREDROTATION);
    return Payload<CSharedRotation>();
}

CSharedVector2& CAttribute::RefSharedVector2()
{
    ZM_REQUIRE_TYPE(ESHAREDVECTOR2);
    return Payload<CSharedVector2>();
}

CSharedVector3& CAttribute::RefSharedVector3()
{
    ZM_REQUIRE_TYPE(ESHAREDVECTOR3);
    return Payload<CSharedVector3>();
}

CSharedColor& CAttribute::RefSharedColor()
{
    ZM_REQUIRE_TYPE(ESHAREDCOLOR);
    return Payload<CSharedColor>();
}

ZVList& CAttribute::RefDataList()
{
    ZM_REQUIRE_TYPE(EDATALIST);
    return Payload<ZVList>();
}

CNamedGUID& CAttribute::RefEventSource()
{
    ZM_REQUIRE_TYPE(EEVENTSOURCE);
    return Payload<CNamedGUID>();
}

// Gives the stored list for editing in place, whereas GetAttributeList hands out a copy.
CAttributeList& CAttribute::RefAttributeList()
{
    ZM_REQUIRE_TYPE(EATTRIBUTELIST);
    return Payload<CAttributeList>();
}

CAttributeList CAttribute::GetAttributeList() const
{
    // The return by value makes the copy, so edits to the result do not reach this attribute.
    return RefAttributeList();
}

// ---------------------------------------------------------------------------
// Sharing and equality

template <class Handle>
void CAttribute::UnshareHandle()
{
    // With two attributes on one block the count is 2: the first to unshare gets a new block, the
    // old count falls to 1, and the second then keeps the old block without copying. An empty
    // handle has no value to copy and is left as it is.
    Handle& handle = Payload<Handle>();
    // A block no other handle holds is private already.
    if (auto* value = handle.Get(); value && handle.GetShareCount() > 1)
        handle = Handle::Make(*value);
}

void CAttribute::Unshare()
{
    // Data buffers stay shared, and lists are not entered, so handles held by their elements stay
    // as they are.
    switch (m_Type) {
        case ESTRING:
            Payload<CString>().MakeUnique();
            break;
        case ESHAREDVECTOR2:
            UnshareHandle<CSharedVector2>();
            break;
        case ESHAREDVECTOR3:
            UnshareHandle<CSharedVector3>();
            break;
        case ESHAREDCOLOR:
            UnshareHandle<CSharedColor>();
            break;
        case ESHAREDROTATION:
            UnshareHandle<CSharedRotation>();
            break;
        default:
            break;
    }
}

// A new block holding a copy of the value (an empty handle is copied as it is).
template <class Handle>
void CAttribute::SetHandleCopy(int32_t type, const Handle& value)
{
    // Copies whatever the share count, since the source keeps its own handle. The new block exists
    // before SetHandle clears anything, so the value may live inside this attribute's old list.
    SetHandle(type, value.Get() ? Handle::Make(*value.Get()) : value);
}

void CAttribute::AssignUnsharedObject(const CAttribute& other)
{
    // A self-assignment cannot simply return, because the caller still expects a value that shares
    // nothing it could unshare.
    if (this == &other) {
        Unshare();
        return;
    }
    switch (other.m_Type) {
        // The shared kinds are copied straight into a new block, without first joining the
        // source's block and then splitting off.
        case ESHAREDVECTOR2:
            SetHandleCopy(ESHAREDVECTOR2, other.Payload<CSharedVector2>());
            break;
        case ESHAREDVECTOR3:
            SetHandleCopy(ESHAREDVECTOR3, other.Payload<CSharedVector3>());
            break;
        case ESHAREDCOLOR:
            SetHandleCopy(ESHAREDCOLOR, other.Payload<CSharedColor>());
            break;
        case ESHAREDROTATION:
            SetHandleCopy(ESHAREDROTATION, other.Payload<CSharedRotation>());
            break;
        default:
            *this = other;
            // Of the kinds that get this far, Unshare affects only strings. A data buffer remains
            // shared with the source.
            Unshare();
            break;
    }
}

bool CAttribute::operator==(const CAttribute& other) const
{
    // Kinds are compared before values and nothing is converted: an ESHORT 5 and an ELONG 5 are
    // unequal.
    if (m_Type != other.m_Type)
        return false;
    switch (m_Type) {
        case ELONG:
            return m_Payload.longValue == other.m_Payload.longValue;
        case EFLOAT:
            // Compares exactly, with no tolerance, so a NaN is unequal even to itself.
            return m_Payload.floatValue == other.m_Payload.floatValue;
        case EBOOLEAN:
            return m_Payload.boolValue == other.m_Payload.boolValue;
        case ESHORT:
            return m_Payload.shortValue == other.m_Payload.shortValue;
        case EVECTOR2:
            return Payload<CVector2>() == other.Payload<CVector2>();
        case EVECTOR3:
            return Payload<CVector3>() == other.Payload<CVector3>();
        case EROTATION:
            return Payload<CRotation>().IsEqual(other.Payload<CRotation>());
        case ECOLOR:
            return Payload<CColor>() == other.Payload<CColor>();
        case ESTRING:
            return Payload<CString>() == other.Payload<CString>();
        case EGUID:
            return Payload<CGUID>() == other.Payload<CGUID>();
        case EDATALIST:
            return Payload<ZVList>() == other.Payload<ZVList>();
        case EEVENTSOURCE:
            return Payload<CNamedGUID>() == other.Payload<CNamedGUID>();
        // Identity of the value object: equal numbers in two blocks are two values.
        case ESHAREDVECTOR2:
            // Two empty handles count as equal, both giving null. A copy made by
            // AssignUnsharedObject from a filled handle is unequal to its source, as it has its
            // own block.
            return Payload<CSharedVector2>().Get() == other.Payload<CSharedVector2>().Get();
        case ESHAREDVECTOR3:
            return Payload<CSharedVector3>().Get() == other.Payload<CSharedVector3>().Get();
        case ESHAREDCOLOR:
            return Payload<CSharedColor>().Get() == other.Payload<CSharedColor>().Get();
        case ESHAREDROTATION:
            return Payload<CSharedRotation>().Get() == other.Payload<CSharedRotation>().Get();
        case EATTRIBUTELIST:
            return Payload<CAttributeList>() == other.Payload<CAttributeList>();
        default:
            // This holds even for an attribute compared with itself, so equality cannot serve as a
            // test for emptiness.
            return false;  // empty and data buffers are never equal
    }
}

// ---------------------------------------------------------------------------

CAttribute& CAttributeList::GetAt(int32_t index)
{
    // Raises for a negative index as well as for one equal to the count. The returned reference is
    // to the stored element and should not be kept across changes to the list.
    if (index < 0 || index >= GetCount())
        ZV_THROW(kErrorGeneric);
    return m_Items[static_cast<size_t>(index)];
}

void CAttributeList::RemoveAt(int32_t index)
{
    // Called for its range check alone: a bad index raises here, before the erase would get an
    // invalid position.
    GetAt(index);
    // Later elements move down by one: removing index 1 from a, b, c leaves c at 1. A loop that
    // removes several should therefore run from the end.
    m_Items.erase(m_Items.begin() + index);
}
