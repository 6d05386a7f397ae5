#include "shell/app/ThreadManager.h"

#include "foundation/errors/ThreadException.h"

// The runnable of one frame thread; it tells the main thread of its end as
// its last act, so the main thread's join that follows is short.
struct CThreadManager::FrameRun : IRunnable {
    FrameThreadStart start;
    IWindowBackend* backend = nullptr;
    CAppModule* module = nullptr;
    std::weak_ptr<CThreadManager*> manager;
    // The frame's own exit code, read by the main thread once joined.
    int32_t exitCode = 0;

    int32_t Run(intptr_t) override
    {
        exitCode = FrameThreadProc(start, *backend, *module);
        std::weak_ptr<CThreadManager*> owner = manager;
        FrameRun* self = this;  // only compared, never followed, on the main thread
        backend->PostToMainThread([owner, self] {
            if (auto alive = owner.lock())
                (*alive)->OnFrameThreadEnded(self);
        });
        return exitCode;
    }
};

CThreadManager::CThreadManager(IWindowBackend& backend)
    : m_Backend(backend), m_Alive(std::make_shared<CThreadManager*>(this))
{
}

CThreadManager::~CThreadManager()
{
    m_Alive.reset();
    if (m_Count > 0) {
        Shutdown();
        JoinAll();
    }
}

int32_t CThreadManager::Run(const std::vector<std::string>& arguments, int32_t showCommand)
{
    if (m_ShutdownRequested)
        return 0;
    AddThread(arguments, showCommand);
    if (m_Count == 0)
        return 0;
    const int32_t exitCode = m_Backend.RunMainLoop();
    if (m_Count == 0)
        return exitCode;
    // The main loop was ended from outside while frames were alive.
    Shutdown();
    JoinAll();
    return m_LastExitCode;
}

uint32_t CThreadManager::AddThread(const std::vector<std::string>& arguments, int32_t showCommand)
{
    if (m_Count >= kMaxThreads) {
        m_Backend.MessageBox(kNoWindow, CString(kTooManyThreadsText), CString(kThreadManagerCaption), MB_OK);
        return 0;
    }
    Slot& slot = m_Slots[static_cast<size_t>(m_Count)];
    slot.run = std::make_unique<FrameRun>();
    slot.run->start = {arguments, showCommand};
    slot.run->backend = &m_Backend;
    slot.run->module = &m_Module;
    slot.run->manager = m_Alive;
    slot.thread = std::make_unique<CThread>(slot.run.get(), CString(u"Frame"));
    try {
        slot.thread->Start();
    } catch (const CThreadException&) {
        slot = Slot{};
        m_Backend.MessageBox(kNoWindow, CString(kThreadStartFailedText), CString(kThreadManagerCaption), MB_OK);
        return 0;
    }
    ++m_Count;
    return slot.thread->GetThreadId();
}

void CThreadManager::PostThreadMessage(uint32_t message)
{
    if (message != WM_NEW_FRAME)
        return;
    std::weak_ptr<CThreadManager*> owner = m_Alive;
    m_Backend.PostToMainThread([owner] {
        if (auto alive = owner.lock())
            (*alive)->AddThread({}, SW_SHOWNORMAL);
    });
}

void CThreadManager::OnFrameThreadEnded(const FrameRun* run)
{
    for (int32_t i = 0; i < m_Count; ++i) {
        Slot& slot = m_Slots[static_cast<size_t>(i)];
        if (slot.run.get() != run)
            continue;
        slot.thread->Join();
        m_LastExitCode = ExitCodeOf(slot);
        // The last handle moves into the free slot.
        if (i != m_Count - 1)
            slot = std::move(m_Slots[static_cast<size_t>(m_Count - 1)]);
        m_Slots[static_cast<size_t>(m_Count - 1)] = Slot{};
        --m_Count;
        if (m_Count == 0)
            m_Backend.QuitMainLoop(m_LastExitCode);
        return;
    }
}

void CThreadManager::CloseAllFrames()
{
    m_Module.PostCloseToAllFrames();
}

void CThreadManager::Shutdown()
{
    m_Backend.CancelBlockingCalls();
    // Frames still starting see the flag instead of a WM_CLOSE they would miss.
    m_Module.BeginShutdown();
}

int32_t CThreadManager::ExitCodeOf(const Slot& slot)
{
    // A frame that ended by an exception has no code of its own.
    const uint32_t threadCode = slot.thread->GetExitCode();
    return threadCode == 0 ? slot.run->exitCode : static_cast<int32_t>(threadCode);
}

void CThreadManager::RequestShutdown()
{
    m_ShutdownRequested = true;
    std::weak_ptr<CThreadManager*> owner = m_Alive;
    m_Backend.PostToMainThread([owner] {
        if (auto alive = owner.lock())
            (*alive)->Shutdown();
    });
}

void CThreadManager::JoinAll()
{
    for (int32_t i = 0; i < m_Count; ++i) {
        Slot& slot = m_Slots[static_cast<size_t>(i)];
        slot.thread->Join();
        m_LastExitCode = ExitCodeOf(slot);
        slot = Slot{};
    }
    m_Count = 0;
}
