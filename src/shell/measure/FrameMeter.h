// The frame's measuring tools: the frame-rate display in the status bar, the
// rate limiter and fixed frame-time commands, and the command line's speed
// tests ("-speedTest", "-loadDuration", "-speedo") with their reports.
//
// OnFrame runs on the player's control thread after every frame; commands,
// timers and opens run on the frame thread. The figures the display shows
// and the flags both threads read are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "shell/app/WindowBackend.h"
#include "shell/measure/SpeedTest.h"
#include "shell/options/FrameOptions.h"
#include "shell/options/OptionMap.h"

class CPlayerContainer;
struct CNavigateRequest;

// The frame-rate display's timer.
constexpr uintptr_t kFrameRateTimer = 1;

// What the meter needs of its frame.
class IFrameMeterHost {
public:
    virtual ~IFrameMeterHost() = default;
    // The frame's container; null before the view exists.
    virtual CPlayerContainer* GetMeteredContainer() = 0;
    virtual FrameWindowId GetMeteredWindow() = 0;
    // Any thread: posts WM_CLOSE (wParam 0) to the frame.
    virtual void PostMeteredClose() = 0;
    // Frame thread: timer 1 every 250 milliseconds, or none.
    virtual void SetFrameRateTimer(bool on) = 0;
    virtual void OpenReport(const CNavigateRequest& request) = 0;
};

class CFrameMeter : public ISpeedTestSink {
public:
    CFrameMeter(IWindowBackend& backend, IFrameMeterHost& host);
    ~CFrameMeter() override;
    CFrameMeter(const CFrameMeter&) = delete;
    CFrameMeter& operator=(const CFrameMeter&) = delete;

    // Frame thread, before the first open: arms the tests the options ask for.
    void Arm(const COptionMap& options, const CSpeedometerSettings& speedometer);
    // Frame thread: an open of the name starts; a successful one has happened.
    void OnOpening(const CString& name);
    void OnOpened();
    // Any thread: the presentation has loaded (never cleared).
    void OnLoaded() { m_Loaded = true; }
    // Control thread, after every frame.
    void OnFrame();
    // Frame thread: true for a command of the meter.
    bool OnCommand(uint32_t command);
    void OnTimer();
    void OnSize(int32_t width);
    // Frame thread, at close: Caps Lock goes back to how the measurement found it.
    void RestoreCapsLock();

    bool IsDisplayOn() const { return m_DisplayOn; }
    const CSpeedTest* GetSpeedTest() const { return m_SpeedTest.get(); }

    // ISpeedTestSink.
    void ReportSpeedTest(const CString& query) override;
    void ReportLoadDuration(const CString& query) override;
    CString GetPresentationName() override;
    CString GetBuildVersion() override;

private:
    void OnShowFrameRate();
    void OnToggleRateLimiter();
    void OnFrameTime(uint32_t command);
    void SetParts(bool four, int32_t width);
    void RunFrameDataTest(class CFrameRecord& record);
    void ToggleCapsLock();

    IWindowBackend& m_Backend;
    IFrameMeterHost& m_Host;
    std::atomic<bool> m_DisplayOn{false};
    bool m_FourParts = false;
    std::atomic<int32_t> m_Rate{0};
    std::atomic<int32_t> m_Minimum{0};
    std::atomic<int32_t> m_Maximum{0};
    std::atomic<int32_t> m_Time{0};

    // Set before the player runs; then the control thread's.
    std::unique_ptr<CSpeedTest> m_SpeedTest;
    CString m_SpeedTestAddress;
    CString m_LoadDurationAddress;
    CSpeedometerSettings m_Speedometer;
    int32_t m_FramesSeen = 0;
    bool m_FrameDataStarted = false;
    bool m_FrameDataDone = false;
    std::atomic<bool> m_Loaded{false};
    // Read by the reports on the control thread.
    std::mutex m_NameLock;
    CString m_Name;
    // Toggles made and not yet undone (at most 1).
    std::atomic<int32_t> m_CapsToggled{0};
};
