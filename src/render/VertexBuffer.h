// One device vertex buffer shared by many model pages: pages are appended
// behind each other until one does not fit, and the buffer is then full for
// good. The base keeps the bookkeeping; a back end keeps the storage in its
// own vertex form.
#pragma once

#include <cstdint>

#include "components/model/ModelVertex.h"

class CIndexList;

class CVertexBuffer {
public:
    static constexpr int32_t kDefaultCapacity = 10000;

    CVertexBuffer() = default;
    CVertexBuffer(const CVertexBuffer&) = delete;
    CVertexBuffer& operator=(const CVertexBuffer&) = delete;
    virtual ~CVertexBuffer() = default;

    // Vertices used.
    int32_t GetCount() const { return m_Used; }
    bool IsFull() const { return m_Full; }
    int32_t GetCapacity() const { return m_Capacity; }

    // Room for the larger of the default capacity and count vertices, none used.
    virtual void Allocate(int32_t count);
    // Places the vertices behind the used ones and reports where they start;
    // when they do not fit, marks the buffer full, reports -1 and fails.
    virtual bool Append(int32_t count, const CModelVertex* vertices, int32_t& firstVertex);
    // Overwrites vertices in place; fails when they reach past the capacity.
    virtual bool Write(int32_t count, const CModelVertex* vertices, int32_t firstVertex);
    // Draws indexCount indices from triangle firstTriangle of the list, whose
    // vertices lie in [firstVertex, firstVertex + vertexCount).
    virtual void Draw(int32_t firstVertex, int32_t vertexCount, int32_t firstTriangle, int32_t indexCount,
                      const CIndexList& indices) = 0;

protected:
    // The back end's storage for capacity vertices (the old content may go).
    virtual void AllocateStorage(int32_t capacity) = 0;
    // Converts and copies count vertices to position first; the range is checked.
    virtual void StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices) = 0;

    int32_t m_DefaultCapacity = kDefaultCapacity;
    int32_t m_Used = 0;
    int32_t m_Capacity = 0;
    bool m_Full = false;
};
