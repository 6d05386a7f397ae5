// The textures of one render context, cached by the unique id of the image
// buffer they were made from: made on first use while drawing, uploaded again
// when the image changed, released when the image buffer dies (through the
// render context's pending list, at the next frame). Control thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "foundation/errors/ClassInfo.h"
#include "foundation/values/GUID.h"
#include "render/Texture.h"

class CImageBuffer;

class CTextureManager {
public:
    CTextureManager() = default;
    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;
    // Releases every texture.
    virtual ~CTextureManager();

    int32_t GetCount() const { return static_cast<int32_t>(m_Textures.size()); }
    // The textures' recorded device bytes (capped at INT32_MAX).
    int32_t GetMemoryUsage() const;
    // Releases and drops the texture made from the image buffer with that id;
    // nothing when there is none.
    virtual void Release(const CGUID& id);
    void ReleaseImage(CImageBuffer& image);
    // Binds the image's texture (nothing when it has none), re-reading the
    // image's filtering settings first when they changed.
    virtual void Apply(CImageBuffer& image, int32_t stage);
    virtual void Disable(CImageBuffer& image, int32_t stage);
    // Makes the image's texture when it has none (true), else uploads it again
    // when reload is set (false); either way clears the image's changed flag.
    virtual bool GetTexture(CImageBuffer& image, bool reload, int32_t kind);
    virtual void Recreate(CImageBuffer& image, int32_t kind);

    void ReleaseAllTextures();
    CTexture* FindTexture(const CGUID& id) const;

    // Texture managers alive in the process (the memory report's count).
    static int32_t GetLiveCount() { return static_cast<int32_t>(g_ClassInfo_CTextureManager.GetLiveCount()); }

protected:
    // A new, empty texture of the back end.
    virtual std::unique_ptr<CTexture> NewTexture() = 0;

private:
    std::map<CGUID, std::unique_ptr<CTexture>> m_Textures;
    CInstanceCounter<g_ClassInfo_CTextureManager, CTextureManager> m_Instance;
};
