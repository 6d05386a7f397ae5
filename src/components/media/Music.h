// The streamed music component: an asset without position that plays one
// stream of compressed audio downloaded from an address. Its data is a shared
// music buffer whose media stream downloads on a thread of its own; the
// component plays that stream through the player's sound system once enough
// is buffered, and tells scripts of the download's progress.
//
// Everything runs on the player's control thread except FireEvent, which the
// buffer calls on the download thread too: events raised there are posted to
// the control thread through the presentation, never dispatched on the
// download thread, and no lock is held while posting.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "components/asset/Asset.h"
#include "components/media/SharedBufferRef.h"
#include "media/buffers/MusicBuffer.h"

class CSoundSystem;

class CMusic : public CAsset {
public:
    enum EPlayState : int32_t { kPlaying = 0, kPaused = 1, kStopped = 2 };
    // How often LoadAndMeasure looks at the download.
    static constexpr int32_t kMeasurePollMs = 100;

    CMusic();
    ~CMusic() override;

    void Assign(const CAsset* other) override;
    void PostTraverse(CUpdateMessenger& context) override;
    bool HasSharedBuffer() const override { return true; }
    CSharedBuffer* GetSharedBuffer() override { return m_Buffer.Get(); }
    // Shares the other's buffer when it is a music.
    void ShareBufferFrom(CAsset* other, const CGUID& contentId) override;
    void Freeze() override;
    void Thaw() override;

    // The asset assignment, then the other's buffer.
    virtual void AssignFrom(const CMusic& other);
    // Downloads the address on the caller's thread and measures the music.
    // The wait ends at completion, at a failure, when the download is closed
    // by someone else, or when the music is being destroyed; only a complete
    // download sets Duration (else it stays 0).
    virtual void LoadAndMeasure(const CString& address);
    // All three take effect at the next traversal. A play of a music that
    // cannot play (its download failed, or its bytes were refused) is told
    // "onMediaError" there; one made before its download failed has the
    // failure's own.
    virtual void Pause() { m_PlayState = kPaused; }
    virtual void Stop() { m_PlayState = kStopped; }
    virtual void Play();
    virtual void Seek(float seconds);
    virtual void SetOption(int32_t /*option*/) {}
    virtual void SetSource(const CString& address) { SetRemoteSource(address); }
    // Starts downloading RemoteSource (relative to the base URL) and listens
    // to the buffer; a failure becomes "onMediaError".
    virtual void StartBuffering();
    // 0.0 while no sound system is open.
    virtual float GetSpectrumValue(int32_t index);
    virtual bool IsBuffered();
    virtual bool HasError();
    virtual bool IsComplete();
    virtual bool IsConnected();
    // Raises the media event at the music, then at the root target. On the
    // control thread it is dispatched at once, from any other thread posted.
    // Not virtual: the download thread may call it while the music is being
    // destroyed, until the destructor has left the buffer's listeners.
    void FireEvent(int32_t eventId);

    virtual float GetVolume() const;
    virtual void SetVolume(float volume);
    virtual bool GetLoop() const;
    virtual void SetLoop(bool loop);
    virtual bool GetRun() const;
    virtual void SetRun(bool run);
    virtual float GetCue() const;
    virtual void SetCue(float seconds);
    virtual float GetBalance() const;
    virtual void SetBalance(float balance);
    virtual bool GetPreview() const;
    virtual void SetPreview(bool preview);
    virtual float GetDuration() const;
    virtual void SetDuration(float seconds);
    virtual bool GetPolyphonic() const;
    virtual void SetPolyphonic(bool polyphonic);
    virtual CString GetRemoteSource() const;
    virtual void SetRemoteSource(const CString& address);
    virtual CString GetUnresolvedRemoteSource() const;
    virtual void SetUnresolvedRemoteSource(const CString& address);

    // Closed, stopped, no stream; a missing buffer raises.
    virtual void ResetState();
    virtual void ShareBufferFromMusic(const CMusic& other);
    // "onMediaComplete" when a stream is open.
    virtual void FireMediaComplete();

    CMusicBuffer* GetMusicBuffer() const { return m_Buffer.Get(); }
    int32_t GetPlayState() const { return m_PlayState; }
    int32_t GetStreamId() const { return m_StreamId; }
    bool IsOpen() const { return m_SoundSystem != nullptr; }

protected:
    void OnActiveChanged(bool active) override;
    void OnAttachedChanged(bool attached) override;

private:
    static constexpr int32_t kNoStream = -1;

    // What the buffer calls: a member, so it stays whole while the music's
    // destructor takes it off the buffer's list.
    class CListenerRelay : public IMusicListener {
    public:
        explicit CListenerRelay(CMusic& music) : m_Music(music) {}
        void FireEvent(int32_t eventId) override { m_Music.FireEvent(eventId); }

    private:
        CMusic& m_Music;
    };

    CSoundSystem* FindSoundSystem() const;
    void CloseStream();
    bool OnControlThread() const { return m_ControlThread.load() == std::this_thread::get_id(); }
    void NoteControlThread() { m_ControlThread.store(std::this_thread::get_id()); }
    // Marks the stream failed; a reason is logged with its address (none: logged already).
    void ReportStreamError(const CString& reason = CString());

    CSharedBufferRef<CMusicBuffer> m_Buffer;
    CSoundSystem* m_SoundSystem = nullptr;
    int32_t m_PlayState = kStopped;
    int32_t m_SavedPlayState = kStopped;
    int32_t m_StreamId = kNoStream;
    // The downloaded bytes did not open as sound: nothing plays them again.
    bool m_Undecodable = false;
    // Plays refused since the last traversal, each told there.
    int32_t m_RefusalsDue = 0;
    // The thread that drives the component; events from others are posted.
    std::atomic<std::thread::id> m_ControlThread;
    // Set when destruction starts: a measuring wait on another thread ends.
    std::atomic<bool> m_Destroying{false};
    std::atomic<int32_t> m_MeasureCalls{0};
    CListenerRelay m_Listener{*this};
};
