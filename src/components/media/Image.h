// The still image component: a texture source that materials list and that
// renderers upload through its shared CImageBuffer. An image whose
// RemoteSource names a URL loads that picture on a loader thread and tells
// the presentation when it arrived ("onBuffered") or failed ("onMediaError"),
// once addressed to the image and once to every listener on the broadcast
// target with the image's id as "AlternateSource".
#pragma once

#include "components/media/ImageBase.h"
#include "foundation/values/ZVSharedPtr.h"
#include "media/buffers/ImageBuffer.h"
#include "media/buffers/ImageSink.h"

class CImage : public CImageBase, public IImageSink {
public:
    CImage();
    // Shares the other's image buffer.
    CImage(const CImage& other);
    ~CImage() override;

    // From another image: the asset state and its buffer (shared). Null
    // raises 0x800455F0.
    void Assign(const CAsset* other) override;
    void ShareMemento(const CMementoPtr& memento) override;
    void OnAttach(CAsset* parent) override;
    bool HasSharedBuffer() const override { return true; }
    CSharedBuffer* GetSharedBuffer() override { return m_ImageBuffer.Get(); }
    void ShareBufferFrom(CAsset* other, const CGUID& contentId) override;
    void ReportMemory(CTrackedObject& record) override;

    CImageBuffer* GetImageBuffer() override { return m_ImageBuffer.Get(); }
    const ZVSharedPtr<CImageBuffer>& GetImageBufferHolder() const { return m_ImageBuffer; }
    int32_t GetDisplayWidth() override;
    int32_t GetDisplayHeight() override;
    // OpacityPropagate 0 yes, 1 no, 2 when the picture has alpha; other
    // values raise 0x80004005.
    bool UsesAlpha() override;
    bool HasAlpha() override;
    void OnPropertyChanged(int propertyId) override;

    // The texture settings, mirrored into the buffer.
    int32_t GetMipMapMode() const;
    void SetMipMapMode(int32_t mode);
    float GetMipMapLODBias() const;
    void SetMipMapLODBias(float bias);
    int32_t GetAnisotropyDegree() const;
    void SetAnisotropyDegree(int32_t degree);

    void Reconnect() { ConnectRemote(); }
    // True without a RemoteSource, else whether the last load ended.
    bool IsRemoteLoaded();
    // Loads RemoteSource, resolved against the base URL.
    void ConnectRemote();
    // Back to the picture before the remote one.
    void DisconnectRemote();
    // Exchanges the buffers behind the two images' handles, so every holder
    // of either sees the other's. Both must be set (else 0x80004005).
    void SwapImageBuffer(CImage& other);
    void LoadRemote(const CString& url);
    // Listed once in the buffer's sinks.
    void RegisterAsSink();

    // Called on the loader thread: posts the event through the presentation.
    void OnRemoteLoadResult(int32_t eventId) override;

protected:
    void OnRemoteLoad(const CString& url) override { LoadRemote(url); }
    void OnConnectChanged(bool connect) override;

private:
    ZVSharedPtr<CImageBuffer> m_ImageBuffer;
};
