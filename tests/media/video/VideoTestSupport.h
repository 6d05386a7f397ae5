// Recording stand-ins for what the video player reports to: a frame sink that
// keeps the frame size and the last frame, and a back-end listener that
// counts its calls. Both are safe to call from a graph's streaming thread and
// let a test wait for a number of frames or reports.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "media/video/VideoBackEndListener.h"
#include "media/video/VideoFrameSink.h"

// One lock guards all the fields, and only a delivered frame wakes waiters, so a test cannot wait
// for a size change or a reset. The counts run from construction and are never set back; a test
// that shares a sink should compare with an earlier reading.
class CRecordingFrameSink : public IVideoFrameSink {
public:
    struct CFrame {
        int32_t width = 0;
        int32_t rows = 0;
        int32_t pitch = 0;
        int32_t formatCode = 0;
        std::vector<uint8_t> bytes;
    };

    // The format code is dropped here; the one kept for a test is that of the last delivered
    // frame.
    void SetFrameSize(int32_t width, int32_t height, int32_t /*formatCode*/) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Width = width;
        m_Height = height;
        ++m_SizeCalls;
    }
    // Counts the call but leaves the last width and height as they were, so a test can still read
    // them after a reset.
    void ResetFrameSize() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_Resets;
    }
    void DeliverFrame(int32_t width, int32_t rows, int32_t pitch, const uint8_t* bytes, int32_t formatCode) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Last.width = width;
            m_Last.rows = rows;
            m_Last.pitch = pitch;
            m_Last.formatCode = formatCode;
            // Copies the bytes, since the caller's buffer need not outlive the call. It must hold
            // rows times pitch bytes, padding included: 240 rows at a pitch of 1280 are 307200
            // bytes.
            m_Last.bytes.assign(bytes, bytes + static_cast<size_t>(rows) * static_cast<size_t>(pitch));
            ++m_Frames;
        }
        // Notified after the lock is released, so a woken waiter does not run straight into it.
        m_Changed.notify_all();
    }
    // Stored exactly like an upright frame, with the rows in the order given. A test cannot tell
    // from the record which of the two calls was made.
    void DeliverFrameFlipped(int32_t width, int32_t rows, int32_t pitch, const uint8_t* bytes,
                             int32_t formatCode) override
    {
        DeliverFrame(width, rows, pitch, bytes, formatCode);
    }

    int32_t GetFrames() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Frames;
    }
    int32_t GetResets() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Resets;
    }
    // Returns a copy made under the lock, so a frame that arrives meanwhile cannot change what the
    // test looks at.
    CFrame GetLastFrame() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Last;
    }
    int32_t GetWidth() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Width;
    }
    int32_t GetHeight() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Height;
    }
    int32_t GetSizeCalls() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_SizeCalls;
    }
    // True once at least count frames came, false when the time ran out.
    bool WaitForFrames(int32_t count, std::chrono::milliseconds limit) const
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // The condition is checked before the first wait, so frames that came earlier count too.
        // It is the total that must reach count, not the number of new frames.
        return m_Changed.wait_for(lock, limit, [&] { return m_Frames >= count; });
    }

private:
    // Mutable so that the const getters can take the lock.
    mutable std::mutex m_Lock;
    mutable std::condition_variable m_Changed;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_SizeCalls = 0;
    int32_t m_Resets = 0;
    int32_t m_Frames = 0;
    CFrame m_Last;
};

// Keeps a separate count for each kind of report, so a test can show that one came and the others
// did not.
class CRecordingVideoListener : public IVideoBackEndListener {
public:
    void OnMediaEnded() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_Ended;
    }
    void OnLoaded() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_Loaded;
    }
    void OnLoadFailed(const CString& message) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_Failed;
        m_Message = message;
    }
    void OnMediaFailed(const CString& reason) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_StreamFailed;
        // Shares its field with OnLoadFailed: the later of the two reports overwrites the text of
        // the earlier one.
        m_Message = reason;
    }

    int32_t GetEnded() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Ended;
    }
    int32_t GetLoaded() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Loaded;
    }
    int32_t GetFailed() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Failed;
    }
    int32_t GetStreamFailed() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_StreamFailed;
    }
    CString GetMessage() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Message;
    }

private:
    mutable std::mutex m_Lock;
    int32_t m_Ended = 0;
    int32_t m_Loaded = 0;
    int32_t m_Failed = 0;
    int32_t m_StreamFailed = 0;
    CString m_Message;
};
