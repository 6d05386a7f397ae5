/*
 * Keeps one image buffer's pixels in a GL texture object. Create and Recreate read the buffer
 * under its lock: Create goes through Upload, which checks the shape, makes the texture and builds
 * its mip levels, while Recreate overwrites the existing storage when nothing about the shape has
 * changed. Upload records size, format code and kind for that comparison. Apply then binds the
 * texture with its filters. A GL context must be current for the whole life of the object, the
 * constructor and destructor included.
 */
#include "render/gl/GLTexture.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "media/buffers/ImageBuffer.h"
#include "media/image/ImageResampling.h"
#include "render/gl/GLExtensions.h"
#include "render/gl/GLTextureCalls.h"

namespace {

struct UploadFormats {
    GLint internal = GL_RGBA8;
    GLenum source = GL_BGRA;
    GLenum type = GL_UNSIGNED_BYTE;

    // Signed du/dv pairs, two bytes a pixel, as an image's bump-map
    // conversion packs them at the start of its pixels.
    bool IsBumpPairs() const { return source == GL_DUDV_ATI || source == GL_DSDT_NV; }
};

// The kind outranks the format code: a bump map becomes signed du/dv pairs, in the ATI format if
// offered, else the texture shader one. With neither extension it keeps the colour format its code
// chose.
UploadFormats ChooseFormats(int32_t formatCode, int32_t kind)
{
    UploadFormats formats;
    if (formatCode == 3) {
        formats.internal = GL_RGB;
    } else if (formatCode == 24) {
        formats.type = GL_UNSIGNED_INT_8_8_8_8_REV;
    } else if (formatCode == 13) {
        formats = {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    }
    if (kind == CTexture::kKindBumpMap) {
        const GLExtensionState& extensions = GetGLExtensionState();
        if (extensions.atiBumpMap)
            formats = {GL_DUDV_ATI, GL_DUDV_ATI, GL_BYTE};
        else if (extensions.textureShader)
            formats = {GL_DSDT_NV, GL_DSDT_NV, GL_BYTE};
    }
    return formats;
}

// Mip levels of packed du/dv pairs are made from level 0 as colour levels
// are. The smooth filter takes 4-byte pixels of unsigned bytes, so level 0's
// pairs are widened once, offset by 128, and each scaled level comes back
// signed.
std::vector<uint8_t> WidenBumpPairs(const std::vector<uint8_t>& pixels, int32_t width, int32_t height)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> widened(count * 4, 128);
    for (size_t i = 0; i < count; ++i) {
        // Flipping the top bit turns a signed byte into one offset by 128, so -1 and 1 become 127
        // and 129 and average to 128, which is 0 again. Averaged as raw bytes, 255 and 1 would
        // give 128, which reads as -128.
        widened[i * 4] = static_cast<uint8_t>(pixels[i * 2] ^ 0x80);
        widened[i * 4 + 1] = static_cast<uint8_t>(pixels[i * 2 + 1] ^ 0x80);
    }
    return widened;
}

std::vector<uint8_t> NarrowBumpPairs(const std::vector<uint8_t>& scaled, int32_t levelWidth, int32_t levelHeight)
{
    const size_t levelCount = static_cast<size_t>(levelWidth) * static_cast<size_t>(levelHeight);
    std::vector<uint8_t> pairs(levelCount * 2);
    // The second test stops at the end of a short block; the pairs not reached stay 0, meaning no
    // offset.
    for (size_t i = 0; i < levelCount && i * 4 + 1 < scaled.size(); ++i) {
        pairs[i * 2] = static_cast<uint8_t>(scaled[i * 4] ^ 0x80);
        pairs[i * 2 + 1] = static_cast<uint8_t>(scaled[i * 4 + 1] ^ 0x80);
    }
    return pairs;
}

}  // namespace

// If the query fails, the limits stay 0 and Upload refuses every texture.
CGLTexture::CGLTexture()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    m_MaxWidth = size;
    m_MaxHeight = size;
}

CGLTexture::~CGLTexture()
{
    GLTextureCallTable().bindTexture(GL_TEXTURE_2D, 0);
    if (m_TextureName != 0)
        glDeleteTextures(1, &m_TextureName);
}

// Expects no texture name to be held, because Upload generates a new one and overwrites
// m_TextureName.
void CGLTexture::Create(CImageBuffer& image, int32_t kind)
{
    ReadImageSettings(image);
    // From the buffer's own pixels, under its lock: a video's frame is not
    // copied once more for every upload.
    image.UseRawBuffer(
        [&](const std::vector<uint8_t>& pixels, const ImagePixelFormat& format) { Upload(pixels, format, kind); });
    // Decoded images are made again from their compressed form on demand;
    // text and video pixels are written directly and have no other copy.
    if (image.GetKind() == kBufferKindImage)
        image.ReleaseDisplayPixels();
}

void CGLTexture::Recreate(CImageBuffer& image, int32_t kind)
{
    ReadImageSettings(image);
    bool updated = false;
    // Only level 0 is overwritten in place, so a texture with mip levels must be rebuilt or its
    // smaller levels would show the old picture. The kind has to match because it can change the
    // format.
    if (m_TextureName != 0 && !HasMipMaps() && kind == m_Kind) {
        image.UseRawBuffer([&](const std::vector<uint8_t>& pixels, const ImagePixelFormat& format) {
            const UploadFormats formats = ChooseFormats(format.formatCode, kind);
            // Returning here leaves updated false, which sends the image down the full rebuild
            // below.
            if (format.width != m_SourceWidth || format.height != m_SourceHeight || format.formatCode != m_FormatCode ||
                formats.IsBumpPairs() ||
                pixels.size() < static_cast<size_t>(format.width) * static_cast<size_t>(format.height) * 4u)
                return;
            const GLTextureCalls& gl = GLTextureCallTable();
            gl.bindTexture(GL_TEXTURE_2D, m_TextureName);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, format.width, format.height, formats.source, formats.type,
                             pixels.data());
            updated = true;
        });
    }
    if (!updated) {
        CTexture::Recreate(image, kind);
        return;
    }
    // The in-place path does not go through Create, so it has to release the display pixels
    // itself.
    if (image.GetKind() == kBufferKindImage)
        image.ReleaseDisplayPixels();
}

void CGLTexture::Upload(const std::vector<uint8_t>& pixels, const ImagePixelFormat& format, int32_t kind)
{
    const int32_t width = format.width;
    const int32_t height = format.height;
    // A side of 256 rounds to itself and passes; 300 rounds up to 512 and is refused.
    ZV_CHECK(RoundUpPow2(width) == width && RoundUpPow2(height) == height, kErrorBadSize,
             "texture sides are not powers of two");
    // The driver reads width x height x 4 bytes: a short block or a side it
    // cannot take is refused before anything reaches it.
    ZV_CHECK(width <= m_MaxWidth && height <= m_MaxHeight, kErrorBadSize, "texture larger than the driver takes");
    ZV_CHECK(pixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, kErrorBadSize,
             "texture pixels shorter than their shape");
    m_SourceWidth = width;
    m_SourceHeight = height;
    m_FormatCode = format.formatCode;
    m_Kind = kind;
    const GLTextureCalls& gl = GLTextureCallTable();
    glGenTextures(1, &m_TextureName);
    gl.bindTexture(GL_TEXTURE_2D, m_TextureName);
    const UploadFormats formats = ChooseFormats(format.formatCode, kind);
    // Rows are packed tightly. A du/dv level one pixel wide has rows of 2 bytes, which the default
    // alignment of 4 would read with gaps.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.texImage2D(GL_TEXTURE_2D, 0, formats.internal, width, height, 0, formats.source, formats.type, pixels.data());
    m_LevelCount = 1;
    if (HasMipMaps()) {
        std::vector<uint8_t> level;
        const bool bump = formats.IsBumpPairs();
        const std::vector<uint8_t> widened = bump ? WidenBumpPairs(pixels, width, height) : std::vector<uint8_t>();
        const ImageBlockView source{bump ? widened : pixels, width, height};
        // Runs until both sides have shifted to nothing, since mipmapped filtering needs the chain
        // down to 1 x 1. An 8 x 2 texture gets 4 x 1, 2 x 1 and 1 x 1, making m_LevelCount 4.
        for (int32_t l = 1; (width >> l) != 0 || (height >> l) != 0; ++l) {
            const int32_t w = std::max(width >> l, 1);
            const int32_t h = std::max(height >> l, 1);
            // Each level is scaled from level 0, not from the level before, so rounding errors do
            // not add up.
            ScaleImagePixelsAlloc(1, source, level, w, h, 4);
            if (bump)
                level = NarrowBumpPairs(level, w, h);
            gl.texImage2D(GL_TEXTURE_2D, l, formats.internal, w, h, 0, formats.source, formats.type, level.data());
            m_LevelCount = l + 1;
        }
    }
}

void CGLTexture::Release()
{
    Disable(0);
    if (m_TextureName != 0)
        glDeleteTextures(1, &m_TextureName);
    // The zero keeps a second Release or the destructor from deleting the name again.
    m_TextureName = 0;
    m_LevelCount = 0;
}

// Binds on whichever unit is active and ignores the stage, so the caller must select the unit
// first, as SetUpTextureStage does.
void CGLTexture::Apply(int32_t /*stage*/)
{
    const GLTextureCalls& gl = GLTextureCallTable();
    gl.bindTexture(GL_TEXTURE_2D, m_TextureName);
    gl.enable(GL_TEXTURE_2D);
    // These settings stay with the texture object, so the plain filters are restored before the
    // mip map mode raises them; otherwise a change back to mode 0 would keep the old ones.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1);
    switch (m_MipMapMode) {
        case 1:
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            break;
        case 2:
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            break;
        case 3:
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, m_Anisotropy);
            break;
        default:
            break;
    }
    if (HasMipMaps())
        gl.texParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS_EXT, m_LodBias);
}

void CGLTexture::Disable(int32_t /*stage*/)
{
    GLTextureCallTable().bindTexture(GL_TEXTURE_2D, 0);
}
