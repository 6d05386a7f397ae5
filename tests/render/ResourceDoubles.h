// Texture and vertex-buffer managers that keep their resources in memory and
// log what the bases ask of them, for the render tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "media/buffers/ImageBuffer.h"
#include "render/IndexList.h"
#include "render/TextureManager.h"
#include "render/VertexManager.h"

using CallLog = std::vector<std::string>;

// A texture that uploads nothing and writes each call to the shared log. The log is held by
// reference and must outlive the texture, because a manager that is deleted still releases its
// textures and so writes to it.
class CLoggingTexture : public CTexture {
public:
    CLoggingTexture(CallLog& log, int32_t byteSize, bool failCreate)
        : m_Log(log), m_Bytes(byteSize), m_FailCreate(failCreate)
    {
    }

    void Create(CImageBuffer&, int32_t kind) override
    {
        // Logged before the throw, so a failed Create leaves its entry too.
        m_Log.push_back("Create " + std::to_string(kind));
        if (m_FailCreate)
            ZV_THROW(0x80004005u, "a texture that cannot be made");
        // Set only on success; a manager's memory usage is the sum of these recorded sizes.
        m_ByteSize = m_Bytes;
        m_LevelCount = 1;
    }
    void Release() override
    {
        // Logs on each call, even when nothing was created, which is why Recreate on a fresh
        // texture shows a Release first.
        m_Log.push_back("Release");
        m_ByteSize = 0;
        m_LevelCount = 0;
    }
    void Apply(int32_t stage) override { m_Log.push_back("Apply " + std::to_string(stage)); }
    void Disable(int32_t stage) override { m_Log.push_back("Disable " + std::to_string(stage)); }
    int32_t GetMinWidth() const override { return 2; }
    int32_t GetMaxWidth() const override { return 2048; }
    int32_t GetMinHeight() const override { return 2; }
    int32_t GetMaxHeight() const override { return 2048; }

private:
    CallLog& m_Log;
    int32_t m_Bytes;
    bool m_FailCreate;
};

class CLoggingTextureManager : public CTextureManager {
public:
    explicit CLoggingTextureManager(CallLog& log) : m_Log(log) {}

    // What the textures made from now on record as their device bytes.
    int32_t textureBytes = 0;
    // Read when a texture is made, like textureBytes; changing either later leaves existing
    // textures as they are.
    bool failCreate = false;

protected:
    std::unique_ptr<CTexture> NewTexture() override
    {
        return std::make_unique<CLoggingTexture>(m_Log, textureBytes, failCreate);
    }

private:
    CallLog& m_Log;
};

// Keeps its vertices as they come.
class CMemoryVertexBuffer : public CVertexBuffer {
public:
    // The buffer keeps a reference to the log, which therefore has to outlive it.
    explicit CMemoryVertexBuffer(CallLog& log) : m_Log(log) {}

    void Draw(int32_t firstVertex, int32_t vertexCount, int32_t firstTriangle, int32_t indexCount,
              const CIndexList&) override
    {
        m_Log.push_back("Draw " + std::to_string(firstVertex) + " " + std::to_string(vertexCount) + " " +
                        std::to_string(firstTriangle) + " " + std::to_string(indexCount));
    }
    const std::vector<CModelVertex>& GetStorage() const { return m_Storage; }

protected:
    // Fills the whole capacity with default vertices, so that StoreVertices can write at any index
    // below it without growing the vector. Earlier contents are dropped.
    void AllocateStorage(int32_t capacity) override { m_Storage.assign(static_cast<size_t>(capacity), {}); }
    void StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices) override
    {
        // One entry for each stored run, such as "Store 5 3" for three vertices from slot 5 on.
        m_Log.push_back("Store " + std::to_string(first) + " " + std::to_string(count));
        // No range check here: first + count must lie within the allocated capacity, which the
        // base's Append and Write see to by refusing what does not fit.
        for (int32_t i = 0; i < count; ++i)
            m_Storage[static_cast<size_t>(first + i)] = vertices[i];
    }

private:
    CallLog& m_Log;
    std::vector<CModelVertex> m_Storage;
};

// Places pages with the base's logic and keeps them in memory buffers. The rebase flag stands for
// a back end that wants indices counted from the start of the shared buffer instead of from the
// page's first vertex.
class CMemoryVertexManager : public CVertexManager {
public:
    explicit CMemoryVertexManager(CallLog& log, bool rebase = false) : m_Log(log), m_Rebase(rebase) {}

    void Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount) override
    {
        // Throws for an unknown page or a span outside it, so a refused draw never reaches the
        // buffer or the log.
        const VertexRecord& record = GetRecordForDraw(pageId, firstTriangle, indexCount);
        GetVertexBuffer(record.vertexBuffer)
            ->Draw(record.firstVertex, record.vertexCount, firstTriangle, indexCount, *GetIndexList(record.indexList));
    }
    void ReleaseAll() override
    {
        // The entry comes first, ahead of anything the base does while it lets go of the buffers.
        m_Log.push_back("ReleaseAll");
        CVertexManager::ReleaseAll();
    }

protected:
    std::unique_ptr<CVertexBuffer> NewVertexBuffer() override { return std::make_unique<CMemoryVertexBuffer>(m_Log); }
    bool RebasesIndices() const override { return m_Rebase; }

private:
    CallLog& m_Log;
    bool m_Rebase;
};
