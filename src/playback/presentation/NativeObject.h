// Objects that live outside the script classes (the frame's host object is
// one) describe themselves through INativeObject: a name, properties with
// their types and ids, functions with their argument counts. Scripts see
// each as an object of that name whose reads, writes and calls come back
// here by id or by name, with values carried in CDynamicValue records.
//
// All calls arrive on the thread that runs the presentation's scripts.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

// Type codes of properties, arguments and values.
enum EDynamicType : int32_t {
    kDynamicNone = 0,
    kDynamicBoolean = 1,
    kDynamicInteger = 2,
    kDynamicNumber = 3,
    kDynamicText = 4,
    kDynamicObject = 5,
};

class INativeObject;

// A value an outside object reads or fills. The six typed setters are
// shared: each hands Set its type code and the address of its value (or
// the pointer it was given).
class IDynamicValue {
public:
    virtual ~IDynamicValue() = default;
    virtual int32_t GetType() const = 0;
    // Boolean, integer, number: the stored value; text: the wide text;
    // object: the object pointer itself; null without a value.
    virtual const void* GetData() const = 0;
    // Boolean copies one byte, integer and number four; text copies the
    // wide text; object keeps the pointer. Other codes change only the type.
    virtual void Set(int32_t type, const void* data) = 0;

    void SetObject(INativeObject* object);
    void SetText(const char16_t* text);
    void SetString(const char16_t* text);
    void SetNumber(float value);
    void SetInteger(int32_t value);
    void SetBoolean(bool value);
};

class CDynamicValue final : public IDynamicValue {
public:
    int32_t GetType() const override { return m_Type; }
    const void* GetData() const override;
    void Set(int32_t type, const void* data) override;

    bool GetBoolean() const { return m_Value.boolean; }
    int32_t GetInteger() const { return m_Value.integer; }
    float GetNumber() const { return m_Value.number; }
    const CString& GetText() const { return m_Text; }
    // Held at full pointer width.
    INativeObject* GetObject() const { return m_Value.object; }

private:
    int32_t m_Type = kDynamicNone;
    CString m_Text;
    union {
        bool boolean;
        int32_t integer;
        float number;
        INativeObject* object;
    } m_Value{};
};

class INativeObject {
public:
    virtual ~INativeObject() = default;
    // Buffers hold capacity characters, the terminator included.
    virtual void GetName(int32_t capacity, char16_t* buffer) = 0;
    virtual float GetVersion() = 0;
    virtual int32_t GetPropertyCount() = 0;
    // False skips the index.
    virtual bool GetPropertyInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* type, bool* readOnly,
                                 int32_t* id) = 0;
    virtual int32_t GetFunctionCount() = 0;
    // False skips the index; the argument types stay the object's.
    virtual bool GetFunctionInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* resultType,
                                 int32_t* argumentCount, const int32_t** argumentTypes) = 0;
    virtual void SetProperty(int32_t id, IDynamicValue* value) = 0;
    virtual void GetProperty(int32_t id, IDynamicValue* value) = 0;
    // The result is left untouched when the function gives none.
    virtual void CallFunction(const char16_t* name, int32_t argumentCount, CDynamicValue* arguments,
                              IDynamicValue* result) = 0;
};

// Writes the text into the buffer, cut to capacity - 1 characters and
// terminated; nothing without room.
void CopyNativeName(const CString& text, int32_t capacity, char16_t* buffer);
