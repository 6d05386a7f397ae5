/*
 * Builds and compares the records of published functions and events, text by text.
 */
#include "components/behavior/BehaviorDescriptor.h"

CBehaviorDescriptor::CBehaviorDescriptor(const CString& formalName, const CString& help, const CString& function,
                                         const CString& category)
    : m_FormalName(formalName), m_Help(help), m_Function(function), m_Category(category)
{
}

// The texts are compared first, so the inherited parameter comparison runs only when all four
// match.
bool CBehaviorDescriptor::operator==(const CBehaviorDescriptor& other) const
{
    return m_FormalName == other.m_FormalName && m_Help == other.m_Help && m_Function == other.m_Function &&
           m_Category == other.m_Category && IsEqual(other);
}

CBehaviorEventDescriptor::CBehaviorEventDescriptor(const CString& name, const CString& formalName, const CString& help,
                                                   const CString& category)
    : m_Name(name), m_FormalName(formalName), m_Help(help), m_Category(category)
{
}

// Parameters are left out here: two events with the same four texts are equal even if AddParam
// gave one of them a parameter.
bool CBehaviorEventDescriptor::operator==(const CBehaviorEventDescriptor& other) const
{
    return m_Name == other.m_Name && m_FormalName == other.m_FormalName && m_Help == other.m_Help &&
           m_Category == other.m_Category;
}
