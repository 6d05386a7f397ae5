/*
 * Turns model pages into records that tie a page id to a span of a shared vertex buffer and to an
 * index list of its own. Prepare makes or refreshes records, MarkDirty flags them for the next
 * Prepare, and GetRecordForDraw checks a record before a back end draws from it. Records refer to
 * buffers and lists by position, so the code here only appends to those vectors until ReleaseAll
 * empties them together with the records.
 */
#include "render/VertexManager.h"

#include "components/model/PagedVertexArray.h"
#include "foundation/errors/ZVException.h"
#include "render/RenderErrors.h"

CVertexManager::~CVertexManager()
{
    // Named with its class because a virtual call in a destructor cannot reach a derived override;
    // the derived part is already gone.
    CVertexManager::ReleaseAll();
}

void CVertexManager::ReleaseAll()
{
    m_VertexBuffers.clear();
    m_IndexLists.clear();
    m_Records.clear();
}

bool CVertexManager::Prepare(const CPagedVertexArray& pages)
{
    bool made = false;
    for (int32_t i = 0; i < pages.GetPageCount(); ++i) {
        const CVertexPage& page = pages.GetPage(i);
        auto found = m_Records.find(page.GetId());
        if (found != m_Records.end()) {
            VertexRecord& record = found->second;
            if (record.changed) {
                // The page keeps its place in the shared buffer, so its indices are refilled with
                // the same base vertex.
                ReloadVertices(record);
                ReloadIndices(record, record.firstVertex);
                record.changed = false;
            }
            continue;
        }
        VertexRecord record;
        record.source = &pages;
        record.page = &page;
        record.indexCount = page.GetIndexCount();
        record.vertexCount = page.GetVertexCount();
        record.indexList = 0;
        record.vertexBuffer = 0;
        // Vertices go first: the index list may be rebased on the firstVertex reported here.
        CreateVertexBuffer(page.GetVertexCount(), page.GetVertices(), record.vertexBuffer, record.firstVertex);
        CreateIndexList(record, record.firstVertex);
        m_Records.emplace(page.GetId(), record);
        made = true;
    }
    return made;
}

void CVertexManager::MarkDirty(const CPagedVertexArray& pages)
{
    for (int32_t i = 0; i < pages.GetPageCount(); ++i) {
        auto found = m_Records.find(pages.GetPage(i).GetId());
        if (found != m_Records.end())
            found->second.changed = true;
    }
}

bool CVertexManager::Contains(int32_t pageId) const
{
    return m_Records.count(pageId) != 0;
}

void CVertexManager::CreateIndexList(VertexRecord& record, int32_t baseVertex)
{
    auto list = std::make_unique<CIndexList>();
    // With rebasing, index 3 of a page placed at vertex 500 becomes 503; without it the base is 0
    // and 3 stays 3.
    list->Fill(record.indexCount, *record.page, RebasesIndices() ? baseVertex : 0);
    m_IndexLists.push_back(std::move(list));
    record.indexList = static_cast<int32_t>(m_IndexLists.size()) - 1;
}

void CVertexManager::ReloadIndices(VertexRecord& record, int32_t baseVertex)
{
    if (CIndexList* list = GetIndexList(record.indexList))
        list->Fill(record.indexCount, *record.page, RebasesIndices() ? baseVertex : 0);
}

void CVertexManager::ReloadVertices(VertexRecord& record)
{
    if (CVertexBuffer* buffer = GetVertexBuffer(record.vertexBuffer))
        buffer->Write(record.page->GetVertexCount(), record.page->GetVertices(), record.firstVertex);
}

void CVertexManager::CreateVertexBuffer(int32_t count, const CModelVertex* vertices, int32_t& bufferIndex,
                                        int32_t& firstVertex)
{
    // Pages share the last buffer while it has room; one that does not fit
    // marks it full and starts a new buffer.
    if (!m_VertexBuffers.empty() && !m_VertexBuffers.back()->IsFull() &&
        m_VertexBuffers.back()->Append(count, vertices, firstVertex)) {
        bufferIndex = static_cast<int32_t>(m_VertexBuffers.size()) - 1;
        return;
    }
    std::unique_ptr<CVertexBuffer> buffer = NewVertexBuffer();
    // With a default capacity of 10000, a page of 12000 vertices gets a buffer of exactly 12000,
    // while one of 300 leaves 9700 for later pages.
    buffer->Allocate(count);
    // Allocate has just made room for count, so the base Append fails here only for a negative
    // count. The new buffer is then dropped and the position -1 makes GetRecordForDraw raise its
    // error.
    if (!buffer->Append(count, vertices, firstVertex)) {
        bufferIndex = -1;
        return;
    }
    m_VertexBuffers.push_back(std::move(buffer));
    bufferIndex = static_cast<int32_t>(m_VertexBuffers.size()) - 1;
}

VertexRecord* CVertexManager::GetRecord(int32_t pageId)
{
    auto found = m_Records.find(pageId);
    return found == m_Records.end() ? nullptr : &found->second;
}

CVertexBuffer* CVertexManager::GetVertexBuffer(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_VertexBuffers.size()))
        return nullptr;
    return m_VertexBuffers[static_cast<size_t>(index)].get();
}

CIndexList* CVertexManager::GetIndexList(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_IndexLists.size()))
        return nullptr;
    return m_IndexLists[static_cast<size_t>(index)].get();
}

const VertexRecord& CVertexManager::GetRecordForDraw(int32_t pageId, int32_t firstTriangle, int32_t indexCount) const
{
    auto found = m_Records.find(pageId);
    ZV_CHECK(found != m_Records.end(), kErrorNoVertexRecord, "a page drawn before it was prepared");
    const VertexRecord& record = found->second;
    const CIndexList* list = GetIndexList(record.indexList);
    // A triangle takes three indices: firstTriangle 10 with indexCount 6 ends at 36, so the list
    // must hold at least 36. The 64-bit product cannot overflow for a large firstTriangle.
    const int64_t end = 3 * static_cast<int64_t>(firstTriangle) + indexCount;
    ZV_CHECK(list && firstTriangle >= 0 && indexCount >= 0 && end <= list->GetCount(), kErrorNoVertexRecord,
             "a span outside the page's triangles");
    ZV_CHECK(GetVertexBuffer(record.vertexBuffer) != nullptr, kErrorNoVertexRecord, "a page without vertices");
    return record;
}
