// The sound system on an output with a thread of its own: streams decode on
// their own threads, so a source that blocks stalls nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/sound/SoundTestSupport.h"

namespace {

constexpr int32_t kGain254 = 65278;  // see SoundSystem_test.cpp

int16_t Scaled(int32_t sample)
{
    return static_cast<int16_t>((sample * kGain254) >> 16);
}

// Serves its first bytes, then blocks every read until opened.
class CGatedSource : public CInputStream {
public:
    CGatedSource(CSoundBytes bytes, int32_t before) : m_Bytes(std::move(bytes)), m_Allowed(before) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        if (m_Bytes.stream.Tell() >= m_Allowed) {
            m_Blocked = true;
            m_Changed.notify_all();
            m_Changed.wait(lock, [this] { return m_Open; });
        }
        return m_Bytes.stream.Read(buffer, std::min(count, m_Open ? count : m_Allowed - m_Bytes.stream.Tell()));
    }
    int32_t Seek(int32_t origin, int32_t offset) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Bytes.stream.Seek(origin, offset);
    }
    int32_t Tell() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Bytes.stream.Tell();
    }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

    void WaitUntilBlocked()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [this] { return m_Blocked; });
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    CBytesSource m_Bytes;
    int32_t m_Allowed;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Blocked = false;
    bool m_Open = false;
};

class SoundThreadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSoundOutput(m_Output);
        m_System = std::make_unique<CSoundSystem>();
    }
    void TearDown() override
    {
        m_System.reset();
        SetSoundOutput(nullptr);
    }

    // Mixes until the first sample differs from silence (the decoding thread
    // has caught up) or a generous limit passes.
    std::vector<int16_t> MixUntilSound(int32_t frames)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<int16_t> out;
        do {
            out = m_Output->Mix(frames);
            if (out[0] != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < limit);
        return out;
    }

    std::shared_ptr<CDeviceLikeOutput> m_Output = std::make_shared<CDeviceLikeOutput>();
    std::unique_ptr<CSoundSystem> m_System;
};

TEST_F(SoundThreadingTest, BlockedSourceStallsNeitherOtherChannelsNorTheOutput)
{
    const CSoundBytes wav = MakeWav(std::vector<int16_t>(2 * 44100, 3000));
    // The open reads the 44-byte header; the first frames never come.
    CGatedSource blocked(wav, 44);
    m_System->CreateStream(&blocked, 1, false, 0, 100, 0);
    ASSERT_EQ(m_System->GetLength(1), 1000);
    m_System->Play(1);
    blocked.WaitUntilBlocked();

    CCountingSource flowing(MakeWav(std::vector<int16_t>(2 * 44100, 1000)));
    m_System->CreateStream(&flowing, 2, false, 0, 100, 0);
    m_System->Play(2);
    const std::vector<int16_t> out = MixUntilSound(256);
    EXPECT_EQ(out, std::vector<int16_t>(512, Scaled(1000)));

    // Closing the blocked stream waits for the read under way.
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        m_System->CloseStream(1);
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed);
    m_Output->Mix(256);  // the output still runs meanwhile
    blocked.OpenGate();
    closer.join();
    EXPECT_TRUE(closed);
}

TEST_F(SoundThreadingTest, StreamPlaysToItsEndOnItsOwnThread)
{
    // Left samples 100 + frame: never silent, so starved blocks show as 0.
    constexpr int32_t kFrames = 4410;
    std::vector<int16_t> samples;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        samples.push_back(static_cast<int16_t>(100 + frame));
        samples.push_back(0);
    }
    CCountingSource source(MakeWav(samples));
    m_System->CreateStream(&source, 1, false, 0, 100, 0);
    m_System->Play(1);
    std::vector<int16_t> heard;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!m_System->IsEnded(1) && std::chrono::steady_clock::now() < limit) {
        const std::vector<int16_t> out = m_Output->Mix(128);
        for (size_t i = 0; i < out.size(); i += 2) {
            if (out[i] != 0)
                heard.push_back(out[i]);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(m_System->IsEnded(1));
    // What played came in order, every frame once.
    ASSERT_EQ(heard.size(), static_cast<size_t>(kFrames));
    for (int32_t frame = 0; frame < kFrames; ++frame)
        ASSERT_EQ(heard[static_cast<size_t>(frame)], Scaled(100 + frame)) << frame;
}

}  // namespace
