// Model pages in client-side interleaved vertex arrays (texture coordinates,
// normal, position: eight floats a vertex) drawn with indexed triangles. Many
// pages share one array; the GL pointers are set again only when a draw uses
// another array than the one before.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/VertexBuffer.h"
#include "render/VertexManager.h"

struct GLVertex {
    float s, t;
    float nx, ny, nz;
    float x, y, z;
};
static_assert(sizeof(GLVertex) == 32);

// The GL vertex of a model vertex: z and v change sign, as the z mirror of
// the GL matrices asks.
GLVertex ToGLVertex(const CModelVertex& vertex);

class CGLVertexArray : public CVertexBuffer {
public:
    CGLVertexArray();

    // Points every texture unit's arrays at this storage when changed, and
    // enables the normal and vertex arrays.
    void Bind(bool changed);
    void Draw(int32_t firstVertex, int32_t vertexCount, int32_t firstTriangle, int32_t indexCount,
              const CIndexList& indices) override;
    const GLVertex* GetStorage() const { return m_Storage.data(); }

protected:
    void AllocateStorage(int32_t capacity) override;
    void StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices) override;

private:
    std::vector<GLVertex> m_Storage;
    int32_t m_MaxTextureUnits = 0;
};

class CGLVertexManager : public CVertexManager {
public:
    void Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount) override;
    void ReleaseAll() override;
    int32_t GetCurrentBuffer() const { return m_CurrentBuffer; }

protected:
    std::unique_ptr<CVertexBuffer> NewVertexBuffer() override { return std::make_unique<CGLVertexArray>(); }
    bool RebasesIndices() const override { return true; }

private:
    int32_t m_CurrentBuffer = -1;
};
