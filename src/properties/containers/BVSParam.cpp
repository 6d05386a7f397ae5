/*
 * Copies, compares and converts a published parameter, and moves its value to and from text. The
 * type tag steers this: SetValue converts to it, and the text functions switch on it, so the type
 * has to be set before a value or text is given. Copying and setting both end with an unshared
 * value, which keeps two parameters from changing one vector or colour together. A data list is
 * the one type whose file form differs from its short text form.
 */
#include "properties/containers/BVSParam.h"

#include "foundation/text/WideFormat.h"

// Member by member: a new parameter belongs to no holder yet, so there is
// no rename to note.
CBVSParam::CBVSParam(const CBVSParam& other)
    : m_Name(other.m_Name),
      m_FormalName(other.m_FormalName),
      m_Help(other.m_Help),
      m_ValueText(other.m_ValueText),
      m_Type(other.m_Type),
      m_Animatable(other.m_Animatable),
      m_Min(other.m_Min),
      m_Max(other.m_Max),
      m_Subtype(other.m_Subtype),
      m_PublishLevel(other.m_PublishLevel),
      m_ReadOnly(other.m_ReadOnly)
{
    // Not in the initialiser list, because a plain copy there would skip the unsharing.
    m_Value.AssignUnshared(other.m_Value);
}

void CBVSParam::Assign(const CBVSParam& other)
{
    if (this == &other)
        return;
    // Has to run before the name is overwritten, and marks the holder's index stale only for a
    // real change. The holder link itself is not assigned, so this parameter stays tied to its own
    // holder.
    if (m_Name != other.m_Name)
        NoteRenamed();
    m_Name = other.m_Name;
    m_FormalName = other.m_FormalName;
    m_Help = other.m_Help;
    m_ValueText = other.m_ValueText;
    m_Type = other.m_Type;
    m_Animatable = other.m_Animatable;
    m_Min = other.m_Min;
    m_Max = other.m_Max;
    m_Value = other.m_Value;
    m_Value.Unshare();
    m_Subtype = other.m_Subtype;
    m_PublishLevel = other.m_PublishLevel;
    m_ReadOnly = other.m_ReadOnly;
}

void CBVSParam::CopyDescriptor(const CBVSParam& other)
{
    m_FormalName = other.m_FormalName;
    m_Help = other.m_Help;
    m_Animatable = other.m_Animatable;
    m_Min = other.m_Min;
    m_Max = other.m_Max;
    // May turn m_Type into ESTRING while m_Value stays as it was; MergeDescriptors therefore saves
    // the type beforehand and puts it back with KeepType.
    SetSubtype(other.m_Subtype);
    m_PublishLevel = other.m_PublishLevel;
    m_ReadOnly = other.m_ReadOnly;
}

// The stored text counts too: values read from "1" and "01" are both the number 1, yet the
// parameters differ. The holder link is left out.
bool CBVSParam::operator==(const CBVSParam& other) const
{
    return m_Name == other.m_Name && m_FormalName == other.m_FormalName && m_Help == other.m_Help &&
           m_ValueText == other.m_ValueText && m_Type == other.m_Type && m_Animatable == other.m_Animatable &&
           m_Min == other.m_Min && m_Max == other.m_Max && m_Value == other.m_Value && m_Subtype == other.m_Subtype &&
           m_PublishLevel == other.m_PublishLevel && m_ReadOnly == other.m_ReadOnly;
}

// Changes the tag alone; m_Value keeps its former content until a value or text is set.
void CBVSParam::SetType(int32_t type)
{
    m_Type = type;
    if (type >= EVECTOR2 && type <= ECOLOR)
        ZV_THROW(kErrorGeneric, "a parameter type held unshared");
}

void CBVSParam::SetSubtype(int32_t subtype)
{
    m_Subtype = subtype;
    // Going back to subtype 0 does not undo this: a number parameter given subtype 3 and then 0
    // remains a text parameter.
    if (subtype >= 1 && subtype <= 10)
        m_Type = ESTRING;
}

void CBVSParam::SetValue(const CAttribute& value)
{
    if (value.GetType() == m_Type)
        m_Value = value;
    else
        value.ConvertTo(m_Type, m_Value);
    m_Value.Unshare();
}

namespace {

int32_t ReadLong(const CString& text)
{
    int32_t value = 0;
    ScanWide(text.GetText(), u"%ld", &value);
    return value;
}

// Tells a text of "0" from one without a number, which ReadLong cannot.
bool ReadsAsLong(const CString& text, int32_t& value)
{
    return ScanWide(text.GetText(), u"%ld", &value) == 1;
}

// Items are the pieces between separators. With closedOnly, a trailing piece
// that no separator closes is not an item (it is the selection's number).
void SplitItems(const CString& text, bool atSemicolons, bool closedOnly, ZVList& list)
{
    const char16_t* chars = text.GetText();
    const int32_t length = text.GetLength();
    int32_t start = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (chars[i] == u',' || (atSemicolons && chars[i] == u';')) {
            list.Add(CString(chars + start, i - start));
            start = i + 1;
        }
    }
    // For "a,b,c;1" the loop adds a, b and c, and the open piece "1" is dropped when closedOnly is
    // set. Without it the last piece is added even when empty, so an empty text gives one empty
    // item.
    if (!closedOnly)
        list.Add(CString(chars + start, length - start));
}

ZVList ListFromText(const CString& text, const CAttribute& current)
{
    ZVList list;
    const int32_t semicolon = text.Find(CString(u";"));
    // Tested before the number form, so a text with a selection part is split into items even when
    // it begins with a digit.
    if (semicolon >= 0) {
        SplitItems(text, true, true, list);
        list.SetSelectedIndex(ReadLong(text.Mid(semicolon + 1)));
        return list;
    }
    int32_t selected = 0;
    if (ReadsAsLong(text, selected)) {
        // With a, b and c held, the text "2" keeps the three items and selects index 2; when no
        // list is held, the items stay empty.
        if (current.GetType() == EDATALIST)
            list = current.RefDataList();
        list.SetSelectedIndex(selected);
        return list;
    }
    SplitItems(text, false, false, list);
    list.SetSelectedIndex(0);
    return list;
}

}  // namespace

void CBVSParam::SetValueFromText(const CString& text)
{
    m_ValueText = text;
    switch (m_Type) {
        case ELONG:
            m_Value.SetLong(ReadLong(text));
            break;
        case EFLOAT: {
            float value = 0.0f;
            ScanWide(text.GetText(), u"%f", &value);
            m_Value.SetFloat(value);
            break;
        }
        case EBOOLEAN:
            // Takes back the "-1" that GetValueAsText writes for true; a word such as "true" reads
            // as no number and gives false.
            m_Value.SetBool(ReadLong(text) != 0);
            break;
        case ESTRING:
            m_Value.SetString(text);
            break;
        case EDATALIST:
            // The held value goes in as well, since a lone number reuses its items.
            m_Value.SetDataList(ListFromText(text, m_Value));
            break;
        case EEVENTSOURCE:
            m_Value.SetEventSource(CNamedGUID(CGUID(), text));
            break;
        case ESHAREDVECTOR2: {
            // Parsing fills a newly made vector, not the held one, so other holders of the old
            // vector see no change. The other shared types below do the same.
            auto vector = CSharedVector2::Make();
            vector->FromString(text);
            m_Value.SetSharedVector2(vector);
            break;
        }
        case ESHAREDVECTOR3: {
            auto vector = CSharedVector3::Make();
            vector->FromString(text);
            m_Value.SetSharedVector3(vector);
            break;
        }
        case ESHAREDCOLOR: {
            auto color = CSharedColor::Make();
            color->FromString(text);
            m_Value.SetSharedColor(color);
            break;
        }
        case ESHAREDROTATION: {
            auto rotation = CSharedRotation::Make();
            rotation->FromString(text);  // degrees
            m_Value.SetSharedRotation(rotation);
            break;
        }
        default:
            ZV_THROW(kErrorGeneric, "a parameter type without a text form");
    }
    m_Value.Unshare();
}

CString CBVSParam::GetValueAsText() const
{
    switch (m_Type) {
        case ELONG:
            return CString::Formatted(u"%ld", m_Value.RefLong());
        case EFLOAT:
            return CString::Formatted(u"%f", m_Value.RefFloat());
        case EBOOLEAN:
            return CString::Formatted(u"%ld", m_Value.RefBool() ? int32_t{-1} : int32_t{0});
        case ESTRING:
            return m_Value.RefString();
        case EDATALIST:
            // The items are not in this text; SetValueFromText can take it back only while the
            // parameter still holds its list.
            return CString::Formatted(u"%ld", m_Value.RefDataList().GetSelectedIndex());
        case EEVENTSOURCE:
            return m_Value.RefEventSource().GetName();
        case ESHAREDVECTOR2:
            return m_Value.RefSharedVector2()->ToString();
        case ESHAREDVECTOR3:
            // The qualified call picks CVector3's own version, whatever the shared class declares
            // under that name.
            return m_Value.RefSharedVector3()->CVector3::ToString();
        case ESHAREDCOLOR:
            return m_Value.RefSharedColor()->ToString();
        case ESHAREDROTATION:
            return m_Value.RefSharedRotation()->ToString();
        default:
            ZV_THROW(kErrorGeneric, "a parameter type without a text form");
    }
}

CString CBVSParam::GetValueText() const
{
    // Tests the tag of the value itself, whereas GetValueAsText goes by m_Type.
    if (m_Value.GetType() != EDATALIST)
        return GetValueAsText();
    const ZVList& list = m_Value.RefDataList();
    CString text;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (i > 0)
            text += CString(u",");
        text += list.At(i);
    }
    // Items a, b and c with index 1 give "a,b,c;1". The semicolon also closes the last item, which
    // ListFromText needs to count it.
    text += CString::Formatted(u";%ld", list.GetSelectedIndex());
    return text;
}
