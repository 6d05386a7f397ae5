/*
 * Converts model vertices to GL's layout in client memory and draws triangle ranges from there. A
 * manager draw finds the page's record, binds the record's array, then draws. GL keeps a raw
 * pointer into the storage, so the manager's note of the last bound buffer must match what GL was
 * last given.
 */
#include "render/gl/GLVertexArray.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "render/IndexList.h"
#include "render/gl/GLExtensions.h"

GLVertex ToGLVertex(const CModelVertex& vertex)
{
    const CVector3& p = vertex.Position;
    const CVector3& n = vertex.Normal;
    return {vertex.TexCoord.x, -vertex.TexCoord.y, n.x, n.y, -n.z, p.x, p.y, -p.z};
}

CGLVertexArray::CGLVertexArray()
{
    // A failed query leaves 0, and the floor of 1 keeps Bind's loop running for at least one unit.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    m_MaxTextureUnits = std::max<GLint>(units, 1);
}

void CGLVertexArray::AllocateStorage(int32_t capacity)
{
    m_Storage.assign(static_cast<size_t>(capacity), GLVertex{});
}

void CGLVertexArray::StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices)
{
    std::transform(vertices, vertices + count, m_Storage.begin() + first, ToGLVertex);
}

void CGLVertexArray::Bind(bool changed)
{
    // glInterleavedArrays sets the texture coordinate pointer of the active client unit only, so
    // each unit needs its own pass.
    for (int32_t unit = 0; unit < m_MaxTextureUnits; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        if (changed)
            glInterleavedArrays(GL_T2F_N3F_V3F, 0, m_Storage.data());
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
    }
}

void CGLVertexArray::Draw(int32_t firstVertex, int32_t vertexCount, int32_t firstTriangle, int32_t indexCount,
                          const CIndexList& indices)
{
    if (indexCount <= 0 || vertexCount <= 0)
        return;
    // Pages whose rebased indices do not fit 16 bits keep them 32 bits wide.
    const GLenum type = indices.IsWide() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // Three indices a triangle: firstTriangle 10 starts at index 30.
    const void* data = indices.IsWide() ? static_cast<const void*>(indices.GetWideData() + 3 * firstTriangle)
                                        : static_cast<const void*>(indices.GetData() + 3 * firstTriangle);
    // The range's end is inclusive: firstVertex 100 with 50 vertices gives 100 to 149.
    if (GetGLExtensionState().drawRangeElements.load() != nullptr)
        glDrawRangeElements(GL_TRIANGLES, firstVertex, firstVertex + vertexCount - 1, indexCount, type, data);
    else
        glDrawElements(GL_TRIANGLES, indexCount, type, data);
}

void CGLVertexManager::Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount)
{
    const VertexRecord& record = GetRecordForDraw(pageId, firstTriangle, indexCount);
    auto* array = static_cast<CGLVertexArray*>(GetVertexBuffer(record.vertexBuffer));
    const CIndexList* indices = GetIndexList(record.indexList);
    array->Bind(record.vertexBuffer != m_CurrentBuffer);
    m_CurrentBuffer = record.vertexBuffer;
    array->Draw(record.firstVertex, record.vertexCount, firstTriangle, indexCount, *indices);
}

void CGLVertexManager::ReleaseAll()
{
    CVertexManager::ReleaseAll();
    // Without this, a new buffer given the old index would be drawn through pointers to the old
    // storage.
    m_CurrentBuffer = -1;
}
