#include "foundation/errors/ClassInfo.h"

#include <algorithm>
#include <cstring>

static std::vector<CClassInfo*>& ClassList()
{
    static std::vector<CClassInfo*> list;  // built on first use: safe in static init
    return list;
}

CClassInfo::CClassInfo(const char* className, int32_t objectSize) : m_ObjectSize(objectSize)
{
    std::strncpy(m_Name, className ? className : "", sizeof(m_Name) - 1);
    m_Name[sizeof(m_Name) - 1] = '\0';
    ClassList().push_back(this);
}

CClassInfo::~CClassInfo()
{
    auto& list = ClassList();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
}

const std::vector<CClassInfo*>& CClassInfo::GetClassList()
{
    return ClassList();
}

// All records in one translation unit, so their order is the order written.
#define ZM_DEFINE_CLASS_INFO(name) CClassInfo g_ClassInfo_##name(#name, 0);
ZM_REGISTERED_CLASSES(ZM_DEFINE_CLASS_INFO)
#undef ZM_DEFINE_CLASS_INFO
