#include "platform/MediaLibraryPreload.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "foundation/threads/Thread.h"
#include "platform/CurlLibrary.h"
#include "platform/ffmpeg/FfmpegLibraries.h"

namespace {

class CPreload : public IRunnable {
public:
    int32_t Run(intptr_t) override
    {
        LoadFfmpeg();
        Curl();
        End();
        return 0;
    }

    void Start()
    {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            if (m_Started)
                return;
            m_Started = true;
        }
        try {
            // Detached: it ends by itself, and nothing joins it. Kept, as
            // this object is, for the life of the process.
            m_Thread = new CThread(this, u"MediaLibraries");
            m_Thread->Start();
            m_Thread->Detach();
        } catch (...) {
            End();  // the first use loads them instead
        }
    }

    bool Wait(int32_t milliseconds)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        return m_Ended.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return !m_Started || m_Done; });
    }

private:
    void End()
    {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Done = true;
        }
        m_Ended.notify_all();
    }

    std::mutex m_Lock;
    std::condition_variable m_Ended;
    bool m_Started = false;
    bool m_Done = false;
    CThread* m_Thread = nullptr;
};

// Never destroyed, nor its thread's object: the load may outlast main.
CPreload& Preload()
{
    static auto* const preload = new CPreload;
    return *preload;
}

}  // namespace

void StartPreloadingMediaLibraries()
{
    Preload().Start();
}

bool WaitForPreloadedMediaLibraries(int32_t milliseconds)
{
    return Preload().Wait(milliseconds);
}
