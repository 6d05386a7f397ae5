/*
 * Follows the life of textures in a manager whose textures only log. GetTexture makes one for an
 * image's key or finds the one made before, Apply and Disable bind it, and the Release calls drop
 * it. The tests read the log to tell a real upload from a mere lookup. They clear it after the
 * setup, so that only the calls under test are compared.
 */
#include "render/TextureManager.h"

#include <gtest/gtest.h>

#include <memory>

#include "media/buffers/ImageBuffer.h"
#include "render/ResourceDoubles.h"

namespace {

// The log is declared ahead of the manager on purpose: members are destroyed in reverse order, and
// the manager's textures log their release while it is being destroyed.
class TextureManager : public testing::Test {
protected:
    CallLog log;
    CLoggingTextureManager manager{log};
    CImageBuffer image;
};

TEST_F(TextureManager, MakesATextureOnFirstUseAndUploadsAgainOnlyOnReload)
{
    ASSERT_TRUE(image.IsDirty());
    // True means the texture was made by this call.
    EXPECT_TRUE(manager.GetTexture(image, false, 2));
    EXPECT_FALSE(image.IsDirty());
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_NE(manager.FindTexture(image.GetKey()), nullptr);

    // Found and not reloaded: only the changed flag is cleared.
    image.SetDirty(true);
    log.clear();
    EXPECT_FALSE(manager.GetTexture(image, false, 2));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(image.IsDirty());

    image.SetDirty(true);
    // Still false although the image is uploaded again, because the result tells of a new texture
    // and not of an upload.
    EXPECT_FALSE(manager.GetTexture(image, true, 3));
    EXPECT_EQ(log, (CallLog{"Release", "Create 3"}));
    EXPECT_FALSE(image.IsDirty());
    EXPECT_EQ(manager.GetCount(), 1);
}

TEST_F(TextureManager, ATextureThatCannotBeMadeIsNotKept)
{
    manager.failCreate = true;
    EXPECT_THROW(manager.GetTexture(image, false, 0), CZVExceptionClass);
    EXPECT_EQ(manager.GetCount(), 0);
    manager.failCreate = false;
    // True shows that the failed try left nothing behind; a kept entry would have been found and
    // given false.
    EXPECT_TRUE(manager.GetTexture(image, false, 0));
}

TEST_F(TextureManager, ApplyRereadsChangedSettingsBeforeBinding)
{
    manager.GetTexture(image, false, 0);
    image.SetMipMapMode(1);
    image.SetAnisotropyDegree(2);
    ASSERT_TRUE(image.GetTextureParamsChanged());
    log.clear();
    manager.Apply(image, 1);
    EXPECT_FALSE(image.GetTextureParamsChanged());
    const CTexture* texture = manager.FindTexture(image.GetKey());
    EXPECT_EQ(texture->GetMipMapMode(), 1);
    // Anisotropy is kept as a sample count: degree 2 gives 4.
    EXPECT_EQ(texture->GetAnisotropy(), 4);
    manager.Disable(image, 1);
    // No Release or Create appears, so changed filtering settings do not cost a new upload.
    EXPECT_EQ(log, (CallLog{"Apply 1", "Disable 1"}));
}

TEST_F(TextureManager, OperationsOnAnImageWithoutTextureDoNothing)
{
    CGUID none;
    manager.Apply(image, 0);
    manager.Disable(image, 0);
    manager.Recreate(image, 0);
    manager.Release(none);
    manager.ReleaseImage(image);
    manager.ReleaseAllTextures();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(image.GetTextureParamsChanged()) << "Apply found nothing to read the settings into";
}

TEST_F(TextureManager, ReleasesByIdAndCountsTheRecordedBytes)
{
    CTextImageBuffer text;
    manager.textureBytes = 4096;
    manager.GetTexture(image, false, 0);
    // The size is taken when a texture is made, so the first keeps 4096 and the second gets 1024,
    // 5120 together.
    manager.textureBytes = 1024;
    manager.GetTexture(text, false, 0);
    EXPECT_EQ(manager.GetMemoryUsage(), 5120);

    log.clear();
    manager.Release(text.GetKey());
    EXPECT_EQ(log, (CallLog{"Release"}));
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetMemoryUsage(), 4096);
    manager.ReleaseImage(image);
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST(TextureManagerLife, CountsLiveManagersAndReleasesItsTexturesWhenDeleted)
{
    // Other managers may be alive in the process, so the count is compared with this start value
    // and not with zero.
    const int32_t before = CTextureManager::GetLiveCount();
    CallLog log;
    CImageBuffer first, second;
    {
        CLoggingTextureManager manager(log);
        EXPECT_EQ(CTextureManager::GetLiveCount(), before + 1);
        manager.GetTexture(first, false, 0);
        manager.GetTexture(second, false, 0);
        // Drops the two Create entries, leaving just what the destructor logs at the end of the
        // block.
        log.clear();
    }
    EXPECT_EQ(CTextureManager::GetLiveCount(), before);
    EXPECT_EQ(log, (CallLog{"Release", "Release"}));
}

}  // namespace
