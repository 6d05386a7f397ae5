/*
 * Drives the status bar's frame-rate display and the command line's measurements from the player's
 * frame record. Arm sets the tests up before the first open; after that OnFrame, on the control
 * thread, turns the record into figures, samples and the start-to-end frame test. The frame thread
 * handles the commands and the timer, and OnTimer prints the atomics that OnFrame last stored.
 * Finished speed tests come back through the ISpeedTestSink methods, which open the report's
 * address.
 */
#include "shell/measure/FrameMeter.h"

#include <cmath>
#include <vector>

#include "foundation/math/FloatToInt.h"
#include "playback/controller/FrameRecord.h"
#include "playback/player/Player.h"
#include "shell/app/WindowMessage.h"
#include "shell/measure/FrameDataReport.h"
#include "shell/prefs/FileVersion.h"
#include "shell/view/PlayerContainer.h"

namespace {

// Zero-based indexes into the four-part status bar that SetParts lays out; part 0 is the wide one
// on the left.
constexpr int32_t kRateLimiterPart = 1;
constexpr int32_t kFrameTimePart = 2;
constexpr int32_t kFiguresPart = 3;
constexpr int32_t kFrameTimeTextLimit = 15;

// The rate a frame time gives, truncated; 0 for no time.
int32_t RateOf(float scale, int32_t frameTime)
{
    // With a scale of 1,000,000 a frame time of 16,667 is 59.99 and shows as 59; the speed test's
    // samples in OnFrame are rounded instead and give 60.
    return frameTime > 0 ? FloatToInt(static_cast<double>(scale) / frameTime) : 0;
}

}  // namespace

CFrameMeter::CFrameMeter(IWindowBackend& backend, IFrameMeterHost& host) : m_Backend(backend), m_Host(host) {}

CFrameMeter::~CFrameMeter()
{
    // Does nothing when the close has already undone the toggle, since the count is then 0. The
    // backend must still be alive here.
    RestoreCapsLock();
}

void CFrameMeter::Arm(const COptionMap& options, const CSpeedometerSettings& speedometer)
{
    m_Speedometer = speedometer;
    if (options.Has(OPTION_SPEEDTEST) && !options.Get(OPTION_SPEEDTEST).IsEmpty()) {
        // Text that doesn't start with a number reads as 0 seconds, and the test then reports on
        // its first sample. "10" becomes 10,000 milliseconds.
        const int64_t seconds = std::atoll(options.Get(OPTION_SPEEDTEST).GetNarrowText());
        m_SpeedTest = std::make_unique<CSpeedTest>(*this, static_cast<int32_t>(seconds * 1000));
        m_SpeedTest->measureFrameRate = true;
        m_SpeedTestAddress = options.Get(OPTION_SPEEDTEST_URL);
    }
    if (options.Has(OPTION_LOADDURATION) && !options.Get(OPTION_LOADDURATION).IsEmpty()) {
        // Both measurements share one CSpeedTest. When only the load is measured the duration of 0
        // has no effect, because OnFrame adds samples only with measureFrameRate set.
        if (!m_SpeedTest)
            m_SpeedTest = std::make_unique<CSpeedTest>(*this, 0);
        m_SpeedTest->measureLoadDuration = true;
        m_LoadDurationAddress = options.Get(OPTION_LOADDURATION);
    }
}

void CFrameMeter::OnOpening(const CString& name)
{
    {
        std::lock_guard hold(m_NameLock);
        m_Name = name;
    }
    if (m_SpeedTest && m_SpeedTest->measureLoadDuration)
        m_SpeedTest->StartTimer();
}

void CFrameMeter::OnOpened()
{
    // A frame-rate test measures the presentation unpaced.
    if (!m_SpeedTest || !m_SpeedTest->measureFrameRate)
        return;
    if (CPlayerContainer* container = m_Host.GetMeteredContainer()) {
        int32_t off = 0;
        container->PlayerOption(CPlayer::kOptionPacing, &off);
    }
}

void CFrameMeter::OnFrame()
{
    CPlayerContainer* container = m_Host.GetMeteredContainer();
    CFrameRecord* record = nullptr;
    if (container)
        container->PlayerOption(CPlayer::kOptionFrameRecord, &record);
    // A record can only have come from a container, so the container needs no second null check in
    // this block.
    if (record && m_DisplayOn) {
        const float scale = record->GetMicrosecondsPerSecond();
        const CStatisticsRing& times = record->GetFrameTimes();
        m_Rate = RateOf(scale, times.GetAverage());
        // Minimum and maximum swap here: the longest frame time gives the lowest rate.
        m_Minimum = RateOf(scale, times.GetMaximum());
        m_Maximum = RateOf(scale, times.GetMinimum());
        m_Time = container->GetFixedTime();
    }
    // Frames drawn before the presentation has loaded count for neither test.
    if (m_SpeedTest && m_Loaded) {
        if (m_SpeedTest->measureFrameRate && record) {
            const int32_t last = record->GetPreviousWord(CFrameRecord::kFrameTime);
            m_SpeedTest->AddSample(last > 0 ? FloatToInt(record->GetMicrosecondsPerSecond() / last + 0.5) : 0);
        }
        // The count moves only after the load. Comparing with exactly 2 makes the call once, on
        // the second such frame, however many follow.
        if (m_SpeedTest->measureLoadDuration && ++m_FramesSeen == 2)
            m_SpeedTest->ReportLoadDuration();
    }
    if (record)
        RunFrameDataTest(*record);
}

void CFrameMeter::RunFrameDataTest(CFrameRecord& record)
{
    // The test passes through three stages over many calls: set the player up once, toggle Caps
    // Lock at the start frame, report at the end frame. A negative frame number or a frame time of
    // 0 or less in the settings leaves it off.
    const CSpeedometerSettings& s = m_Speedometer;
    if (s.startFrame < 0 || s.endFrame < 0 || s.frameTimeMs <= 0 || !m_Loaded || m_FrameDataDone)
        return;
    CPlayerContainer* container = m_Host.GetMeteredContainer();
    if (!m_FrameDataStarted) {
        m_FrameDataStarted = true;
        int32_t frameTime = s.frameTimeMs;
        int32_t off = 0;
        container->PlayerOption(CPlayer::kOptionFixedTimeStep, &frameTime);
        container->PlayerOption(CPlayer::kOptionPacing, &off);
        // The report looks both frames up in the history, so it has to be kept before the start
        // frame is reached.
        record.SetKeepHistory(true);
    }
    const int32_t last = record.GetPreviousWord(CFrameRecord::kFrameNumber);
    // The count check stops a second toggle when the start frame is seen again.
    if (last == s.startFrame && m_CapsToggled == 0)
        ToggleCapsLock();
    // Passing the end frame also ends the test, so a skipped frame number can't keep it running.
    // The lookup below still wants the exact frame and reports it as not found if it was never
    // stored.
    if (last < s.endFrame)
        return;
    // Set before the message box goes up, so that a further call returns at the top instead of
    // reporting again.
    m_FrameDataDone = true;
    bool found = false;
    const CString text = FormatFrameDataReport(s, FrameTimesOf(record.GetHistory(), s.startFrame),
                                               FrameTimesOf(record.GetHistory(), s.endFrame), found);
    // Caps Lock goes back whether or not the figures were found.
    RestoreCapsLock();
    m_Backend.MessageBox(kNoWindow, text, CString(u"Speed Test"), MB_ICONEXCLAMATION);
    m_Host.PostMeteredClose();
}

void CFrameMeter::ToggleCapsLock()
{
    // Counts only a toggle the backend says it made, so that RestoreCapsLock undoes no more than
    // that.
    if (m_Backend.ToggleCapsLock())
        ++m_CapsToggled;
}

void CFrameMeter::RestoreCapsLock()
{
    while (m_CapsToggled > 0) {
        --m_CapsToggled;
        m_Backend.ToggleCapsLock();
    }
}

bool CFrameMeter::OnCommand(uint32_t command)
{
    if (command == ID_SHOW_FRAME_RATE)
        OnShowFrameRate();
    else if (command == ID_TOGGLE_RATE_LIMITER)
        OnToggleRateLimiter();
    else if (command >= ID_FRAME_TIME_FIRST && command <= ID_NORMAL_FRAME_TIME)
        OnFrameTime(command);
    else
        return false;
    return true;
}

void CFrameMeter::SetParts(bool four, int32_t width)
{
    // Kept even without a window, because OnShowFrameRate and OnSize work from this flag.
    m_FourParts = four;
    const FrameWindowId window = m_Host.GetMeteredWindow();
    if (window == kNoWindow)
        return;
    // The numbers are the right edges of the parts, and -1 runs to the end of the bar. A width of
    // 800 gives edges at 450, 510 and 550, which leaves 250 for the figures.
    m_Backend.SetStatusParts(
        window, four ? std::vector<int32_t>{width - 350, width - 290, width - 250, -1} : std::vector<int32_t>{-1});
}

void CFrameMeter::OnShowFrameRate()
{
    const FrameWindowId window = m_Host.GetMeteredWindow();
    CWindowState state;
    const int32_t width = window != kNoWindow && m_Backend.GetWindowState(window, state) ? state.normal.Width() : 0;
    // The command is a toggle: the present layout decides the new state.
    const bool on = !m_FourParts;
    // Set before the status bar changes: whoever sees the parts change sees
    // the display's state with them.
    m_DisplayOn = on;
    SetParts(on, width);
    m_Host.SetFrameRateTimer(on);
    if (CPlayerContainer* container = m_Host.GetMeteredContainer()) {
        int32_t value = on ? 1 : 0;
        container->PlayerOption(CPlayer::kOptionSceneOption, &value);
    }
}

void CFrameMeter::OnSize(int32_t width)
{
    // The edges are measured from the right, so they must be set again for each new width; the
    // number of parts stays.
    SetParts(m_FourParts, width);
}

void CFrameMeter::OnToggleRateLimiter()
{
    CPlayerContainer* container = m_Host.GetMeteredContainer();
    int32_t limited = 0;
    // The state is asked of the player rather than remembered, since OnOpened and the frame test
    // switch pacing off too. Without an answer nothing changes.
    if (!container || !container->PlayerOption(CPlayer::kOptionIsPaced, &limited))
        return;
    int32_t wanted = limited != 0 ? 0 : 1;
    container->PlayerOption(CPlayer::kOptionPacing, &wanted);
    const FrameWindowId window = m_Host.GetMeteredWindow();
    if (window != kNoWindow)
        m_Backend.SetStatusText(window, kRateLimiterPart, CString(wanted != 0 ? u"" : u"MaxFPS"));
}

void CFrameMeter::OnFrameTime(uint32_t command)
{
    static constexpr int32_t kTimes[] = {1, 2, 4, 8, 15, 30, 60, 120, 240};
    const uint32_t item = command - ID_FRAME_TIME_FIRST;
    // The fifth command gives 15 and the text "15ms". An item past the table gives 0, which is
    // passed on as the fixed step and clears the text.
    int32_t frameTime = item < std::size(kTimes) ? kTimes[item] : 0;
    const CString text = frameTime > 0 ? CString::Formatted(u"%ldms", frameTime) : CString();
    if (CPlayerContainer* container = m_Host.GetMeteredContainer())
        container->PlayerOption(CPlayer::kOptionFixedTimeStep, &frameTime);
    const FrameWindowId window = m_Host.GetMeteredWindow();
    if (window != kNoWindow)
        m_Backend.SetStatusText(window, kFrameTimePart, text.Mid(0, kFrameTimeTextLimit));
}

void CFrameMeter::OnTimer()
{
    const FrameWindowId window = m_Host.GetMeteredWindow();
    if (!m_DisplayOn || window == kNoWindow)
        return;
    // The four figures are loaded one by one, so they may come from neighbouring frames. The
    // precision pads with zeros: a rate of 59 prints as 059.
    m_Backend.SetStatusText(window, kFiguresPart,
                            CString::Formatted(u"FPS: %.3ld [Min:%.3ld Max:%.3ld], Time: %.8ld", m_Rate.load(),
                                               m_Minimum.load(), m_Maximum.load(), m_Time.load()));
}

void CFrameMeter::ReportSpeedTest(const CString& query)
{
    // The close is only posted, so this call still goes on to open the report.
    m_Host.PostMeteredClose();
    CNavigateRequest request;
    request.url = m_SpeedTestAddress + query;
    request.target = CString(u"_blank");
    m_Host.OpenReport(request);
}

void CFrameMeter::ReportLoadDuration(const CString& query)
{
    // With a frame-rate test running too, that one closes the frame.
    if (!m_SpeedTest || !m_SpeedTest->measureFrameRate)
        m_Host.PostMeteredClose();
    CNavigateRequest request;
    request.url = m_LoadDurationAddress + query;
    request.target = CString(u"_blank");
    m_Host.OpenReport(request);
}

CString CFrameMeter::GetPresentationName()
{
    // Copies the name under the lock, because OnOpening may replace it on the frame thread while a
    // report is being built.
    std::lock_guard hold(m_NameLock);
    return m_Name;
}

CString CFrameMeter::GetBuildVersion()
{
    // Read from the program's file once; the reports run on the control thread.
    static const CString version = GetProgramVersion().ToString();
    return version;
}
