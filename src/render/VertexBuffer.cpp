/*
 * Hands out ranges of a vertex buffer front to back and checks each range before the back end
 * stores into it.
 */
#include "render/VertexBuffer.h"

#include <algorithm>

void CVertexBuffer::Allocate(int32_t count)
{
    m_Capacity = std::max(m_DefaultCapacity, count);
    m_Used = 0;
    m_Full = false;
    AllocateStorage(m_Capacity);
}

bool CVertexBuffer::Append(int32_t count, const CModelVertex* vertices, int32_t& firstVertex)
{
    // Added in 64 bits so the sum cannot overflow. At capacity 10000 with 9990 used, 10 vertices
    // fit and 11 do not.
    if (count < 0 || static_cast<int64_t>(m_Used) + count > m_Capacity) {
        m_Full = true;
        firstVertex = -1;
        return false;
    }
    StoreVertices(m_Used, count, vertices);
    firstVertex = m_Used;
    m_Used += count;
    return true;
}

bool CVertexBuffer::Write(int32_t count, const CModelVertex* vertices, int32_t firstVertex)
{
    if (count < 0 || firstVertex < 0 || static_cast<int64_t>(firstVertex) + count > m_Capacity)
        return false;
    StoreVertices(firstVertex, count, vertices);
    return true;
}
