#include "playback/aspects/CacheAspect.h"

#include "properties/attributes/AttributeList.h"
#include "properties/cf/CFValueConvert.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CanonicalException.h"

void CCacheAspect::VisitProperties(const CCFNode& node)
{
    node.ForEachProperty([this](int32_t id, const CCFValueHolder& value) { OnProperty(value, id); });
}

void CCacheAspect::VisitChildren(const CCFNode& node)
{
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        const CCFNode* child = node.GetChild(i);
        if (child)
            OnChildNode(*child, child->GetType());
    }
}

void CCacheAspect::Visit(const CCFNode& node)
{
    VisitProperties(node);
    VisitChildren(node);
}

namespace {

// A converted copy, so the node keeps its own value.
CCFValueHolder Converted(const CCFValueHolder& value, int32_t kind)
{
    if (value.IsEmpty())
        Zevro::ThrowCanonicalException();
    CCFValueHolder copy(value);
    if (copy.Get().GetType() != kind)
        copy.ConvertTo(kind);
    return copy;
}

}  // namespace

int32_t AspectLong(const CCFValueHolder& value)
{
    return Converted(value, CCFValue::LONG).GetLong();
}

bool AspectBool(const CCFValueHolder& value)
{
    uint8_t out = 0;
    Converted(value, CCFValue::BOOLEAN).GetBool(out);
    return out != 0;
}

CGUID AspectGuid(const CCFValueHolder& value)
{
    CGUID out;
    Converted(value, CCFValue::GUID).GetGuid(out);
    return out;
}

CString AspectText(const CCFValueHolder& value)
{
    CCFWideString out;
    Converted(value, CCFValue::STRING).GetString(out);
    return CString(out.GetUnits() ? out.GetUnits() : u"");
}

CAttribute AspectAttribute(const CCFValueHolder& value)
{
    if (value.IsEmpty())
        Zevro::ThrowCanonicalException();
    return AttributeFromCFValue(value);
}

CAttributeList AspectSharedList(const CCFValueHolder& value)
{
    if (value.IsEmpty() || value.Get().GetType() != CCFValue::LIST)
        Zevro::ThrowCanonicalException();
    CCFValueList elements;
    value.GetList(elements);
    CAttributeList out;
    for (int32_t i = 0; i < elements.GetSize(); ++i)
        out.Add(SharedAttributeFromCFValue(elements.At(i)));
    return out;
}
