/*
 * Maps the script properties of a text component onto its property container. Each property has a
 * small id that indexes one table, so a few typed accessors serve them all. Plain values are read
 * from the container on every access and nothing is cached. The two colours are script objects
 * held in m_Colors, which are pointed at the container's shared colours whenever a container is
 * set.
 */
#include "dom/components/TextScriptObject.h"

#include "properties/attributes/Attribute.h"
#include "properties/containers/PropertyContainer.h"
#include "properties/ids/PropertyTable.h"
#include "script/engine/ScriptErrors.h"

namespace {

// The text component's property behind each tiny id of the class.
constexpr int32_t kPropertyOfTinyId[] = {
    kPropertyTextColor,   kPropertyBackColor,  kPropertyTextString, kPropertyFont,      kPropertyUseBackColor,
    kPropertyAntialiased, kPropertySize,       kPropertyBoxWidth,   kPropertyBoxHeight, kPropertyItalic,
    kPropertyBold,        kPropertyUnderline,  kPropertyWordWrap,   kPropertyHorzAlign, kPropertyVertAlign,
    kPropertyHorzScroll,  kPropertyVertScroll, kPropertyLeading,    kPropertyTracking,  kPropertyTextType,
    kPropertyRenderStyle};
constexpr int32_t kTinyIdTextColor = 0;
constexpr int32_t kTinyIdBackColor = 1;
constexpr int32_t kTinyIdCount = static_cast<int32_t>(std::size(kPropertyOfTinyId));

// Turns a class id into the component's property id: 6 gives kPropertySize. The table has 21
// entries, so 0 to 20 pass the check and 21 fails it.
int32_t PropertyOf(int32_t tinyId)
{
    ZV_CHECK(tinyId >= 0 && tinyId < kTinyIdCount, kErrorGeneric, "a text property outside the class's table");
    return kPropertyOfTinyId[tinyId];
}

}  // namespace

void CTextScriptObject::AddOwnProperties(CScriptPropertyBuilder<CTextScriptObject>& b)
{
    using T = CTextScriptObject;
    // The ids are positions in kPropertyOfTinyId, so a new property needs its table entry at the
    // same position. The type of each accessor must also suit the property: GetNumber queries a
    // float, GetInteger a long.
    b.Add<CBaseScriptObject*>(kTinyIdTextColor, CString(u"textColor"), &T::GetColorObject, &T::SetColorObject);
    b.Add<CBaseScriptObject*>(kTinyIdBackColor, CString(u"backColor"), &T::GetColorObject, &T::SetColorObject);
    b.Add<CString>(2, CString(u"textString"), &T::GetText, &T::SetText);
    b.Add<CString>(3, CString(u"font"), &T::GetText, &T::SetText);
    b.Add<bool>(4, CString(u"useBackColor"), &T::GetFlag, &T::SetFlag);
    b.Add<bool>(5, CString(u"antialiased"), &T::GetFlag, &T::SetFlag);
    b.Add<float>(6, CString(u"size"), &T::GetNumber, &T::SetNumber);
    b.Add<float>(7, CString(u"boxWidth"), &T::GetNumber, &T::SetNumber);
    b.Add<float>(8, CString(u"boxHeight"), &T::GetNumber, &T::SetNumber);
    b.Add<bool>(9, CString(u"italic"), &T::GetFlag, &T::SetFlag);
    b.Add<bool>(10, CString(u"bold"), &T::GetFlag, &T::SetFlag);
    b.Add<bool>(11, CString(u"underline"), &T::GetFlag, &T::SetFlag);
    b.Add<bool>(12, CString(u"wordWrap"), &T::GetFlag, &T::SetFlag);
    b.Add<int32_t>(13, CString(u"horzAlign"), &T::GetInteger, &T::SetInteger);
    b.Add<int32_t>(14, CString(u"vertAlign"), &T::GetInteger, &T::SetInteger);
    b.Add<float>(15, CString(u"horzScroll"), &T::GetNumber, &T::SetNumber);
    b.Add<float>(16, CString(u"vertScroll"), &T::GetNumber, &T::SetNumber);
    b.Add<float>(17, CString(u"leading"), &T::GetNumber, &T::SetNumber);
    b.Add<float>(18, CString(u"tracking"), &T::GetNumber, &T::SetNumber);
    b.Add<int32_t>(19, CString(u"textType"), &T::GetInteger, &T::SetInteger);
    b.Add<int32_t>(20, CString(u"renderStyle"), &T::GetInteger, &T::SetInteger);
}

const CollectionNameMap& CTextScriptObject::GetCollectionMap() const
{
    // Built on the first call and shared by every text object afterwards; it holds the common
    // collections and adds none of its own.
    static const CollectionNameMap map = [] {
        CollectionNameMap collections;
        CAssetScriptObject::BuildCommonCollectionTable(collections);
        return collections;
    }();
    return map;
}

void CTextScriptObject::Bind(CVAsset* asset)
{
    // Nothing is added to the node's binding; the colour objects are brought up to date in
    // SetPropertyContainer.
    CNodeScriptObject::Bind(asset);
}

void CTextScriptObject::SetPropertyContainer(CPropertyContainer* container)
{
    // The base must take the container first, because PointColorObjects looks it up again through
    // FindContainer.
    CNodeScriptObject::SetPropertyContainer(container);
    if (container)
        PointColorObjects();
}

void CTextScriptObject::Mark(CScriptTracer& tracer)
{
    CNodeScriptObject::Mark(tracer);
    // The colour objects are held by this object, so they must be reported or the collector could
    // free them while m_Colors still points to them.
    for (CBaseScriptObject* color : m_Colors)
        tracer.Trace(color);
}

CPropertyContainer* CTextScriptObject::FindContainer() const
{
    // Testing the binding first lets the accessors treat an unbound object as having no container:
    // reads give a default, writes do nothing.
    return IsBound(false) ? &GetContainer() : nullptr;
}

void CTextScriptObject::PointColorObjects()
{
    CPropertyContainer* container = FindContainer();
    for (int32_t tinyId : {kTinyIdTextColor, kTinyIdBackColor}) {
        CBaseScriptObject*& object = m_Colors[tinyId];
        // An existing object is kept and only given the new value, so a colour that a script
        // already holds stays the one this text uses.
        if (!object)
            object = NewHeldObject(kColorClass);
        const CAttribute* value = nullptr;
        // If the property is missing or is not a shared colour, the object keeps the value it had.
        if (object && container && container->GetProperty(PropertyOf(tinyId), value) && value &&
            value->GetType() == ESHAREDCOLOR)
            object->SetValueFromAttribute(*value);
    }
}

// ---------------------------------------------------------------------------
// Properties

CString CTextScriptObject::GetText(int32_t tinyId)
{
    // Stays empty when unbound; the number, integer and flag getters likewise start from 0 or
    // false.
    CString value;
    if (CPropertyContainer* container = FindContainer())
        container->QueryString(PropertyOf(tinyId), value);
    return value;
}

void CTextScriptObject::SetText(CString value, int32_t tinyId)
{
    if (CPropertyContainer* container = FindContainer())
        container->SetString(PropertyOf(tinyId), value);
}

float CTextScriptObject::GetNumber(int32_t tinyId)
{
    float value = 0;
    if (CPropertyContainer* container = FindContainer())
        container->QueryFloat(PropertyOf(tinyId), value);
    return value;
}

void CTextScriptObject::SetNumber(float value, int32_t tinyId)
{
    if (CPropertyContainer* container = FindContainer())
        container->SetFloat(PropertyOf(tinyId), value);
}

int32_t CTextScriptObject::GetInteger(int32_t tinyId)
{
    int32_t value = 0;
    if (CPropertyContainer* container = FindContainer())
        container->QueryLong(PropertyOf(tinyId), value);
    return value;
}

void CTextScriptObject::SetInteger(int32_t value, int32_t tinyId)
{
    if (CPropertyContainer* container = FindContainer())
        container->SetLong(PropertyOf(tinyId), value);
}

bool CTextScriptObject::GetFlag(int32_t tinyId)
{
    bool value = false;
    if (CPropertyContainer* container = FindContainer())
        container->QueryBool(PropertyOf(tinyId), value);
    return value;
}

void CTextScriptObject::SetFlag(bool value, int32_t tinyId)
{
    if (CPropertyContainer* container = FindContainer())
        container->SetBool(PropertyOf(tinyId), value);
}

CBaseScriptObject* CTextScriptObject::GetColorObject(int32_t tinyId)
{
    // Covers a read before any container was set: the object is made on demand, with no component
    // value behind it yet.
    if (!m_Colors[tinyId])
        PointColorObjects();
    return m_Colors[tinyId];
}

void CTextScriptObject::SetColorObject(CBaseScriptObject* value, int32_t tinyId)
{
    CAttribute shared;
    // The last test also fills "shared", which is stored below. A null is refused too, so a script
    // cannot clear a colour.
    if (!value || value->GetClassId() != kColorClass || !value->GetValueAsAttribute(&shared))
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    if (m_Colors[tinyId] == value)
        return;
    // Later reads answer the very object that was assigned, and the container receives that
    // object's value. When unbound, only the object is kept.
    m_Colors[tinyId] = value;
    if (CPropertyContainer* container = FindContainer())
        container->Set(PropertyOf(tinyId), shared);
}
