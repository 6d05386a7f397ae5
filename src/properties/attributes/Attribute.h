// The one tagged value of the system: a type tag and one pointer-sized payload.
//
// Scalars (long, float, bool, short) live inside the payload, and so do the
// handles of the data buffer and of the four shared kinds (a handle is one
// pointer). Every other kind is a heap object the attribute owns. A shared
// kind's handle (ZVSharedPtr) refers to a counted value that several
// attributes and component properties see at once: assignment makes the
// target refer to the same value, Unshare gives this attribute a private
// copy. Typed access to a kind other than the stored one raises the generic
// failure and changes nothing.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/bytes/SharedDataBuffer.h"
#include "foundation/math/Color.h"
#include "foundation/math/Rotation.h"
#include "foundation/math/Vector2.h"
#include "foundation/math/Vector3.h"
#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "foundation/values/ZVList.h"
#include "foundation/values/ZVSharedPtr.h"

// The tags are stored and compared by other layers: the numbers are fixed.
enum EAttributeType : int32_t {
    EEMPTY = 0,
    ELONG = 1,
    EFLOAT = 2,
    EBOOLEAN = 3,
    EVECTOR2 = 4,
    EVECTOR3 = 5,
    EROTATION = 6,
    ECOLOR = 7,
    ESTRING = 8,
    EGUID = 9,
    EDATALIST = 10,
    EEVENTSOURCE = 11,
    EDATABUFFER = 12,
    ESHORT = 13,
    ESHAREDVECTOR2 = 14,
    ESHAREDVECTOR3 = 15,
    ESHAREDCOLOR = 16,
    ESHAREDROTATION = 17,
    EATTRIBUTELIST = 18,
};
constexpr int32_t kLastAttributeType = EATTRIBUTELIST;

using CSharedVector2 = ZVSharedPtr<CVector2>;
using CSharedVector3 = ZVSharedPtr<CVector3>;
using CSharedColor = ZVSharedPtr<CColor>;
using CSharedRotation = ZVSharedPtr<CRotation>;

class CAttributeList;

class CAttribute {
public:
    CAttribute() = default;
    explicit CAttribute(int32_t value) { SetLong(value); }
    explicit CAttribute(float value) { SetFloat(value); }
    explicit CAttribute(bool value) { SetBool(value); }
    explicit CAttribute(int16_t value) { SetShort(value); }
    explicit CAttribute(const CColor& value) { SetColor(value); }
    explicit CAttribute(const CRotation& value) { SetRotation(value); }
    explicit CAttribute(const CVector2& value) { SetVector2(value); }
    explicit CAttribute(const CVector3& value) { SetVector3(value); }
    explicit CAttribute(const CGUID& value) { SetGuid(value); }
    explicit CAttribute(const CString& value) { SetString(value); }
    explicit CAttribute(const char16_t* text) { SetString(CString(text)); }
    explicit CAttribute(const ZVList& value) { SetDataList(value); }
    explicit CAttribute(const CNamedGUID& value) { SetEventSource(value); }
    explicit CAttribute(const CSharedDataBuffer& value) { SetDataBuffer(value); }
    explicit CAttribute(const CSharedVector2& value) { SetSharedVector2(value); }
    explicit CAttribute(const CSharedVector3& value) { SetSharedVector3(value); }
    explicit CAttribute(const CSharedColor& value) { SetSharedColor(value); }
    explicit CAttribute(const CSharedRotation& value) { SetSharedRotation(value); }
    explicit CAttribute(const CAttributeList& value);
    // Any other pointer would silently become a bool.
    template <class T>
    CAttribute(T*) = delete;

    CAttribute(const CAttribute& other) { *this = other; }
    // Moving hands the payload over and leaves the source empty.
    CAttribute(CAttribute&& other) noexcept
        : m_Payload(std::exchange(other.m_Payload, Storage{.object = nullptr})),
          m_Type(std::exchange(other.m_Type, EEMPTY))
    {
    }
    // Scalars and the empty tag own nothing: most attributes that end are those.
    ~CAttribute()
    {
        if (HoldsObject(m_Type))
            Clear();
    }

    // Also for temporaries: a same-kind assignment keeps the payload object.
    CAttribute& operator=(const CAttribute& other)
    {
        if (CopyScalar(other))
            return *this;
        return AssignObject(other);
    }
    // Exchanges tags and payloads; nothing is copied.
    void Swap(CAttribute& other) noexcept
    {
        std::swap(m_Type, other.m_Type);
        std::swap(m_Payload, other.m_Payload);
    }
    CAttribute& Assign(const CAttribute& other) { return *this = other; }

    void SetLong(int32_t value);
    void SetFloat(float value);
    void SetBool(bool value);
    void SetShort(int16_t value);
    void SetColor(const CColor& value);
    void SetRotation(const CRotation& value);
    void SetVector2(const CVector2& value);
    void SetVector3(const CVector3& value);
    void SetGuid(const CGUID& value);
    void SetString(const CString& value);
    void SetDataList(const ZVList& value);
    void SetEventSource(const CNamedGUID& value);
    void SetAttributeList(const CAttributeList& value);
    void SetDataBuffer(const CSharedDataBuffer& value);
    // The value object is never copied: the attribute shares the given block
    // (an empty handle gives an attribute that holds an empty handle).
    void SetSharedVector2(const CSharedVector2& value);
    void SetSharedVector3(const CSharedVector3& value);
    void SetSharedColor(const CSharedColor& value);
    void SetSharedRotation(const CSharedRotation& value);

    // Releases the payload (a shared kind drops one reference) and empties.
    void Clear();

    int32_t GetType() const { return m_Type; }
    // "ELONG" ... "EATTRIBUTELIST"; "UNKNOWN" for the empty tag and strays.
    const char16_t* GetTypeName() const { return TypeName(m_Type); }
    static const char16_t* TypeName(int32_t type);

    // Access to the stored payload itself; the shared kinds give the handle.
    float& RefFloat();
    int32_t& RefLong();
    bool& RefBool();
    int16_t& RefShort();
    CColor& RefColor();
    CRotation& RefRotation();
    CVector2& RefVector2();
    CVector3& RefVector3();
    CGUID& RefGuid();
    CString& RefString();
    CSharedDataBuffer& RefDataBuffer();
    CSharedRotation& RefSharedRotation();
    CSharedVector2& RefSharedVector2();
    CSharedVector3& RefSharedVector3();
    CSharedColor& RefSharedColor();
    ZVList& RefDataList();
    CNamedGUID& RefEventSource();
    CAttributeList& RefAttributeList();
    const float& RefFloat() const { return const_cast<CAttribute*>(this)->RefFloat(); }
    const int32_t& RefLong() const { return const_cast<CAttribute*>(this)->RefLong(); }
    const bool& RefBool() const { return const_cast<CAttribute*>(this)->RefBool(); }
    const int16_t& RefShort() const { return const_cast<CAttribute*>(this)->RefShort(); }
    const CColor& RefColor() const { return const_cast<CAttribute*>(this)->RefColor(); }
    const CRotation& RefRotation() const { return const_cast<CAttribute*>(this)->RefRotation(); }
    const CVector2& RefVector2() const { return const_cast<CAttribute*>(this)->RefVector2(); }
    const CVector3& RefVector3() const { return const_cast<CAttribute*>(this)->RefVector3(); }
    const CGUID& RefGuid() const { return const_cast<CAttribute*>(this)->RefGuid(); }
    const CString& RefString() const { return const_cast<CAttribute*>(this)->RefString(); }
    const CSharedDataBuffer& RefDataBuffer() const { return const_cast<CAttribute*>(this)->RefDataBuffer(); }
    const CSharedRotation& RefSharedRotation() const { return const_cast<CAttribute*>(this)->RefSharedRotation(); }
    const CSharedVector2& RefSharedVector2() const { return const_cast<CAttribute*>(this)->RefSharedVector2(); }
    const CSharedVector3& RefSharedVector3() const { return const_cast<CAttribute*>(this)->RefSharedVector3(); }
    const CSharedColor& RefSharedColor() const { return const_cast<CAttribute*>(this)->RefSharedColor(); }
    const ZVList& RefDataList() const { return const_cast<CAttribute*>(this)->RefDataList(); }
    const CNamedGUID& RefEventSource() const { return const_cast<CAttribute*>(this)->RefEventSource(); }
    const CAttributeList& RefAttributeList() const { return const_cast<CAttribute*>(this)->RefAttributeList(); }

    // Copies out, with the same strict checks.
    float GetFloat() const { return RefFloat(); }
    int32_t GetLong() const { return RefLong(); }
    bool GetBool() const { return RefBool(); }
    int16_t GetShort() const { return RefShort(); }
    CColor GetColor() const { return RefColor(); }
    CRotation GetRotation() const { return RefRotation(); }
    CVector2 GetVector2() const { return RefVector2(); }
    CVector3 GetVector3() const { return RefVector3(); }
    CGUID GetGuid() const { return RefGuid(); }
    ZVList GetDataList() const { return RefDataList(); }
    CNamedGUID GetEventSource() const { return RefEventSource(); }
    void GetStringInto(CString& out) const { out = RefString(); }
    CGUID ToGuid() const { return RefGuid(); }
    CNamedGUID ToEventSource() const { return RefEventSource(); }
    CAttributeList GetAttributeList() const;
    // The copy shares the data block.
    CSharedDataBuffer GetDataBuffer() const { return RefDataBuffer(); }

    // Make the given handle refer to this attribute's block (one more reference).
    void GetSharedVector2Into(CSharedVector2& out) const { out = RefSharedVector2(); }
    void GetSharedVector3Into(CSharedVector3& out) const { out = RefSharedVector3(); }
    void GetSharedColorInto(CSharedColor& out) const { out = RefSharedColor(); }
    void GetSharedRotationInto(CSharedRotation& out) const { out = RefSharedRotation(); }
    void GetDataBufferInto(CSharedDataBuffer& out) const { out = RefDataBuffer(); }

    // A shared kind moves to a new block holding a copy of its value (other
    // holders keep the old one); a string gets a text buffer of its own. An
    // empty shared handle has nothing to copy and stays empty, and a block or
    // text no one else holds stays where it is.
    void Unshare();
    // The other's value with nothing shared: what assigning and then
    // Unshare give, without first sharing the other's block.
    void AssignUnshared(const CAttribute& other)
    {
        if (!CopyScalar(other))
            AssignUnsharedObject(other);
    }

    // Same tag and equal payloads; shared kinds compare by identity of the
    // value object. Empty attributes, data buffers and NaN never compare equal.
    bool operator==(const CAttribute& other) const;
    bool operator!=(const CAttribute& other) const { return !(*this == other); }

    // Conversions into other kinds; the source never changes. A kind that a
    // conversion does not accept raises the generic failure.
    float AsFloat() const;
    int32_t AsLong() const;
    bool AsBool() const;
    int16_t AsShort() const;
    CColor AsColor() const;
    CRotation AsRotation() const;
    CVector2 AsVector2() const;
    CVector3 AsVector3() const;
    // The plain kind gives a new block of its own; the shared kind its own block.
    CSharedVector2 AsSharedVector2() const;
    CSharedVector3 AsSharedVector3() const;
    CSharedColor AsSharedColor() const;
    CSharedRotation AsSharedRotation() const;
    // An ELONG takes its items from the items source (when that is a data list)
    // and becomes the selected index; text splits at every comma.
    ZVList AsDataList(const CAttribute& itemsSource) const;
    ZVList AsDataList() const { return AsDataList(*this); }
    CString ToString() const;
    void ToStringInto(CString& out) const { out = ToString(); }
    // Stores the converted value into the target; a tag outside 1..18 or a
    // failing conversion leaves the target unchanged.
    void ConvertTo(int32_t type, CAttribute& target) const;

    // The same conversions writing into an output.
    void AsFloat(float& out) const { out = AsFloat(); }
    void AsLong(int32_t& out) const { out = AsLong(); }
    void AsBool(bool& out) const { out = AsBool(); }
    void AsShort(int16_t& out) const { out = AsShort(); }
    void AsColor(CColor& out) const { out = AsColor(); }
    void AsRotation(CRotation& out) const { out = AsRotation(); }
    void AsVector2(CVector2& out) const { out = AsVector2(); }
    void AsVector3(CVector3& out) const { out = AsVector3(); }
    void AsSharedVector2(CSharedVector2& out) const { out = AsSharedVector2(); }
    void AsSharedVector3(CSharedVector3& out) const { out = AsSharedVector3(); }
    void AsSharedColor(CSharedColor& out) const { out = AsSharedColor(); }
    void AsSharedRotation(CSharedRotation& out) const { out = AsSharedRotation(); }
    void AsDataListInto(ZVList& out, const CAttribute& itemsSource) const { out = AsDataList(itemsSource); }
    void AsDataListInto(ZVList& out) const { out = AsDataList(); }

private:
    // The handles sit in the payload itself: a value shared by thousands of
    // attributes costs no cell per attribute beyond the value's own block.
    template <class T>
    static constexpr bool kHeldInPlace =
        std::is_same_v<T, CSharedDataBuffer> || std::is_same_v<T, CSharedVector2> ||
        std::is_same_v<T, CSharedVector3> || std::is_same_v<T, CSharedColor> || std::is_same_v<T, CSharedRotation>;
    template <class T>
    T& Payload() const
    {
        if constexpr (kHeldInPlace<T>)
            return *std::launder(reinterpret_cast<T*>(const_cast<Storage*>(&m_Payload)));
        else
            return *static_cast<T*>(m_Payload.object);
    }
    template <class T>
    void SetHeap(int32_t type, const T& value);
    // Every kind but the scalars keeps its payload in an object of its own.
    static bool HoldsObject(int32_t type)
    {
        return type != EEMPTY && type != ELONG && type != EFLOAT && type != EBOOLEAN && type != ESHORT;
    }
    // Between scalars (or empties) an assignment is a copy of the two words,
    // made here without a call; false when either side holds an object.
    bool CopyScalar(const CAttribute& other)
    {
        if (HoldsObject(m_Type) || HoldsObject(other.m_Type))
            return false;
        m_Type = other.m_Type;
        m_Payload = other.m_Payload;
        return true;
    }
    CAttribute& AssignObject(const CAttribute& other);
    void AssignUnsharedObject(const CAttribute& other);
    template <class Handle>
    void SetHandle(int32_t type, Handle value);
    template <class Handle>
    void UnshareHandle();
    template <class Handle>
    void SetHandleCopy(int32_t type, const Handle& value);

    union Storage {
        int32_t longValue;
        float floatValue;
        bool boolValue;
        int16_t shortValue;
        void* object;
    } m_Payload{.object = nullptr};
    // Last: the four bytes after it are free for a holder's own use (a
    // container's entry keeps its id there). Members are always written one
    // by one, never as a whole object, so those bytes are never touched.
    int32_t m_Type = EEMPTY;
    template <class Handle>
    static void DropHandle(Storage& held) noexcept
    {
        std::launder(reinterpret_cast<Handle*>(&held))->~Handle();
    }
};

static_assert(sizeof(CAttribute) == 2 * sizeof(void*), "a pointer-sized payload and a tag word");
static_assert(sizeof(CSharedVector3) == sizeof(void*) && sizeof(CSharedDataBuffer) == sizeof(void*),
              "a handle fits the payload");
