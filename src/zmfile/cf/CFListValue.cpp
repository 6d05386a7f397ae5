/*
 * Copies elements out, in and into clones; GetList keeps what the caller's list already holds.
 */
#include "zmfile/cf/CFListValue.h"

std::unique_ptr<CCFValue> CCFListValue::Clone() const
{
    return std::make_unique<CCFListValue>(m_List);
}

bool CCFListValue::GetList(CCFValueList& out) const
{
    out.AppendAll(m_List);
    return true;
}

bool CCFListValue::SetList(const CCFValueList& list)
{
    m_List.AppendAll(list);
    return true;
}
