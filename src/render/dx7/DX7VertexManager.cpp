#include "render/dx7/DX7VertexManager.h"

#include <algorithm>

#include "foundation/errors/ZVException.h"
#include "render/IndexList.h"
#include "render/dx7/D3DXStandIn.h"

void CDX7VertexBuffer::StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices)
{
    float* out = m_Vertices.data() + static_cast<size_t>(first) * kFloatsPerVertex;
    for (int32_t i = 0; i < count; ++i, out += kFloatsPerVertex) {
        const CModelVertex& v = vertices[i];
        const float floats[kFloatsPerVertex] = {v.Position.x, v.Position.y, v.Position.z, v.Normal.x,
                                                v.Normal.y,   v.Normal.z,   v.TexCoord.x, v.TexCoord.y};
        std::copy_n(floats, kFloatsPerVertex, out);
    }
}

void CDX7VertexBuffer::Draw(int32_t firstVertex, int32_t vertexCount, int32_t firstTriangle, int32_t indexCount,
                            const CIndexList& indices)
{
    if (indexCount <= 0 || vertexCount <= 0 || m_DeviceSet == nullptr || !m_DeviceSet->device)
        return;
    // Indices are the page's own, drawn from the page's first vertex.
    ZV_CHECK(!indices.IsWide(), kErrorWideIndices, "a page too large for 16-bit indices");
    DX7_CHECK(m_DeviceSet->device->DrawIndexedPrimitive(DX7Primitive::TriangleList, kModelVertexFvf,
                                                        GetVertex(firstVertex), static_cast<uint32_t>(vertexCount),
                                                        indices.GetData() + 3 * firstTriangle,
                                                        static_cast<uint32_t>(indexCount), 0),
              kErrorDraw);
}

void CDX7VertexManager::Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount)
{
    const VertexRecord& record = GetRecordForDraw(pageId, firstTriangle, indexCount);
    auto* buffer = static_cast<CDX7VertexBuffer*>(GetVertexBuffer(record.vertexBuffer));
    buffer->Draw(record.firstVertex, record.vertexCount, firstTriangle, indexCount, *GetIndexList(record.indexList));
}
