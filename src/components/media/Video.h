// The video component: an image whose pixels come from a playing video. Its
// shared CVideoBuffer owns the player, whose graph work runs on the buffer's
// worker; the component turns media commands, property changes, attachment,
// activity and the per-frame update into calls on that player, and raises
// the player's reports ("onMediaComplete", "onBuffered", "onMediaError") as
// events posted to the control thread, once to the video and once to the
// root target.
//
// Graphs come from the video backend of the player showing the presentation
// (the player instance table), taken when the component is initialised or
// first loads; a test may hand the buffer one directly. The player's calls
// run on the presentation's video threads and its frames count in the
// presentation's media memory (CMediaLoads); a frame above the picture cap or
// past that memory fails the load with "onMediaError".
#pragma once

#include <cstdint>

#include "components/media/ImageBase.h"
#include "foundation/values/ZVSharedPtr.h"
#include "media/buffers/VideoBuffer.h"
#include "media/video/VideoEventSink.h"

class CVideo : public CImageBase, public IVideoEventSink {
public:
    CVideo();
    // A fresh buffer of its own: sharing comes from Assign.
    CVideo(const CVideo& other);
    ~CVideo() override;

    void Initialize(IActivationHost* host) override;
    // From another video: the image-base state, then its buffer (shared).
    // Null raises 0x800455F0.
    void Assign(const CAsset* other) override;
    void PostTraverse(CUpdateMessenger& context) override;
    void SetMementoFrom(const CMemento* source) override;
    bool HasSharedBuffer() const override { return true; }
    CSharedBuffer* GetSharedBuffer() override { return m_Buffer.Get(); }
    void ShareBufferFrom(CAsset* other, const CGUID& contentId) override;
    void Freeze() override;
    void Thaw() override;
    void OnPropertyChanged(int propertyId) override;

    CImageBuffer* GetImageBuffer() override { return m_Buffer.Get(); }
    CVideoBuffer* GetVideoBuffer() const { return m_Buffer.Get(); }
    const ZVSharedPtr<CVideoBuffer>& GetVideoBufferHolder() const { return m_Buffer; }
    int32_t GetDisplayWidth() override { return GetVideoWidth(); }
    int32_t GetDisplayHeight() override { return GetVideoHeight(); }
    // The display format's alpha flag: false once frames arrive.
    bool UsesAlpha() override { return HasAlpha(); }
    bool HasAlpha() override;
    // ScaleU / ScaleV times the texture scales, so a texture coordinate of 1
    // reaches the last video column or row.
    float GetScaleU() const override;
    float GetScaleV() const override;

    // The per-frame hook while the slide clock drives a clocked video: one
    // update of the player per frame, unless frozen (and not melting this
    // frame), detached or inactive, or its last load failed.
    virtual void Sync(int32_t contextTime, int32_t contextDelta, int32_t clockDelta);
    // An unclocked video follows its slide: loaded or unloaded by Connect,
    // and seeked to the elapsed time (ms) on its slide, waiting for the seek.
    // Answers the seek's result; false when detached or not loaded.
    virtual bool SyncToTimeline(int32_t elapsedMs);

    bool GetLoop() const;
    void SetLoop(bool loop);
    bool GetRun() const;
    void SetRun(bool run);
    float GetCue() const;
    void SetCue(float seconds);

    void SetText(const CString& text) { m_Text = text; }
    const CString& GetText() const { return m_Text; }
    bool IsLoaded();
    // The player has loaded and the load did not fail.
    bool IsReady();
    // Listens again, unloads, and loads anew; a load a Reload asked for
    // before the activation (the source set ahead of it) is kept, not repeated.
    virtual void Restart();
    virtual void Play();
    virtual void Pause();
    virtual void Stop();
    virtual void Seek(float seconds);
    // Percent (100 full); applied to the player at once.
    void SetVolume(float percent);
    float GetVolume();
    void SetBalance(float value);
    float GetBalance();
    void SetPlayerLoop(bool loop);
    bool GetPlayerLoop();
    void SetAutoPlay(bool autoPlay);
    void SetStartTime(float seconds);
    void StopAndUnload();
    void LoadAsync() { Load(false); }
    // When no other component shares the buffer: unload and show the placeholder.
    void ReleaseIfSoleOwner();
    void AddSink();
    virtual void RemoveSink();
    virtual void SetUnclocked(bool unclocked);
    bool IsUnclocked() const { return (m_Unclocked & 0xFF) != 0; }
    // RemoteSource and Connect set, then Load (true): its answer.
    virtual int32_t LoadFrom(const CString& address);
    // Creates the graph and loads RemoteSource (resolved against the base
    // URL; "cam" as it stands), waiting for the load's end when asked.
    // True at once when a load was requested already or the player is loaded;
    // false, loading nothing, without a source.
    // A source the presentation may not reach (or a capture device the user
    // did not allow) is an error of the media: false.
    virtual bool Load(bool wait);
    // Unloads and loads RemoteSource again, without waiting: a changed
    // source plays from the new file.
    virtual void Reload();
    // The presentation's policy asks the user once; allowed without a policy.
    bool MayUseCaptureDevice() const;
    int32_t GetVideoWidth();
    int32_t GetVideoHeight();

    // Media-event sink: on the worker; posts the event to the control thread.
    void OnMediaComplete() override;
    void OnBuffered() override;
    void OnMediaError(const CString& message) override;

protected:
    // The remote-load hook: the URL is ignored, Reload.
    void OnRemoteLoad(const CString& url) override;
    void OnActiveChanged(bool active) override;
    void OnAttachedChanged(bool attached) override;

private:
    CVideoBuffer& RequireBuffer(const char* reason) const;
    void TakeVideoBackend();
    void ReapplyVolume();
    void PostMediaEvent(int32_t eventId);
    // RemoteSource as the player opens it ("" without one).
    CString ResolveSource() const;

    ZVSharedPtr<CVideoBuffer> m_Buffer;
    CString m_Text;
    int32_t m_Unclocked = 0;
    // The source a Reload asked for before the activation, which it keeps.
    CString m_LoadedAhead;
    // Between the activation's Restart and the deactivation's RemoveSink.
    bool m_Activated = false;
};
