// The main thread's keeper of frame threads: starts them (at most 63 at a
// time), opens another frame on request, and ends the main loop when the last
// frame thread has ended. Everything here runs on the main thread except
// PostNewFrameRequest.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/threads/Thread.h"
#include "shell/app/AppModule.h"
#include "shell/app/FrameThread.h"
#include "shell/app/WindowBackend.h"
#include "shell/app/WindowMessage.h"

inline constexpr const char16_t* kThreadManagerCaption = u"VoskelProject";
inline constexpr const char16_t* kTooManyThreadsText = u"ERROR: Cannot create ANY MORE threads!!!";
inline constexpr const char16_t* kThreadStartFailedText = u"ERROR: Cannot create thread!!!";

class CThreadManager {
public:
    // The limit of the system this stands in for, kept: it waited on at most
    // 63 thread handles besides its queue.
    static constexpr int32_t kMaxThreads = 63;

    explicit CThreadManager(IWindowBackend& backend);
    // Shuts down and joins whatever frame threads remain.
    ~CThreadManager();
    CThreadManager(const CThreadManager&) = delete;
    CThreadManager& operator=(const CThreadManager&) = delete;

    // Starts the first frame with the process's arguments and runs the main
    // loop until the last frame thread has ended; returns that frame's exit
    // code (FrameThreadProc's). When the main loop is ended from outside
    // first, the frames are shut down and joined.
    int32_t Run(const std::vector<std::string>& arguments, int32_t showCommand);
    // Starts one frame thread; its thread id, or 0 when none was started
    // (a message box says why).
    uint32_t AddThread(const std::vector<std::string>& arguments, int32_t showCommand);
    // Any thread: a message to the main thread. WM_NEW_FRAME opens another
    // frame (empty command line, shown normally); any other is dropped.
    void PostThreadMessage(uint32_t message);
    void PostNewFrameRequest() { PostThreadMessage(WM_NEW_FRAME); }
    // Posts WM_CLOSE to every frame; the process ends with the last of them.
    void CloseAllFrames();
    // Releases every frame that waits for a message box (it gets "cancel")
    // and closes every frame.
    void Shutdown();
    // Any thread (a termination signal's): Shutdown on the main thread, and
    // a Run not yet started opens no frame. Modal boxes shown meanwhile on
    // the main thread are cancelled as well.
    void RequestShutdown();

    int32_t GetThreadCount() const { return m_Count; }
    CAppModule& GetModule() { return m_Module; }

private:
    struct FrameRun;
    struct Slot {
        std::unique_ptr<FrameRun> run;
        std::unique_ptr<CThread> thread;
    };
    void OnFrameThreadEnded(const FrameRun* run);
    // The ended frame's exit code (its routine's, or the thread's failure).
    static int32_t ExitCodeOf(const Slot& slot);
    void JoinAll();

    IWindowBackend& m_Backend;
    CAppModule m_Module;
    std::array<Slot, kMaxThreads> m_Slots;
    int32_t m_Count = 0;
    int32_t m_LastExitCode = 0;
    std::atomic<bool> m_ShutdownRequested{false};
    // Tasks posted to the main loop reach this object only while it lives.
    std::shared_ptr<CThreadManager*> m_Alive;
};
