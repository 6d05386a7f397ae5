// The software back end's vertex buffers: one per model page, sized to it,
// in the software vertex form (SoftRasterizer.h), transformed by the
// rasteriser into a cache of its own at every draw.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/VertexBuffer.h"
#include "render/VertexManager.h"

class CRasterizerBinding;

class CSWVertexBuffer final : public CVertexBuffer {
public:
    static constexpr int32_t kVertexWords = 9;
    static constexpr int32_t kCacheBytes = 32;

    // Compiles the vertex form with the rasteriser; takes the rasteriser lock.
    explicit CSWVertexBuffer(const CRasterizerBinding& binding);
    ~CSWVertexBuffer() override;

    // Transforms every vertex the buffer holds, then draws indexCount / 3
    // triangles from triangle firstTriangle of the list.
    void Draw(int32_t firstVertex, int32_t vertexCount, int32_t firstTriangle, int32_t indexCount,
              const CIndexList& indices) override;

    // The nine words of a vertex, for tests.
    const uint32_t* GetVertexWords(int32_t vertex) const;

protected:
    void AllocateStorage(int32_t capacity) override;
    void StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices) override;

private:
    const CRasterizerBinding& m_Binding;
    std::vector<uint32_t> m_Vertices;
    std::vector<uint8_t> m_Cache;
    void* m_Code = nullptr;
};

class CSWVertexManager final : public CVertexManager {
public:
    explicit CSWVertexManager(const CRasterizerBinding& binding) : m_Binding(binding) {}

    // A page without a record draws nothing.
    void Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount) override;
    bool Prepare(const CPagedVertexArray& pages) override { return CVertexManager::Prepare(pages); }
    // Appends to the last buffer while it takes the page, else a buffer of
    // the page's own size.
    void CreateVertexBuffer(int32_t count, const CModelVertex* vertices, int32_t& bufferIndex,
                            int32_t& firstVertex) override;

protected:
    std::unique_ptr<CVertexBuffer> NewVertexBuffer() override { return std::make_unique<CSWVertexBuffer>(m_Binding); }

private:
    const CRasterizerBinding& m_Binding;
};
