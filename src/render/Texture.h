// One device texture made from one image buffer. Each back end derives its
// own; the base keeps the filtering settings read from the image and the
// sizes a back end records.
#pragma once

#include <cstdint>

class CImageBuffer;

class CTexture {
public:
    // The texture kind that asks for a bump-map (du/dv) texture where the back
    // end has one.
    static constexpr int32_t kKindBumpMap = 8;
    // Sides a texture may have: powers of two up to this.
    static constexpr int32_t kMaxSide = 1 << 20;

    CTexture() = default;
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;
    virtual ~CTexture() = default;

    // Uploads the image's display pixels; kind is the texture layer's mapping type.
    virtual void Create(CImageBuffer& image, int32_t kind) = 0;
    // Release, then Create.
    virtual void Recreate(CImageBuffer& image, int32_t kind);
    // Frees the device texture; the object stays usable for Create.
    virtual void Release() = 0;
    // Binds the texture to a stage with its filtering.
    virtual void Apply(int32_t stage) = 0;
    virtual void Disable(int32_t stage) = 0;
    // The device's size limits.
    virtual int32_t GetMinWidth() const = 0;
    virtual int32_t GetMaxWidth() const = 0;
    virtual int32_t GetMinHeight() const = 0;
    virtual int32_t GetMaxHeight() const = 0;

    // Takes the image's mipmap mode, bias and anisotropy (degree 0..3 gives
    // 1, 2, 4, 8; any other degree leaves it); returns the degree.
    int32_t ReadImageSettings(const CImageBuffer& image);
    bool HasMipMaps() const { return m_MipMapMode != 0; }
    // 2^(i+1) for the first range [2^i, 2^(i+1)], i = 0..19, holding n; 0
    // below 1 or above 2^20. A side n is a texture side when this gives n.
    static int32_t RoundUpPow2(int32_t n);

    int32_t GetMipMapMode() const { return m_MipMapMode; }
    float GetLodBias() const { return m_LodBias; }
    int32_t GetAnisotropy() const { return m_Anisotropy; }
    int32_t GetLevelCount() const { return m_LevelCount; }
    int32_t GetSourceWidth() const { return m_SourceWidth; }
    int32_t GetSourceHeight() const { return m_SourceHeight; }
    int32_t GetByteSize() const { return m_ByteSize; }

protected:
    int32_t m_MipMapMode = 0;
    float m_LodBias = 0.0f;
    int32_t m_Anisotropy = 1;
    int32_t m_LevelCount = 0;
    int32_t m_SourceWidth = 0;
    int32_t m_SourceHeight = 0;
    // Device bytes, where a back end records them.
    int32_t m_ByteSize = 0;
};
