/*
 * Manages the script's parameter, action and event arrays through two shared templates, one that
 * replaces an array and one that checks an index and returns an element's address.
 */
#include "zmfile/payloads/CFScriptBufferNode.h"

#include "zmfile/cf/CanonicalException.h"

namespace {

// Assigning a new vector discards the old records, so pointers got earlier from the matching Get
// method no longer hold.
template <class T>
void Replace(std::vector<T>& array, int32_t n)
{
    if (n < 0)
        Zevro::ThrowCanonicalException();
    array = std::vector<T>(static_cast<size_t>(n));
}

// Array is deduced as const from the const methods, so the same body returns a pointer to const
// there and a writable one elsewhere.
template <class Array>
auto At(Array& array, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= array.size())
        Zevro::ThrowCanonicalException();
    return &array[static_cast<size_t>(index)];
}

}  // namespace

CCFScriptBufferNode::CCFScriptBufferNode() : CCFNode(kCFNodeScriptBuffer), m_ScriptType(u"JavaScript") {}

void CCFScriptBufferNode::AllocParams(int32_t n)
{
    Replace(m_Params, n);
}
void CCFScriptBufferNode::AllocActions(int32_t n)
{
    Replace(m_Actions, n);
}
void CCFScriptBufferNode::AllocEvents(int32_t n)
{
    Replace(m_Events, n);
}

CCFParamRecord* CCFScriptBufferNode::GetParam(int32_t index)
{
    return At(m_Params, index);
}
CCFActionRecord* CCFScriptBufferNode::GetAction(int32_t index)
{
    return At(m_Actions, index);
}
CCFEventRecord* CCFScriptBufferNode::GetEvent(int32_t index)
{
    return At(m_Events, index);
}
const CCFParamRecord* CCFScriptBufferNode::GetParam(int32_t index) const
{
    return At(m_Params, index);
}
const CCFActionRecord* CCFScriptBufferNode::GetAction(int32_t index) const
{
    return At(m_Actions, index);
}
const CCFEventRecord* CCFScriptBufferNode::GetEvent(int32_t index) const
{
    return At(m_Events, index);
}
