/*
 * Shows a native object to scripts as if it were one of their own. Attach asks the outside object
 * for its properties and functions and defines a script member for each one it describes. Reads
 * and writes then come back by property id and calls by function name, with values passing through
 * CDynamicValue both ways. Object-valued properties become child script objects, made by recursion
 * through CreateNamed while attaching and kept alive by Mark. Attach has to come before any use,
 * since Outside raises a script error until then.
 */
#include "script/dom/DynamicScriptObject.h"

#include <array>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClassTable.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

using NameBuffer = std::array<char16_t, CDynamicScriptObject::kNameCapacity>;

// Engine names are narrow: each character keeps its low byte.
CString NarrowName(const NameBuffer& buffer)
{
    CString text(buffer.data());
    std::u16string narrowed(text.GetText(), static_cast<size_t>(text.GetLength()));
    // The high byte is lost: U+0141 becomes 0x41, the letter "A". Names that differ only in their
    // high bytes therefore end up as the same member.
    for (char16_t& c : narrowed)
        c = static_cast<char16_t>(c & 0xFF);
    return CString(narrowed.c_str(), static_cast<int32_t>(narrowed.size()));
}

NameBuffer EmptyBuffer()
{
    // Zeroed, so that an outside object which writes nothing leaves an empty name rather than
    // stray characters.
    NameBuffer buffer{};
    return buffer;
}

CString NameOf(INativeObject& outside)
{
    NameBuffer buffer = EmptyBuffer();
    outside.GetName(static_cast<int32_t>(buffer.size()), buffer.data());
    // The terminator is forced: a name that fills the whole buffer loses its last character
    // instead of being read past the end.
    buffer.back() = u'\0';
    return CString(buffer.data());
}

CDynamicScriptObject* SelfOf(const CScriptCallArgs& args)
{
    // The downcast relies on the class id check inside it; a "this" of another class gives null,
    // which the callers must test.
    return static_cast<CDynamicScriptObject*>(
        CBaseScriptObject::FromScriptValueOfType(args.This(), CDynamicScriptObject::ClassId));
}

}  // namespace

// The class itself has no properties, as they differ from object to object; Attach defines them on
// each instance.
void CDynamicScriptObject::BuildProperties(CScriptPropertyBuilder<CDynamicScriptObject>&) {}

void CDynamicScriptObject::BuildMethods(ScriptMethodList& methods)
{
    methods.push_back(std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(u"toString"), &ToStringNative, 0}));
}

CDynamicScriptObject* CDynamicScriptObject::CreateInstance(int32_t, CScriptCallArgs*)
{
    // The new object has nothing behind it yet; until Attach succeeds, its properties and
    // functions raise an initialization error.
    return new CDynamicScriptObject();
}

CDynamicScriptObject* CDynamicScriptObject::CreateNamed(CScriptContext* context, CBaseScriptObject* parent,
                                                        INativeObject* outside)
{
    ZV_CHECK(parent != nullptr, kErrorScriptObject, "a native object published on no object");
    CDynamicScriptObject* object = NewObject(context, nullptr);
    ZV_CHECK(object != nullptr, kErrorScriptObject, "no script object for a native object");
    // Rooted until the parent's property holds it.
    object->AddRoot();
    try {
        // Attached before it is published, so that a failure among its members leaves no
        // half-built object under the parent's name.
        object->Attach(outside);
        const CString name = NameOf(*outside);
        parent->DefineObjectProperty(object, name.GetText());
    } catch (...) {
        object->RemoveRoot();
        throw;
    }
    object->RemoveRoot();
    return object;
}

void CDynamicScriptObject::Attach(INativeObject* outside)
{
    // One script object stands for one outside object for life: members defined for the first
    // would otherwise mix with those of a second.
    ZV_CHECK(m_Outside == nullptr, kErrorScriptObject, "a native object attached twice");
    ZV_CHECK(outside != nullptr, kErrorScriptObject, "no native object to attach");
    m_Outside = outside;
    const int32_t propertyCount = outside->GetPropertyCount();
    for (int32_t index = 0; index < propertyCount; ++index) {
        NameBuffer name = EmptyBuffer();
        int32_t type = kDynamicNone;
        bool readOnly = false;
        int32_t id = 0;
        // A property the outside object does not describe is skipped, and the others are still
        // defined.
        if (!outside->GetPropertyInfo(index, static_cast<int32_t>(name.size()), name.data(), &type, &readOnly, &id))
            continue;
        name.back() = u'\0';
        // Ids keep their full value: the accessor carries them as they are.
        DefineDynamicPropertyWithTinyId(NarrowName(name), readOnly, id);
        if (type != kDynamicObject)
            continue;
        CDynamicValue value;
        outside->GetProperty(id, &value);
        // A member that is null at this moment gets no child. It stays an ordinary property, and a
        // later read asks the outside object again but turns an object value into null.
        if (value.GetType() != kDynamicObject || value.GetObject() == nullptr)
            continue;
        // Recurses through Attach for the member's own members, so the outside objects must not
        // form a cycle. The child is published under its own name, while the map below ties it to
        // the property's id.
        CDynamicScriptObject* child = CreateNamed(GetGlobalObject()->GetGlobalContext(), this, value.GetObject());
        ZV_CHECK(child != nullptr, kErrorScriptObject, "no script object for a native object's member");
        m_Children[id] = child;
    }
    const int32_t functionCount = outside->GetFunctionCount();
    for (int32_t index = 0; index < functionCount; ++index) {
        NameBuffer name = EmptyBuffer();
        int32_t resultType = kDynamicNone;
        int32_t argumentCount = 0;
        const int32_t* argumentTypes = nullptr;
        if (!outside->GetFunctionInfo(index, static_cast<int32_t>(name.size()), name.data(), &resultType,
                                      &argumentCount, &argumentTypes))
            continue;
        name.back() = u'\0';
        // Every function shares one native entry, which tells them apart by the name given here. A
        // negative count, such as -1, is declared as 0.
        DefineFunction(NarrowName(name), &CallNative, static_cast<uint16_t>(argumentCount < 0 ? 0 : argumentCount));
    }
}

INativeObject& CDynamicScriptObject::Outside() const
{
    if (!m_Outside)
        throw CScriptErrorException(kScriptErrorInitialization);
    return *m_Outside;
}

void CDynamicScriptObject::GetPropertyById(int32_t id, CScriptValueRef value)
{
    INativeObject& outside = Outside();
    // A child comes from the map and not from the outside object, so a script gets the same object
    // on every read.
    if (auto child = m_Children.find(id); child != m_Children.end()) {
        child->second->GetScriptValue(value);
        return;
    }
    CDynamicValue read;
    outside.GetProperty(id, &read);
    FromDynamicValue(read, value);
}

void CDynamicScriptObject::SetPropertyById(int32_t id, CScriptValueRef value)
{
    INativeObject& outside = Outside();
    // An object-valued member stays the object it is.
    if (m_Children.contains(id))
        return;
    // A value that is no string, number or boolean leaves this as constructed, and it is still
    // handed to SetProperty.
    CDynamicValue written;
    ToDynamicValue(value, written);
    outside.SetProperty(id, &written);
}

void CDynamicScriptObject::Mark(CScriptTracer& tracer)
{
    // The map holds bare pointers the collector cannot see by itself; untraced, a child could be
    // freed while GetPropertyById still returns it.
    for (auto& [id, child] : m_Children)
        tracer.Trace(child);
}

void CDynamicScriptObject::ToDynamicValue(CScriptValueRef value, CDynamicValue& out)
{
    if (value.IsString()) {
        const CString text = CScriptTypeConverter::ToCString(value);
        out.SetText(text.GetText());
    } else if (value.IsNumber()) {
        // Script numbers are doubles and narrow to float here, so whole numbers are exact only up
        // to 16777216: 16777217 arrives as 16777216.
        out.SetNumber(static_cast<float>(CScriptTypeConverter::ToDouble(value)));
    } else if (value.IsBoolean()) {
        out.SetBoolean(CScriptTypeConverter::ToBool(value));
    }
}

void CDynamicScriptObject::FromDynamicValue(const CDynamicValue& value, CScriptValueRef out)
{
    switch (value.GetType()) {
        case kDynamicBoolean:
            CScriptTypeConverter::BoolToJsval(value.GetBoolean(), out);
            break;
        case kDynamicInteger:
            CScriptTypeConverter::IntToJsval(value.GetInteger(), out);
            break;
        case kDynamicNumber:
            CScriptTypeConverter::NumberToJsval(value.GetNumber(), out);
            break;
        case kDynamicText:
            CScriptTypeConverter::StringToJsval(value.GetText(), out);
            break;
        // Any type without a case of its own, kDynamicObject included, reads as null.
        default:
            out.SetNull();
            break;
    }
}

// Every run-time function enters here and is told apart by its own name.
// Called on an object of another class it does nothing.
bool CDynamicScriptObject::CallNative(CScriptCallArgs& args)
{
    CDynamicScriptObject* self = SelfOf(args);
    if (!self)
        return true;
    const CString name = args.CalleeName();
    // Sized by what the script passed, not by the declared count, so the outside object must go by
    // the count it is given.
    std::vector<CDynamicValue> arguments(args.Count());
    for (uint32_t i = 0; i < args.Count(); ++i)
        ToDynamicValue(args.Arg(i), arguments[i]);
    CDynamicValue result;
    self->Outside().CallFunction(name.GetText(), static_cast<int32_t>(arguments.size()), arguments.data(), &result);
    FromDynamicValue(result, args.Result());
    return true;
}

bool CDynamicScriptObject::ToStringNative(CScriptCallArgs& args)
{
    // Strict about its arguments: toString(1) raises a script error instead of ignoring the extra
    // value.
    if (args.Count() != 0)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CDynamicScriptObject* self = SelfOf(args);
    if (!self)
        return true;  // called on another object: nothing happens
    CScriptTypeConverter::StringToJsval(NameOf(self->Outside()), args.Result());
    return true;
}

void InstallDynamicScriptClass()
{
    // An entry already in the table is kept, so installing again for another presentation changes
    // nothing.
    if (!GetScriptClassRegistration(CDynamicScriptObject::ClassId).init)
        InstallScriptClassRegistration(CDynamicScriptObject::ClassId,
                                       ScriptClassRegistrationOf<CDynamicScriptObject>());
}
