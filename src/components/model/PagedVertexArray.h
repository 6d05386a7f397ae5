// A model's vertices in pages of at most 65535, so that renderers can keep one
// vertex buffer per page and draw most pages with 16-bit indices. A page
// holding more vertices than that (a large mesh whose index list is not the
// plain sequence 0, 1, 2, ...) keeps its indices 32 bits wide instead.
//
// Global vertex and index numbers run over the pages in order; morphing keeps
// a base copy of every vertex in global order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "components/model/ModelVertex.h"

class CVertexPage {
public:
    static constexpr int32_t kMaxNarrowVertices = 65535;

    // A page with the next id of the process-wide page counter.
    CVertexPage();
    CVertexPage(const CVertexPage&) = delete;
    CVertexPage& operator=(const CVertexPage&) = delete;

    // Renderers key their vertex buffers by it.
    int32_t GetId() const { return m_Id; }
    int32_t GetVertexCount() const { return static_cast<int32_t>(m_Vertices.size()); }
    int32_t GetIndexCount() const { return m_IndexCount; }
    const CModelVertex* GetVertices() const { return m_Vertices.data(); }
    CModelVertex* GetVertices() { return m_Vertices.data(); }
    // True for a page whose indices are 32 bits wide (GetWideIndices), else
    // they are 16 bits (GetNarrowIndices).
    bool HasWideIndices() const { return m_Wide; }
    const uint16_t* GetNarrowIndices() const { return m_NarrowIndices.data(); }
    const uint32_t* GetWideIndices() const { return m_WideIndices.data(); }
    // Entry k of the page's index list, whatever its width.
    int32_t GetIndex(int32_t k) const
    {
        return m_Wide ? static_cast<int32_t>(m_WideIndices[k]) : static_cast<int32_t>(m_NarrowIndices[k]);
    }

private:
    friend class CPagedVertexArray;

    int32_t m_Id;
    std::vector<CModelVertex> m_Vertices;
    bool m_Wide = false;
    std::vector<uint16_t> m_NarrowIndices;
    std::vector<uint32_t> m_WideIndices;
    int32_t m_IndexCount = 0;
};

class CPagedVertexArray {
public:
    // (page id, first index within the page, index count).
    using SpanCallback = std::function<void(int32_t pageId, int32_t first, int32_t count)>;

    CPagedVertexArray() = default;
    CPagedVertexArray(const CPagedVertexArray&) = delete;
    CPagedVertexArray& operator=(const CPagedVertexArray&) = delete;

    // Global vertex index; unchecked (callers check against GetCount).
    CModelVertex& GetAt(int32_t index);
    const CModelVertex& GetAt(int32_t index) const;
    // The global vertex index at global index-list position k; unchecked.
    int32_t GetIndex(int32_t k) const;
    int32_t GetCount() const;
    int32_t GetIndexCount() const;
    int32_t GetPageCount() const { return static_cast<int32_t>(m_Pages.size()); }
    const CVertexPage& GetPage(int32_t i) const { return *m_Pages[i]; }
    // Whether any page keeps 32-bit indices.
    bool HasWideIndices() const;

    // The pages touched by the index range [start, start + count), in order:
    // the callback gets each page's part of it. A page that only touches the
    // end of the range is reported with a count of 0. Returns the total index
    // count of all pages.
    int32_t ForEachSpan(int32_t start, int32_t count, const SpanCallback& callback) const;

    // Appends pages for the given geometry (copied): up to 65535 vertices one
    // page with 16-bit indices; more, with the index list the plain sequence
    // 0, 1, 2, ..., pages of 65535 vertices numbering their own; else one page
    // with every vertex and every index kept 32 bits wide.
    // Negative counts, missing arrays and indices outside 0..vertexCount-1
    // raise 0x80004005 and change nothing.
    void BuildPages(int32_t indexCount, const int32_t* indices, int32_t vertexCount, const CModelVertex* vertices);

    // Copies every vertex, in global order, into the base copy (made on the
    // first call, resized when the vertex count changed).
    void TakeBaseCopy();
    bool HasBaseCopy() const { return m_HasBase; }
    const CModelVertex& GetBaseAt(int32_t index) const { return m_Base[index]; }
    // Vertex records (twice over with the base copy) and index entries, in bytes.
    int32_t GetByteSize() const;

private:
    // The page holding global position `position` of a run whose page starts
    // are `starts` (ascending, the first 0).
    static int32_t FindPage(const std::vector<int32_t>& starts, int32_t position);

    std::vector<std::unique_ptr<CVertexPage>> m_Pages;
    // Global number of each page's first vertex and first index entry; pages
    // built at different times need not be full, so these locate them.
    std::vector<int32_t> m_VertexStarts;
    std::vector<int32_t> m_IndexStarts;
    int32_t m_VertexCount = 0;
    int32_t m_IndexCount = 0;
    std::vector<CModelVertex> m_Base;
    bool m_HasBase = false;
};
