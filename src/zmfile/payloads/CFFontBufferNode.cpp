/*
 * Replaces the node's font bytes with a copy, accepting a null source only for size 0.
 */
#include "zmfile/payloads/CFFontBufferNode.h"

#include "zmfile/cf/CanonicalException.h"

void CCFFontBufferNode::SetData(const uint8_t* data, int32_t size)
{
    if (size < 0 || (size > 0 && data == nullptr))
        Zevro::ThrowCanonicalException();
    m_Data.assign(data, data + size);
}
