// Conversions of an attribute into other kinds and its text forms.
#include <cfloat>
#include <cmath>
#include <string>

#include "foundation/math/FloatToInt.h"
#include "foundation/text/ValueText.h"
#include "properties/attributes/Attribute.h"
#include "properties/attributes/AttributeList.h"

namespace {

// Compares plain bytes and asks no locale, so a byte above 127, such as part of an accented
// letter, never counts as blank.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// Works for negative char values too, where the library's isdigit would be undefined.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal number at the start of the 8-bit form of the text: blanks, an
// optional sign, digits with an optional fraction and exponent. Only that
// grammar is read (no "inf", "nan" or hexadecimal forms); no number gives 0.
float ReadDecimalFloat(const CString& text)
{
    // The loops below carry no length: they rely on the zero terminator, which is neither blank
    // nor digit and so ends each of them.
    const char* s = text.GetNarrowText();
    while (IsBlank(*s))
        ++s;
    // The accepted characters are gathered here first, so the scan at the end sees a bare number
    // and none of the text that follows it.
    std::u16string number;
    const char* p = s;
    if (*p == '+' || *p == '-')
        number += static_cast<char16_t>(*p++);
    // One flag serves both sides of the point: "5." and ".5" are numbers, while a lone sign or
    // point is not and gives 0.
    bool digits = false;
    for (; IsDigit(*p); ++p, digits = true)
        number += static_cast<char16_t>(*p);
    if (*p == '.') {
        number += u'.';
        for (++p; IsDigit(*p); ++p, digits = true)
            number += static_cast<char16_t>(*p);
    }
    if (!digits)
        return 0.0f;
    // The exponent counts only when a digit follows its mark and optional sign. "1.5e3x" reads as
    // 1500, while "2e+" reads as 2 because p stays at the mark and nothing more is added.
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (IsDigit(*e)) {
            number.append(p, e);  // the exponent mark and its sign are ASCII
            for (; IsDigit(*e); ++e)
                number += static_cast<char16_t>(*e);
        }
    }
    // Scanned as a double so that a value such as 1e39 is still finite here and can be compared
    // with the float limits. Those tests must come before the cast, since casting a double outside
    // the float range is undefined.
    double value = 0.0;
    ScanWide(number.c_str(), u"%lf", &value);
    // Beyond the float range the value is an infinity, as a float store gives.
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(value);
}

// The decimal integer at the start of the 8-bit form of the text; 0 when none.
int32_t ReadDecimalLong(const CString& text)
{
    // Preset because a scan that finds no number stores nothing.
    int32_t value = 0;
    ScanNarrowForm(text, u"%ld", &value);
    return value;
}

// Keeps the low 16 bits and reads them as signed, so large values wrap instead of being clamped:
// 70000 gives 4464 and 40000 gives -25536.
int16_t LowHalf(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

// "a,b," gives a, b and an empty third item; the empty text gives no items.
ZVList SplitAtCommas(const CString& text)
{
    ZVList list;
    const char16_t* s = text.GetText();
    const int32_t length = text.GetLength();
    // Index of the first character of the item being read. Each comma closes the range from here
    // up to itself, so two commas in a row give an empty item; blanks around a comma stay in the
    // items.
    int32_t start = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (s[i] == u',') {
            list.Add(CString(s + start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last comma is an item even when it has no characters. For "a,b," start is
    // 4 and so is the length, which adds the empty third item.
    if (length > 0)
        list.Add(CString(s + start, length - start));
    return list;
}

}  // namespace

float CAttribute::AsFloat() const
{
    switch (m_Type) {
        case ELONG:
            // A float holds whole numbers exactly only up to 2^24; beyond that the result may be
            // rounded, as 16777217 becomes 16777216.
            return static_cast<float>(m_Payload.longValue);
        case EFLOAT:
            return m_Payload.floatValue;
        case EBOOLEAN:
            return m_Payload.boolValue ? 1.0f : 0.0f;
        case ESTRING:
            return ReadDecimalFloat(Payload<CString>());
        case ESHORT:
            return static_cast<float>(m_Payload.shortValue);
        default:
            ZV_THROW(kErrorGeneric);
    }
}

int32_t CAttribute::AsLong() const
{
    switch (m_Type) {
        case ELONG:
            return m_Payload.longValue;
        case EFLOAT:
            return FloatToInt(m_Payload.floatValue);
        case EBOOLEAN:
            return m_Payload.boolValue ? 1 : 0;
        case ECOLOR:
            // A packed value with its top bit set becomes a negative long. The bits are kept, and
            // AsColor goes back to unsigned before it takes the bytes apart.
            return static_cast<int32_t>(Payload<CColor>().GetPackedRGBA());
        case ESHAREDCOLOR:
            return static_cast<int32_t>(Payload<CSharedColor>()->GetPackedRGBA());
        case ESTRING:
            return ReadDecimalLong(Payload<CString>());
        case EDATALIST:
            // The counterpart of AsDataList for a long: the number stands for the selection, and
            // the items play no part.
            return Payload<ZVList>().GetSelectedIndex();
        case ESHORT:
            return m_Payload.shortValue;
        default:
            ZV_THROW(kErrorGeneric);
    }
}

bool CAttribute::AsBool() const
{
    switch (m_Type) {
        case ELONG:
            return m_Payload.longValue != 0;
        case ESHORT:
            return m_Payload.shortValue != 0;
        case EFLOAT:
            // Both 0.0 and -0.0 give false.
            return m_Payload.floatValue != 0.0f;  // NaN counts as true
        case EBOOLEAN:
            return m_Payload.boolValue;
        default:
            ZV_THROW(kErrorGeneric);  // text is not read as a bool
    }
}

// Narrower than AsLong: colours and data lists fail here. Floats and text go through a 32-bit
// value first and then wrap, so the text "70000" gives 4464.
int16_t CAttribute::AsShort() const
{
    switch (m_Type) {
        case ELONG:
            return LowHalf(m_Payload.longValue);
        case EFLOAT:
            return LowHalf(FloatToInt(m_Payload.floatValue));
        case EBOOLEAN:
            return m_Payload.boolValue ? 1 : 0;
        case ESTRING:
            return LowHalf(ReadDecimalLong(Payload<CString>()));
        case ESHORT:
            return m_Payload.shortValue;
        default:
            ZV_THROW(kErrorGeneric);
    }
}

CColor CAttribute::AsColor() const
{
    switch (m_Type) {
        case ELONG: {
            // 0xAABBGGRR, each byte over 255
            uint32_t packed = static_cast<uint32_t>(m_Payload.longValue);
            // Dividing by 255.0f makes a full byte exactly 1. The long 0x80FF0000 gives red 0,
            // green 0, blue 1 and alpha 128/255, about 0.502.
            return CColor(GetRValue8(packed) / 255.0f, GetGValue8(packed) / 255.0f, GetBValue8(packed) / 255.0f,
                          GetAValue8(packed) / 255.0f);
        }
        case ECOLOR:
            return Payload<CColor>();
        case ESHAREDCOLOR:
            return *Payload<CSharedColor>();
        default:
            ZV_THROW(kErrorGeneric);
    }
}

// Vectors are refused, so the step from rotation to vector that AsVector3 allows has no way back
// through this method.
CRotation CAttribute::AsRotation() const
{
    switch (m_Type) {
        case EROTATION:
            return Payload<CRotation>();
        case ESHAREDROTATION:
            return *Payload<CSharedRotation>();
        default:
            ZV_THROW(kErrorGeneric);
    }
}

CVector2 CAttribute::AsVector2() const
{
    switch (m_Type) {
        case EVECTOR2:
            return Payload<CVector2>();
        case ESHAREDVECTOR2:
            return *Payload<CSharedVector2>();
        default:
            ZV_THROW(kErrorGeneric);
    }
}

CVector3 CAttribute::AsVector3() const
{
    switch (m_Type) {
        case EVECTOR3:
            return Payload<CVector3>();
        case ESHAREDVECTOR3:
            return *Payload<CSharedVector3>();
        default:
            return CVector3(AsRotation());  // the angles in degrees; other kinds fail there
    }
}

// What a caller does with the result depends on the stored kind: a change made through a handle
// from the shared kind reaches this attribute and the other holders, while one made through a
// handle from the plain kind does not.
CSharedVector2 CAttribute::AsSharedVector2() const
{
    switch (m_Type) {
        case EVECTOR2:
            return CSharedVector2::Make(Payload<CVector2>());
        case ESHAREDVECTOR2:
            return Payload<CSharedVector2>();
        default:
            ZV_THROW(kErrorGeneric);
    }
}

// Unlike AsVector3 this does not fall back to a rotation: both rotation kinds fail.
CSharedVector3 CAttribute::AsSharedVector3() const
{
    switch (m_Type) {
        case EVECTOR3:
            return CSharedVector3::Make(Payload<CVector3>());
        case ESHAREDVECTOR3:
            return Payload<CSharedVector3>();
        default:
            ZV_THROW(kErrorGeneric);
    }
}

// A long is refused here although AsColor unpacks one.
CSharedColor CAttribute::AsSharedColor() const
{
    switch (m_Type) {
        case ECOLOR:
            return CSharedColor::Make(Payload<CColor>());
        case ESHAREDCOLOR:
            return Payload<CSharedColor>();
        default:
            ZV_THROW(kErrorGeneric);
    }
}

CSharedRotation CAttribute::AsSharedRotation() const
{
    switch (m_Type) {
        case EROTATION:
            return CSharedRotation::Make(Payload<CRotation>());
        case ESHAREDROTATION:
            return Payload<CSharedRotation>();
        default:
            ZV_THROW(kErrorGeneric);
    }
}

ZVList CAttribute::AsDataList(const CAttribute& itemsSource) const
{
    switch (m_Type) {
        case ELONG: {
            ZVList list;
            // Without a list in the source the result has no items, only the index. The overload
            // without arguments always ends there for a long, since it passes this attribute as
            // its own source.
            if (itemsSource.m_Type == EDATALIST)
                list = itemsSource.Payload<ZVList>();
            // Must follow the copy above, or the assigned list would replace the index.
            list.SetSelectedIndex(m_Payload.longValue);  // no range check: the list's users decide
            return list;
        }
        case ESTRING:
            return SplitAtCommas(Payload<CString>());
        case EDATALIST:
            return Payload<ZVList>();
        default:
            ZV_THROW(kErrorGeneric);
    }
}

// Accepts each tag from 1 to 18; only the empty tag or a stray one fails. The text is not always
// readable back: a bool gives "1" or "0", which AsBool refuses.
CString CAttribute::ToString() const
{
    switch (m_Type) {
        case ELONG:
            return CString::Formatted(u"%ld", m_Payload.longValue);
        case EFLOAT:
            // Fixed at six decimals, so small values are lost in the text: 0.0000001 becomes
            // "0.000000".
            return CString::Formatted(u"%f", static_cast<double>(m_Payload.floatValue));
        case EBOOLEAN:
            return CString(m_Payload.boolValue ? u"1" : u"0");
        case EVECTOR2:
            return Payload<CVector2>().ToString();
        case EVECTOR3:
            return Payload<CVector3>().ToString();
        case EROTATION:
            return Payload<CRotation>().ToString();
        case ECOLOR:
            return Payload<CColor>().ToString();
        case ESTRING:
            return Payload<CString>();
        case EGUID:
            return Payload<CGUID>().ToString();
        case EDATALIST: {
            const ZVList& list = Payload<ZVList>();
            // AsDataList does not recognise this marker: read back, it becomes a list with the one
            // item "[Empty]".
            if (list.GetCount() == 0)
                return CString(u"[Empty]");
            // Items are joined without any escaping and the selected index is left out. The items
            // "a,b" and "c" give "a,b,c", which AsDataList would split into three.
            CString text = list.At(0);
            for (int32_t i = 1; i < list.GetCount(); ++i) {
                text.AppendWideChar(u',');
                text += list.At(i);
            }
            return text;
        }
        case EEVENTSOURCE:
            return Payload<CNamedGUID>().GetName();
        case EDATABUFFER:
            return CString(u"DataBuffer");
        case ESHORT:
            return CString::Formatted(u"%d", m_Payload.shortValue);
        case ESHAREDVECTOR2:
            return Payload<CSharedVector2>()->ToString();
        case ESHAREDVECTOR3:
            return Payload<CSharedVector3>()->ToString();
        case ESHAREDCOLOR:
            return Payload<CSharedColor>()->ToString();
        case ESHAREDROTATION:
            return Payload<CSharedRotation>()->ToString();
        case EATTRIBUTELIST: {
            const CAttributeList& list = Payload<CAttributeList>();
            if (list.IsEmpty())
                return CString(u"[Empty]");
            // Elements join through their 8-bit form: each character keeps its low byte.
            CString text;
            bool first = true;
            for (const CAttribute& element : list) {
                if (!first)
                    text.AppendWideChar(u',');
                first = false;
                // Recursive: a nested list adds its elements to the same flat text, with no
                // brackets around them. An element with the empty tag raises the failure, and then
                // the whole list has no text.
                CString part = element.ToString();
                for (int32_t i = 0; i < part.GetLength(); ++i)
                    text.AppendWideChar(static_cast<char16_t>(part.GetText()[i] & 0xFF));
            }
            return text;
        }
        default:
            ZV_THROW(kErrorGeneric);
    }
}

// The target may be this same attribute, because the source is read to the end before the final
// assignment.
void CAttribute::ConvertTo(int32_t type, CAttribute& target) const
{
    // The value is built completely before the target is touched, so a failing
    // conversion leaves it as it was.
    CAttribute value;
    switch (type) {
        case ELONG:
            value.SetLong(AsLong());
            break;
        case EFLOAT:
            value.SetFloat(AsFloat());
            break;
        case EBOOLEAN:
            value.SetBool(AsBool());
            break;
        case EVECTOR2:
            value.SetVector2(AsVector2());
            break;
        case EVECTOR3:
            value.SetVector3(AsVector3());
            break;
        case EROTATION:
            value.SetRotation(AsRotation());
            break;
        case ECOLOR:
            value.SetColor(AsColor());
            break;
        case ESTRING:
            value.SetString(ToString());
            break;
        // This kind, the event source, the data buffer and the attribute list go through the
        // strict getters: they convert only from their own kind.
        case EGUID:
            value.SetGuid(ToGuid());
            break;
        case EDATALIST:
            // Here the target is also an input: a long converted into a target that already holds
            // a data list keeps that list's items and selects one by index. With 2 and the items
            // a, b, c the result is the same list with index 2.
            value.SetDataList(AsDataList(target));
            break;
        case EEVENTSOURCE:
            value.SetEventSource(ToEventSource());
            break;
        case EDATABUFFER:
            value.SetDataBuffer(GetDataBuffer());
            break;
        case ESHORT:
            value.SetShort(AsShort());
            break;
        // For the four shared tags, a source of the same shared kind leaves source and target on
        // one block, and a plain source gives the target a new one.
        case ESHAREDVECTOR2:
            value.SetSharedVector2(AsSharedVector2());
            break;
        case ESHAREDVECTOR3:
            value.SetSharedVector3(AsSharedVector3());
            break;
        case ESHAREDCOLOR:
            value.SetSharedColor(AsSharedColor());
            break;
        case ESHAREDROTATION:
            value.SetSharedRotation(AsSharedRotation());
            break;
        case EATTRIBUTELIST:
            value.SetAttributeList(GetAttributeList());
            break;
        default:
            // Returns without raising a failure, so the caller gets no sign that nothing was
            // converted. The empty tag also ends here and does not clear the target.
            return;
    }
    target = value;
}
