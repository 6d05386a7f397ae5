#include "playback/vasset/VAssetCache.h"

#include "foundation/errors/ZVException.h"
#include "properties/cf/PropertyContainerCFNode.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFValue.h"

namespace {

int32_t TypeCodeOf(const CCFNode& node)
{
    CCFValueHolder value = node.GetPropertyRef(kCFPropClassCode);
    if (value.IsEmpty() || value.Get().GetType() != CCFValue::LONG)
        value.ConvertTo(CCFValue::LONG);
    return value.GetLong();
}

}  // namespace

CVAssetCache::CVAssetCache(const CCFNode& node) : m_TypeCode(TypeCodeOf(node)), m_Memento(CMemento::Create(m_TypeCode))
{
    ZV_CHECK(static_cast<bool>(m_Memento), kErrorEmptyPointer, "no memento for an instance's type");
    CFNodeToPropertyContainer(node, *m_Memento);
}
