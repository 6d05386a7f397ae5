/*
 * Walks a canonical-form node for a cache object and turns its loosely typed values into run-time
 * ones. Visit hands the properties and then the children to the virtual handlers, whose overrides
 * call the Aspect readers on the values they want. A scalar reader takes a value of the right kind
 * directly and otherwise reads a converted copy; an empty value raises the canonical-form
 * exception in each reader.
 */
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
        // A null child is skipped, so handlers may rely on a real node.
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

// Reads the value as the kind: straight from the node's holder when it
// already is of that kind (the usual case), else from a converted copy.
template <class Read>
auto ReadAs(const CCFValueHolder& value, int32_t kind, Read read)
{
    // An empty holder fails this test too and falls through to Converted, which raises the
    // exception.
    if (const CCFValue* held = value.GetPointer(); held && held->GetType() == kind)
        return read(value);
    // The converted temporary lives only until this statement ends, so a reader must return its
    // result by value, as the lambdas below do.
    return read(Converted(value, kind));
}

}  // namespace

int32_t AspectLong(const CCFValueHolder& value)
{
    return ReadAs(value, CCFValue::LONG, [](const CCFValueHolder& holder) { return holder.GetLong(); });
}

bool AspectBool(const CCFValueHolder& value)
{
    return ReadAs(value, CCFValue::BOOLEAN, [](const CCFValueHolder& holder) {
        uint8_t out = 0;
        holder.GetBool(out);
        return out != 0;
    });
}

CGUID AspectGuid(const CCFValueHolder& value)
{
    return ReadAs(value, CCFValue::GUID, [](const CCFValueHolder& holder) {
        CGUID out;
        holder.GetGuid(out);
        return out;
    });
}

CString AspectText(const CCFValueHolder& value)
{
    return ReadAs(value, CCFValue::STRING, [](const CCFValueHolder& holder) {
        CCFWideString out;
        holder.GetString(out);
        // A null unit pointer becomes empty text.
        return CString(out.GetUnits() ? out.GetUnits() : u"");
    });
}

CAttribute AspectAttribute(const CCFValueHolder& value)
{
    if (value.IsEmpty())
        Zevro::ThrowCanonicalException();
    return AttributeFromCFValue(value);
}

CAttributeList AspectSharedList(const CCFValueHolder& value)
{
    // Unlike the scalar reads, nothing is converted here: any kind but a list is refused.
    if (value.IsEmpty() || value.Get().GetType() != CCFValue::LIST)
        Zevro::ThrowCanonicalException();
    CCFValueList elements;
    value.GetList(elements);
    CAttributeList out;
    for (int32_t i = 0; i < elements.GetSize(); ++i)
        out.Add(SharedAttributeFromCFValue(elements.At(i)));
    return out;
}
