/*
 * Wraps a colour handle as a script object with four integer channels and a set of colour
 * operations. The handle can be exchanged with an attribute, and it may be empty, so channel
 * access tests GetColor() while the operations go through Checked(), which throws. Operations that
 * change the colour do so in place and set no result; copy is the one that makes a new object.
 * Colour arguments pass through ColorArgument, which tells a null argument from an unusable one.
 */
#include "dom/values/ColorScriptObject.h"

#include "dom/values/ScriptMethodArgs.h"
#include "properties/attributes/Attribute.h"

using namespace ScriptMethodArgs;
using namespace CScriptTypeConverter;

void CColorScriptObject::BuildProperties(CScriptPropertyBuilder<CColorScriptObject>& builder)
{
    builder.Add(1, CString(u"r"), &CColorScriptObject::GetChannel, &CColorScriptObject::SetChannel);
    builder.Add(2, CString(u"g"), &CColorScriptObject::GetChannel, &CColorScriptObject::SetChannel);
    builder.Add(3, CString(u"b"), &CColorScriptObject::GetChannel, &CColorScriptObject::SetChannel);
    builder.Add(4, CString(u"a"), &CColorScriptObject::GetChannel, &CColorScriptObject::SetChannel);
}

void CColorScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"toString", &ToStringNative, 0);
    AddMethod(methods, u"fromString", &FromStringNative, 1);
    AddMethod(methods, u"negative", &Negative, 0);
    AddMethod(methods, u"scale", &Scale, 1);
    AddMethod(methods, u"contrast", &Contrast, 1);
    AddMethod(methods, u"saturation", &Saturation, 1);
    AddMethod(methods, u"add", &Add, 1);
    AddMethod(methods, u"subtract", &Subtract, 1);
    AddMethod(methods, u"blend", &Blend, 1);
    AddMethod(methods, u"linear", &Linear, 1);
    AddMethod(methods, u"copy", &Copy, 1);
    AddMethod(methods, u"equals", &Equals, 1);
}

CColorScriptObject* CColorScriptObject::CreateInstance(int32_t /*mode*/, CScriptCallArgs* args)
{
    // Channels that are not supplied keep these defaults, opaque black. With the arguments 10 and
    // 20 the colour becomes 10, 20, 0, 255.
    int32_t channels[4] = {0, 0, 0, 255};
    for (uint32_t i = 0; args && i < 4 && i < args->Count(); ++i)
        if (IsPlainValue(args->Arg(i)))
            ToLong(args->Arg(i), &channels[i]);
    auto* object = new CColorScriptObject();
    object->m_Value->SetInts(channels[0], channels[1], channels[2], channels[3]);
    return object;
}

bool CColorScriptObject::SetValueFromAttribute(const CAttribute& attribute)
{
    // Takes the attribute's own colour handle, not a set of channel values. The const_cast is
    // needed because RefSharedColor is called on a non-const attribute.
    SetValueRef(const_cast<CAttribute&>(attribute).RefSharedColor());
    return true;
}

bool CColorScriptObject::GetValueAsAttribute(CAttribute* out) const
{
    // With an empty handle the output attribute is left untouched, and false tells the caller so.
    if (m_Value.IsEmpty())
        return false;
    out->SetSharedColor(m_Value);
    return true;
}

// A colour bound to an empty handle reads 0 and ignores writes; its methods
// are script error 0.
int32_t CColorScriptObject::GetChannel(int32_t tinyId)
{
    const CColor* color = GetColor();
    if (!color)
        return 0;
    // Ids 1 to 3 are red, green and blue; the remaining registered id, 4, falls to the default and
    // means alpha.
    switch (tinyId) {
        case 1:
            return color->GetRedInt();
        case 2:
            return color->GetGreenInt();
        case 3:
            return color->GetBlueInt();
        default:
            return color->GetAlphaInt();
    }
}

void CColorScriptObject::SetChannel(int32_t value, int32_t tinyId)
{
    CColor* color = GetColor();
    if (!color)
        return;
    switch (tinyId) {
        case 1:
            return color->SetRedInt(value);
        case 2:
            return color->SetGreenInt(value);
        case 3:
            return color->SetBlueInt(value);
        default:
            return color->SetAlphaInt(value);
    }
}

CColor& CColorScriptObject::Checked() const
{
    if (!GetColor())
        throw CScriptErrorException(kScriptErrorGeneral);
    return *GetColor();
}

namespace {

// The colour of a colour argument; null for a null argument.
const CColor* ColorArgument(const CScriptCallArgs& args, uint32_t index)
{
    // A null argument comes back as null, which callers treat as nothing to do. A colour object
    // whose handle is empty is an error instead. The result may be the very colour being changed,
    // when a script passes an object to its own method.
    CColorScriptObject* other = ObjectOfClassOrNull<CColorScriptObject>(args, index);
    if (other && !other->GetColor())
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    return other ? other->GetColor() : nullptr;
}

}  // namespace

bool CColorScriptObject::ToStringNative(CScriptCallArgs& args)
{
    // Uses GetColor rather than Checked, so converting a colour with an empty handle to a string
    // gives the fixed text and does not throw.
    const CColor* color = Called<CColorScriptObject>(args, 0).GetColor();
    StringToJsval(color ? color->ToString() : CString(u"object Color"), args.Result());
    return true;
}

bool CColorScriptObject::FromStringNative(CScriptCallArgs& args)
{
    // Checked runs before the argument is read, so an empty handle is reported first.
    CColor& color = Called<CColorScriptObject>(args, 1).Checked();
    color.FromString(Text(args, 0));
    return true;
}

bool CColorScriptObject::Negative(CScriptCallArgs& args)
{
    CColor& color = Called<CColorScriptObject>(args, 0).Checked();
    color.Negative();
    return true;
}

bool CColorScriptObject::Scale(CScriptCallArgs& args)
{
    CColor& color = Called<CColorScriptObject>(args, 1).Checked();
    color.Scale(Number(args, 0));
    return true;
}

bool CColorScriptObject::Contrast(CScriptCallArgs& args)
{
    CColor& color = Called<CColorScriptObject>(args, 1).Checked();
    color.Contrast(Number(args, 0));
    return true;
}

bool CColorScriptObject::Saturation(CScriptCallArgs& args)
{
    CColor& color = Called<CColorScriptObject>(args, 1).Checked();
    color.Saturation(Number(args, 0));
    return true;
}

bool CColorScriptObject::Add(CScriptCallArgs& args)
{
    CColor& color = Called<CColorScriptObject>(args, 1, 0).Checked();
    // With a null argument the call succeeds and the colour stays as it was; subtract, blend and
    // linear do the same.
    if (const CColor* other = ColorArgument(args, 0))
        color.Add(*other);
    return true;
}

bool CColorScriptObject::Subtract(CScriptCallArgs& args)
{
    CColor& color = Called<CColorScriptObject>(args, 1, 0).Checked();
    if (const CColor* other = ColorArgument(args, 0))
        color.Subtract(*other);
    return true;
}

bool CColorScriptObject::Blend(CScriptCallArgs& args)
{
    CColor& color = Called<CColorScriptObject>(args, 1, 0).Checked();
    // The script's "blend" is a multiplication of the two colours. CColor's own Blend serves the
    // script method "linear".
    if (const CColor* other = ColorArgument(args, 0))
        color.Multiply(*other);
    return true;
}

bool CColorScriptObject::Linear(CScriptCallArgs& args)
{
    CColor& color = Called<CColorScriptObject>(args, 2, 0).Checked();
    // The factor is the second argument and is converted even when the colour argument turns out
    // to be null.
    const float t = Number(args, 1);
    if (const CColor* other = ColorArgument(args, 0))
        color.Blend(*other, t);
    return true;
}

bool CColorScriptObject::Copy(CScriptCallArgs& args)
{
    CColorScriptObject& self = Called<CColorScriptObject>(args, 0);
    // Checked before the new object is made, so copying a colour with an empty handle throws
    // without creating anything.
    const CColor& source = self.Checked();
    // The new object starts with a colour of its own, and the assignment below copies the value
    // into it. Later changes to the copy therefore do not reach the source.
    auto* copy = static_cast<CColorScriptObject*>(self.CreateInstance(nullptr, kConstructByNative));
    if (!copy)
        throw CScriptErrorException(kScriptErrorGeneral);
    *copy->m_Value = source;
    copy->GetScriptValue(args.Result());
    return true;
}

bool CColorScriptObject::Equals(CScriptCallArgs& args)
{
    const CColor& color = Called<CColorScriptObject>(args, 1, 0).Checked();
    const CColor* other = ColorArgument(args, 0);
    // Comparing with null sets no result at all, rather than answering false.
    if (other)
        BoolToJsval(color == *other, args.Result());
    return true;
}
