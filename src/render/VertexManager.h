// The vertex and index data of every model page a render context draws, kept
// by page id: made by Prepare before a model is drawn, reloaded when the
// model buffer says it changed, all dropped when a model buffer dies (at the
// next frame). Control thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "components/model/ModelVertex.h"
#include "render/IndexList.h"
#include "render/VertexBuffer.h"

class CPagedVertexArray;
class CVertexPage;

// One model page known to the manager.
struct VertexRecord {
    // The page list the page came from, and the page. Only read while the
    // model buffer that holds them is drawn or changes.
    const CPagedVertexArray* source = nullptr;
    const CVertexPage* page = nullptr;
    // The page's data changed since it was uploaded.
    bool changed = false;
    // Position in the manager's index lists, -1 when none.
    int32_t indexList = -1;
    int32_t indexCount = 0;
    // Position in the manager's vertex buffers, -1 when none.
    int32_t vertexBuffer = -1;
    // Where the page's vertices start inside that buffer.
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
};

class CVertexManager {
public:
    // What every vertex manager reports for its buffer count and bytes.
    static constexpr int32_t kStatisticPlaceholder = 123456789;

    CVertexManager() = default;
    CVertexManager(const CVertexManager&) = delete;
    CVertexManager& operator=(const CVertexManager&) = delete;

    // Draws indexCount indices from triangle firstTriangle of a prepared page.
    virtual void Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount) = 0;
    virtual ~CVertexManager();
    // Drops every vertex buffer, index list and record.
    virtual void ReleaseAll();
    // Makes records for the list's new pages and reloads changed ones; true
    // when a record was made.
    virtual bool Prepare(const CPagedVertexArray& pages);
    // Marks the list's known pages changed, for the next Prepare.
    virtual void MarkDirty(const CPagedVertexArray& pages);
    virtual bool Contains(int32_t pageId) const;
    virtual void CreateIndexList(VertexRecord& record, int32_t baseVertex);
    virtual void ReloadIndices(VertexRecord& record, int32_t baseVertex);
    virtual void ReloadVertices(VertexRecord& record);
    // Places count vertices in a vertex buffer: behind the last buffer's while
    // it has room, else in a new one. Reports the buffer's position and where
    // the vertices start.
    virtual void CreateVertexBuffer(int32_t count, const CModelVertex* vertices, int32_t& bufferIndex,
                                    int32_t& firstVertex);

    VertexRecord* GetRecord(int32_t pageId);
    int32_t GetBufferCountStatistic() const { return kStatisticPlaceholder; }
    int32_t GetBufferBytesStatistic() const { return kStatisticPlaceholder; }

    int32_t GetVertexBufferCount() const { return static_cast<int32_t>(m_VertexBuffers.size()); }
    CVertexBuffer* GetVertexBuffer(int32_t index) const;
    int32_t GetIndexListCount() const { return static_cast<int32_t>(m_IndexLists.size()); }
    CIndexList* GetIndexList(int32_t index) const;

protected:
    // A new, unallocated vertex buffer of the back end.
    virtual std::unique_ptr<CVertexBuffer> NewVertexBuffer() = 0;
    // Whether index lists point into the shared buffer (moved by the page's
    // first vertex); a back end that draws with a base vertex keeps them as
    // the page has them.
    virtual bool RebasesIndices() const { return false; }
    // The record of a page about to be drawn, with the span checked against
    // its index list; a missing record or a span outside it raises 0x80043A98.
    const VertexRecord& GetRecordForDraw(int32_t pageId, int32_t firstTriangle, int32_t indexCount) const;

    std::vector<std::unique_ptr<CIndexList>> m_IndexLists;
    std::vector<std::unique_ptr<CVertexBuffer>> m_VertexBuffers;
    std::map<int32_t, VertexRecord> m_Records;
};
