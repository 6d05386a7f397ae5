/*
 * Converts model vertices to the nine-word software form and draws them through the rasteriser. A
 * buffer compiles its layout when constructed, has its storage sized, takes vertices and then
 * transforms them anew at each draw; the manager picks the buffer for a page and checks the span
 * before drawing. The constructor and destructor take the rasteriser lock themselves, while the
 * Draw methods take none, so the caller has to hold it around them.
 */
#include "render/soft/SWVertexBuffer.h"

#include <bit>
#include <cstring>

#include "foundation/errors/ZVException.h"
#include "render/IndexList.h"
#include "render/soft/RasterizerBinding.h"

CSWVertexBuffer::CSWVertexBuffer(const CRasterizerBinding& binding) : m_Binding(binding)
{
    // Sized exactly to the first page it gets.
    m_DefaultCapacity = 0;
    CRasterizerLock lock;
    ISoftRasterizer& rasterizer = m_Binding.Rasterizer();
    void* buffer = rasterizer.AllocCodeBuffer(rasterizer.GetMaximumStreamDefCodeBufferSize());
    ZV_CHECK(buffer != nullptr, kErrorGeneric, "no room for the vertex form");
    m_Code = rasterizer.BuildStreamDefCodeBuffer(buffer, RasterStreamWords::kSoftwareVertex, 0);
    if (m_Code == nullptr) {
        // The throw below leaves the constructor, so the destructor will not run and the buffer
        // has to be freed here.
        rasterizer.FreeCodeBuffer(buffer);
        ZV_THROW(kErrorGeneric, "the rasteriser does not read the vertex form");
    }
}

CSWVertexBuffer::~CSWVertexBuffer()
{
    CRasterizerLock lock;
    m_Binding.Rasterizer().FreeCodeBuffer(m_Code);
}

void CSWVertexBuffer::AllocateStorage(int32_t capacity)
{
    // Replaces whatever was stored before. A capacity of 10 gives 90 vertex words and 320 cache
    // bytes.
    m_Vertices.assign(static_cast<size_t>(capacity) * kVertexWords, 0u);
    m_Cache.assign(static_cast<size_t>(capacity) * kCacheBytes, 0u);
}

void CSWVertexBuffer::StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices)
{
    for (int32_t i = 0; i < count; ++i) {
        const CModelVertex& in = vertices[i];
        // Vertex 10 starts at word 90. Nothing is checked here: first + count must stay within the
        // allocated capacity.
        uint32_t* out = m_Vertices.data() + static_cast<size_t>(first + i) * kVertexWords;
        // The order has to match RasterStreamWords::kSoftwareVertex: u, v, normal, colour,
        // position. v changes sign on the way in.
        const float words[kVertexWords] = {in.TexCoord.x, -in.TexCoord.y, in.Normal.x,   in.Normal.y,  in.Normal.z,
                                           0.0f,          in.Position.x,  in.Position.y, in.Position.z};
        // Keeps the bits of each float; a plain conversion would turn 0.5 into the integer 0.
        for (int32_t w = 0; w < kVertexWords; ++w)
            out[w] = std::bit_cast<uint32_t>(words[w]);
        out[5] = 0xFFFFFFFFu;  // opaque white: the callback gives the colour
    }
}

const uint32_t* CSWVertexBuffer::GetVertexWords(int32_t vertex) const
{
    // Bounded by the vertices in use, not by the capacity, so allocated but unfilled places give
    // null.
    if (vertex < 0 || vertex >= m_Used)
        return nullptr;
    return m_Vertices.data() + static_cast<size_t>(vertex) * kVertexWords;
}

void CSWVertexBuffer::Draw(int32_t /*firstVertex*/, int32_t /*vertexCount*/, int32_t firstTriangle, int32_t indexCount,
                           const CIndexList& indices)
{
    // One buffer holds one page, whose indices are 16 bits wide.
    if (indices.IsWide() || m_Used <= 0 || indexCount <= 0)
        return;
    // The order matters: cache, layout and stream must be set before TransformVertices reads them,
    // and the indexed draw uses the vertices it leaves behind. The transform also runs the vertex
    // callback, so the state the callback reads must be ready by now.
    ISoftRasterizer& rasterizer = m_Binding.Rasterizer();
    rasterizer.SetVertexCache(m_Cache.data(), m_Used);
    rasterizer.SetStreamDefCodeBuffer(m_Code);
    rasterizer.SetStream(0, m_Vertices.data());
    rasterizer.TransformVertices(m_Cache.data(), 0, m_Used);
    // A firstTriangle of 4 starts at index 12; an indexCount of 10 draws 3 triangles and ignores
    // the odd index.
    rasterizer.IndexedDrawPrimitiveStream(RasterCode::kPrimitiveTriangleList, indices.GetData() + 3 * firstTriangle,
                                          indexCount / 3);
}

void CSWVertexManager::CreateVertexBuffer(int32_t count, const CModelVertex* vertices, int32_t& bufferIndex,
                                          int32_t& firstVertex)
{
    bool placed = false;
    // Only the last buffer is tried; room in earlier ones is not looked for.
    if (!m_VertexBuffers.empty() && !m_VertexBuffers.back()->IsFull())
        placed = m_VertexBuffers.back()->Append(count, vertices, firstVertex);
    if (!placed) {
        std::unique_ptr<CVertexBuffer> buffer = NewVertexBuffer();
        buffer->Allocate(count);
        if (buffer->Append(count, vertices, firstVertex))
            m_VertexBuffers.push_back(std::move(buffer));
    }
    bufferIndex = static_cast<int32_t>(m_VertexBuffers.size()) - 1;
}

void CSWVertexManager::Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount)
{
    VertexRecord* record = GetRecord(pageId);
    // A negative buffer or list number means the page has nothing to draw, which is no error.
    if (record == nullptr || record->vertexBuffer < 0 || record->indexList < 0)
        return;
    CVertexBuffer* buffer = GetVertexBuffer(record->vertexBuffer);
    CIndexList* indices = GetIndexList(record->indexList);
    if (buffer == nullptr || indices == nullptr)
        return;
    // The span is checked against the page's list before it is drawn.
    const VertexRecord& checked = GetRecordForDraw(pageId, firstTriangle, indexCount);
    buffer->Draw(checked.firstVertex, checked.vertexCount, firstTriangle, indexCount, *indices);
}
