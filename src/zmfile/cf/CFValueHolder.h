// The single owner of one canonical-form value, and the list of holders that
// a LIST value carries.
//
// Copying a holder clones its value. The typed setters store in place when
// the held value is of the setter's kind and otherwise replace it by a new
// value of that kind (no conversion of the old one). The typed getters raise
// CCanonicalException when the holder is empty or the value refuses the kind.
//
// A small value (every fixed-size kind and a STRING) lives inside the holder
// rather than on the heap: a tree holds millions of them. Such a value moves
// with its holder, so a reference to a held value lasts only as long as the
// holder stays where it is.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "zmfile/cf/CFValue.h"

class CCFValueHolder {
public:
    CCFValueHolder() = default;
    explicit CCFValueHolder(int32_t value);               // a LONG
    explicit CCFValueHolder(const CGUID& value);          // a GUID
    explicit CCFValueHolder(const CCFWideString& value);  // a STRING
    explicit CCFValueHolder(std::unique_ptr<CCFValue> value) { Attach(std::move(value)); }
    CCFValueHolder(const CCFValueHolder& other);
    CCFValueHolder(CCFValueHolder&& other) noexcept { TakeFrom(other); }
    CCFValueHolder& operator=(const CCFValueHolder& other);
    CCFValueHolder& operator=(CCFValueHolder&& other) noexcept;
    ~CCFValueHolder() { Release(); }

    bool IsEmpty() const { return m_Place == EPlace::kEmpty; }
    // The held value; raises when empty.
    CCFValue& Get() const;
    // The held value or null.
    CCFValue* GetPointer() const
    {
        if (m_Place == EPlace::kInline)
            return InlineValue();
        return m_Place == EPlace::kHeap ? m_Room.heap : nullptr;
    }
    // Holds the value, replacing what was held (a small one is moved inside).
    void Attach(std::unique_ptr<CCFValue> value);
    // Releases the held value; the holder becomes empty.
    void Release() noexcept
    {
        if (m_Place != EPlace::kEmpty)
            ReleaseHeld();
    }
    // Hands the held value to the caller; the holder becomes empty.
    std::unique_ptr<CCFValue> Detach();
    // Makes a value of the class from the arguments, replacing what was held.
    // The arguments must not refer to the held value.
    template <class Value, class... Args>
    Value& Emplace(Args&&... args)
    {
        Release();
        if constexpr (kFitsInline<Value>) {
            Value* made = PlaceInline<Value>(m_Room.bytes, std::forward<Args>(args)...);
            HoldInline(made);
            return *made;
        } else {
            Value* made = new Value(std::forward<Args>(args)...);
            m_Room.heap = made;
            m_Place = EPlace::kHeap;
            return *made;
        }
    }

    void SetFloat(float value);
    void SetBool(uint8_t value);
    void SetLong(int32_t value);
    void SetVector2(const CVector2& value);
    void SetVector3(const CVector3& value);
    void SetRotation(const CRotation& value);
    void SetColor(const CCFColor& value);
    void SetGuid(const CGUID& value);
    void SetString(const CCFWideString& value);
    void SetStringList(const CCFWideStringArray& value);
    // On a held LIST this appends the elements; otherwise a copy of the list
    // replaces the held value.
    void SetList(const CCFValueList& value);

    void GetFloat(float& out) const;
    void GetBool(uint8_t& out) const;
    void GetLong(int32_t& out) const;
    int32_t GetLong() const;
    void GetVector2(CVector2& out) const;
    void GetVector3(CVector3& out) const;
    void GetRotation(CRotation& out) const;
    void GetColor(CCFColor& out) const;
    void GetGuid(CGUID& out) const;
    void GetString(CCFWideString& out) const;
    void GetStringList(CCFWideStringArray& out) const;
    // Appends copies of the held list's elements to out.
    void GetList(CCFValueList& out) const;

    // Replaces the held value by its conversion to the kind. Raises when the
    // holder is empty or the conversion gives nothing; in that second case
    // the old value is already gone and the holder is left empty.
    void ConvertTo(int32_t kind);

private:
    enum class EPlace : uint8_t { kEmpty, kInline, kHeap };

    // A value made in the room starts there: each class derives from
    // CCFValue alone, so the value and its CCFValue part share one address.
    CCFValue* InlineValue() const { return std::launder(reinterpret_cast<CCFValue*>(m_Room.bytes)); }
    // Marks a value just made in the room (null: none was) as held.
    void HoldInline(CCFValue* made) noexcept;
    void ReleaseHeld() noexcept;
    // Takes other's value (moving a small one across); other becomes empty.
    void TakeFrom(CCFValueHolder& other) noexcept;

    // The value's own bytes, or the pointer to it on the heap. A const holder
    // still hands out its value to change, as a pointer would.
    union CRoom {
        CCFValue* heap;
        alignas(void*) unsigned char bytes[CCFValue::kInlineBytes];
    };
    mutable CRoom m_Room;
    // Last, so that an owner may keep a small field in the padding after it.
    EPlace m_Place = EPlace::kEmpty;
};

// The content of a LIST value: holders in order, each owned by the list.
class CCFValueList {
public:
    CCFValueList() = default;
    CCFValueList(const CCFValueList& other) { AppendAll(other); }
    CCFValueList& operator=(const CCFValueList& other);
    CCFValueList(CCFValueList&&) noexcept = default;
    CCFValueList& operator=(CCFValueList&&) noexcept = default;

    int32_t GetSize() const { return static_cast<int32_t>(m_Items.size()); }
    // Raises CCanonicalException outside 0..size-1.
    CCFValueHolder& At(int32_t index) const;
    // Appends a copy of the holder (its value cloned).
    void Append(const CCFValueHolder& holder);
    // Appends copies of all elements of other; appending a list to itself
    // changes nothing.
    void AppendAll(const CCFValueList& other);
    void Clear() { m_Items.clear(); }

private:
    std::vector<std::unique_ptr<CCFValueHolder>> m_Items;
};
