// The base of the image-like components (image and video): what materials
// and layers use of an image. A material orders its textures by the image's
// texture-order key and MappingType, and asks each whether it takes part as
// a texture source and whether it carries transparency.
//
// The base follows its memento's changes: MappingType entering or leaving 8
// rebuilds the image's texture, Connect and RemoteSource pass to the other
// instances of the same source and drive the remote-load hooks that the
// image component gives.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <sigc++/connection.h>

#include "components/asset/Asset.h"

class CImageBuffer;

class CImageBase : public CAsset {
public:
    ~CImageBase() override;

    CImageBase* AsImage() override { return this; }
    const CImageBase* AsImage() const override { return this; }

    void Initialize(IActivationHost* host) override;
    // Copies the asset state from another image or video; null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    // Shares the memento and follows its changes.
    void ShareMemento(const CMementoPtr& memento) override;

    // Kept by the material that holds the image: -1 when attached, then 0,
    // or 1 for MappingType 2, so that those come last.
    int32_t GetTextureOrderKey() const { return m_TextureOrderKey; }
    void SetTextureOrderKey(int32_t key) { m_TextureOrderKey = key; }

    // Whether the image is drawn as one of its material's textures.
    virtual bool IsTextureSource() const { return true; }
    // Whether its pixels carry transparency, so that the surface must blend:
    // the image decides by its alpha setting and its display format.
    virtual bool HasTransparency() { return UsesAlpha(); }

    // The image's buffer; none in the base.
    virtual CImageBuffer* GetImageBuffer() { return nullptr; }
    virtual int32_t GetDisplayWidth() { return 0; }
    virtual int32_t GetDisplayHeight() { return 0; }
    // Whether the image is drawn with its alpha (OpacityPropagate).
    virtual bool UsesAlpha() { return false; }
    virtual bool HasAlpha() { return false; }

    // A property of the memento changed.
    virtual void OnPropertyChanged(int propertyId);

    // The texture-mapping properties, through the memento.
    virtual float GetScaleU() const;
    void SetScaleU(float value);
    virtual float GetScaleV() const;
    void SetScaleV(float value);
    float GetPositionU() const;
    void SetPositionU(float value);
    float GetPositionV() const;
    void SetPositionV(float value);
    float GetPivotU() const;
    void SetPivotU(float value);
    float GetPivotV() const;
    void SetPivotV(float value);
    int32_t GetMappingType() const;
    void SetMappingType(int32_t type);
    int32_t GetMappingMode() const;
    void SetMappingMode(int32_t mode);
    bool GetVisible() const;
    void SetVisible(bool visible);
    float GetRotation() const;
    void SetRotation(float value);
    int32_t GetTilingModeHorz() const;
    void SetTilingModeHorz(int32_t mode);
    int32_t GetTilingModeVert() const;
    void SetTilingModeVert(int32_t mode);
    int32_t GetOpacityPropagate() const;
    void SetOpacityPropagate(int32_t mode);
    CString GetRemoteSource() const;
    void SetRemoteSource(const CString& url);
    CString GetUnresolvedRemoteSource() const;
    void SetUnresolvedRemoteSource(const CString& url);
    bool GetConnect() const;
    void SetConnect(bool connect);

    // Live image-like components in the process.
    static int32_t GetLiveCount() { return s_LiveCount.load(); }

protected:
    CImageBase(const CString& typeName, int32_t typeCode);
    CImageBase(const CImageBase& other);

    // RemoteSource named a URL to load (already resolved against the
    // mediator's base); nothing here.
    virtual void OnRemoteLoad(const CString& /*url*/) {}
    // Connect changed; nothing here.
    virtual void OnConnectChanged(bool /*connect*/) {}

private:
    void ConnectMemento();
    void OnMappingTypeChanged();

    static std::atomic<int32_t> s_LiveCount;
    std::vector<sigc::connection> m_Connections;
    int32_t m_LastMappingType = 0;
    int32_t m_TextureOrderKey = 0;
};
