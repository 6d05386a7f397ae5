/*
 * Cuts geometry into vertex pages and maps global vertex and index numbers back to a page and a
 * place in it. BuildPages checks its input, builds the pages aside and then appends them,
 * recording the global number of each page's first vertex and first index. Lookups search those
 * starts, while ForEachSpan walks the pages and cuts an index range into a piece per page. Entries
 * in a page's index list are local to that page, so its vertex start must be added to get a global
 * number.
 */
#include "components/model/PagedVertexArray.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "foundation/errors/ZVException.h"

namespace {

// Relaxed order is enough: ids only have to differ between pages, and no other data is published
// through the counter.
std::atomic<int32_t> g_NextPageId{0};

// The plain sequence 0, 1, 2, ... of one index per vertex. Pages drop the
// list and number their own vertices, so every entry must match: a list that
// only looks like the sequence keeps its entries (in one wide page).
bool IsIdentityList(int32_t indexCount, const int32_t* indices, int32_t vertexCount)
{
    if (indexCount != vertexCount)
        return false;
    for (int32_t k = 0; k < indexCount; ++k)
        if (indices[k] != k)
            return false;
    return true;
}

}  // namespace

CVertexPage::CVertexPage() : m_Id(g_NextPageId.fetch_add(1, std::memory_order_relaxed)) {}

// upper_bound finds the first start beyond the position; the page before it holds the position.
// With starts {0, 65535, 131070}, position 65535 gives 2 - 1 = page 1. An empty page shares its
// start with the next one, and the last of equal starts wins, so the empty page is passed over.
int32_t CPagedVertexArray::FindPage(const std::vector<int32_t>& starts, int32_t position)
{
    return static_cast<int32_t>(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
}

CModelVertex& CPagedVertexArray::GetAt(int32_t index)
{
    if (m_Pages.size() == 1)
        return m_Pages[0]->m_Vertices[index];
    const int32_t page = FindPage(m_VertexStarts, index);
    return m_Pages[page]->m_Vertices[index - m_VertexStarts[page]];
}

const CModelVertex& CPagedVertexArray::GetAt(int32_t index) const
{
    return const_cast<CPagedVertexArray*>(this)->GetAt(index);
}

int32_t CPagedVertexArray::GetIndex(int32_t k) const
{
    if (m_Pages.size() == 1)
        return m_Pages[0]->GetIndex(k);
    const int32_t page = FindPage(m_IndexStarts, k);
    // The stored entry counts from the page's first vertex. A lone page starts at 0, which is why
    // the shortcut above adds nothing.
    return m_Pages[page]->GetIndex(k - m_IndexStarts[page]) + m_VertexStarts[page];
}

int32_t CPagedVertexArray::GetCount() const
{
    return m_VertexCount;
}

int32_t CPagedVertexArray::GetIndexCount() const
{
    return m_IndexCount;
}

bool CPagedVertexArray::HasWideIndices() const
{
    return std::any_of(m_Pages.begin(), m_Pages.end(), [](const auto& page) { return page->m_Wide; });
}

int32_t CPagedVertexArray::ForEachSpan(int32_t start, int32_t count, const SpanCallback& callback) const
{
    // 64-bit sums: start and count may come from a file.
    const int64_t end = static_cast<int64_t>(start) + count;
    int64_t total = 0;
    for (const auto& page : m_Pages) {
        const int64_t n = page->m_IndexCount;
        // Both comparisons are inclusive, so a page that meets the range only at a border still
        // gets a callback. For pages of 10 and 20 indices, start 5 with count 5 gives (5, 5) and
        // (0, 0); start 5 with count 20 gives (5, 5) and (0, 15).
        if (total <= end && start <= total + n) {
            const int64_t first = std::max<int64_t>(start - total, 0);
            int64_t spanCount = n - first;
            if (total + n > end)
                spanCount -= (total + n) - end;
            // A negative count can make the length negative; it is reported as 0.
            callback(page->m_Id, static_cast<int32_t>(first), static_cast<int32_t>(std::max<int64_t>(spanCount, 0)));
        }
        total += n;
    }
    return static_cast<int32_t>(total);
}

void CPagedVertexArray::BuildPages(int32_t indexCount, const int32_t* indices, int32_t vertexCount,
                                   const CModelVertex* vertices)
{
    ZV_CHECK(indexCount >= 0 && vertexCount >= 0, kErrorGeneric, "negative geometry count");
    ZV_CHECK(indexCount == 0 || indices, kErrorGeneric, "indices missing");
    ZV_CHECK(vertexCount == 0 || vertices, kErrorGeneric, "vertices missing");
    // Summed in 64 bits, so that the running totals and the page starts taken from them fit in
    // int32_t.
    ZV_CHECK(static_cast<int64_t>(m_VertexCount) + vertexCount <= INT32_MAX &&
                 static_cast<int64_t>(m_IndexCount) + indexCount <= INT32_MAX,
             kErrorGeneric, "geometry too large");
    // Must precede the narrowing below: with at most 65535 vertices a valid index is at most
    // 65534, which fits in uint16_t.
    for (int32_t k = 0; k < indexCount; ++k)
        ZV_CHECK(indices[k] >= 0 && indices[k] < vertexCount, kErrorGeneric, "vertex index outside the vertices");

    std::vector<std::unique_ptr<CVertexPage>> pages;
    if (vertexCount > CVertexPage::kMaxNarrowVertices && !IsIdentityList(indexCount, indices, vertexCount)) {
        // Too many vertices for 16-bit indices in one page: keep them whole.
        auto page = std::make_unique<CVertexPage>();
        page->m_Vertices.assign(vertices, vertices + vertexCount);
        page->m_Wide = true;
        page->m_WideIndices.assign(indices, indices + indexCount);
        page->m_IndexCount = indexCount;
        pages.push_back(std::move(page));
    } else if (vertexCount <= CVertexPage::kMaxNarrowVertices) {
        auto page = std::make_unique<CVertexPage>();
        page->m_Vertices.assign(vertices, vertices + vertexCount);
        page->m_NarrowIndices.resize(indexCount);
        for (int32_t k = 0; k < indexCount; ++k)
            page->m_NarrowIndices[k] = static_cast<uint16_t>(indices[k]);
        page->m_IndexCount = indexCount;
        pages.push_back(std::move(page));
    } else {
        // The plain sequence: each page draws its own vertices in order.
        for (int32_t first = 0; first < vertexCount; first += CVertexPage::kMaxNarrowVertices) {
            // 140000 vertices become pages of 65535, 65535 and 8930, each numbered from 0.
            const int32_t n = std::min(CVertexPage::kMaxNarrowVertices, vertexCount - first);
            auto page = std::make_unique<CVertexPage>();
            page->m_Vertices.assign(vertices + first, vertices + first + n);
            page->m_NarrowIndices.resize(n);
            for (int32_t k = 0; k < n; ++k)
                page->m_NarrowIndices[k] = static_cast<uint16_t>(k);
            page->m_IndexCount = n;
            pages.push_back(std::move(page));
        }
    }
    for (auto& page : pages) {
        // Starts are taken before the counts grow, so they equal the totals of all earlier pages,
        // those of previous calls included.
        m_VertexStarts.push_back(m_VertexCount);
        m_IndexStarts.push_back(m_IndexCount);
        m_VertexCount += page->GetVertexCount();
        m_IndexCount += page->m_IndexCount;
        m_Pages.push_back(std::move(page));
    }
}

void CPagedVertexArray::TakeBaseCopy()
{
    // Follows the global numbering, so m_Base[i] pairs with GetAt(i). Pages appended later are
    // missing from it until the next call.
    m_Base.resize(m_VertexCount);
    int32_t next = 0;
    for (const auto& page : m_Pages)
        for (const CModelVertex& vertex : page->m_Vertices)
            m_Base[next++] = vertex;
    m_HasBase = true;
}

int32_t CPagedVertexArray::GetByteSize() const
{
    int64_t size = static_cast<int64_t>(m_VertexCount) * static_cast<int64_t>(sizeof(CModelVertex));
    if (m_HasBase)
        size += static_cast<int64_t>(m_Base.size()) * static_cast<int64_t>(sizeof(CModelVertex));
    for (const auto& page : m_Pages)
        size += static_cast<int64_t>(page->m_IndexCount) * (page->m_Wide ? 4 : 2);
    // Summed in 64 bits and capped, so a huge model reports INT32_MAX instead of wrapping.
    return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}
