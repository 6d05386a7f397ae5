/*
 * Keeps one device texture per image key and passes drawing calls on to it. GetTexture fills the
 * map; Apply and Disable only look entries up and do nothing for an image without one, so
 * GetTexture has to run before the image can be bound. Two image flags are cleared here: the
 * params flag makes Apply re-read the filtering settings without an upload, while the dirty flag
 * is not consulted, since the caller's reload argument decides the upload.
 */
#include "render/TextureManager.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "media/buffers/ImageBuffer.h"

CTextureManager::~CTextureManager()
{
    ReleaseAllTextures();
}

int32_t CTextureManager::GetMemoryUsage() const
{
    // Summed in 64 bits, so the total cannot wrap before it is capped.
    int64_t bytes = 0;
    for (const auto& entry : m_Textures)
        bytes += entry.second->GetByteSize();
    return bytes > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(bytes);
}

void CTextureManager::Release(const CGUID& id)
{
    auto found = m_Textures.find(id);
    if (found == m_Textures.end())
        return;
    // Out of the map before the device call, so a release that fails leaves no
    // dangling entry behind.
    std::unique_ptr<CTexture> texture = std::move(found->second);
    m_Textures.erase(found);
    texture->Release();
}

void CTextureManager::ReleaseImage(CImageBuffer& image)
{
    Release(image.GetKey());
}

void CTextureManager::Apply(CImageBuffer& image, int32_t stage)
{
    CTexture* texture = FindTexture(image.GetKey());
    if (!texture)
        return;
    if (image.GetTextureParamsChanged()) {
        texture->ReadImageSettings(image);
        image.SetTextureParamsChanged(false);
    }
    texture->Apply(stage);
}

void CTextureManager::Disable(CImageBuffer& image, int32_t stage)
{
    if (CTexture* texture = FindTexture(image.GetKey()))
        texture->Disable(stage);
}

bool CTextureManager::GetTexture(CImageBuffer& image, bool reload, int32_t kind)
{
    const CGUID key = image.GetKey();
    bool made = false;
    if (CTexture* texture = FindTexture(key)) {
        if (reload)
            texture->Recreate(image, kind);
    } else {
        std::unique_ptr<CTexture> fresh = NewTexture();
        // A texture that fails to upload is not kept: the next use tries again.
        fresh->Create(image, kind);
        m_Textures.emplace(key, std::move(fresh));
        made = true;
    }
    // An exception from Create or Recreate skips this line, so the image stays marked as changed.
    image.SetDirty(false);
    return made;
}

void CTextureManager::Recreate(CImageBuffer& image, int32_t kind)
{
    if (CTexture* texture = FindTexture(image.GetKey()))
        texture->Recreate(image, kind);
}

void CTextureManager::ReleaseAllTextures()
{
    std::map<CGUID, std::unique_ptr<CTexture>> textures;
    // The map is emptied first: if one Release throws, no entry remains for a half-released
    // texture.
    textures.swap(m_Textures);
    for (auto& entry : textures)
        entry.second->Release();
}

CTexture* CTextureManager::FindTexture(const CGUID& id) const
{
    auto found = m_Textures.find(id);
    return found == m_Textures.end() ? nullptr : found->second.get();
}
