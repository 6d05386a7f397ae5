/*
 * Turns two stored frame blocks into the text of a speed measurement. FrameTimesOf reads a frame's
 * two 64-bit times out of its block, and FormatFrameDataReport subtracts the start's times from
 * the end's to get seconds, rate and efficiency. A wall clock of 0 stands for a missing frame all
 * the way through.
 */
#include "shell/measure/FrameDataReport.h"

#include <cmath>

#include "foundation/math/FloatToInt.h"

namespace {

int64_t Joined(const CFrameRecord::Block& block, int32_t lowWord)
{
    // The unsigned casts keep a negative low word from spreading its sign over the high half:
    // words -1 and 1 join to 0x1FFFFFFFF.
    const uint64_t low = static_cast<uint32_t>(block[static_cast<size_t>(lowWord)]);
    const uint64_t high = static_cast<uint32_t>(block[static_cast<size_t>(lowWord + 1)]);
    return static_cast<int64_t>(high << 32 | low);
}

}  // namespace

CFrameTimes FrameTimesOf(const std::map<int32_t, CFrameRecord::Block>& history, int32_t frame)
{
    const auto found = history.find(frame);
    if (found == history.end())
        return {};
    return {Joined(found->second, CFrameRecord::kStartTimeLow), Joined(found->second, CFrameRecord::kTickValueA)};
}

CString FormatFrameDataReport(const CSpeedometerSettings& settings, const CFrameTimes& start, const CFrameTimes& end,
                              bool& found)
{
    found = start.wallClock != 0 && end.wallClock != 0;
    if (!found) {
        CString text(u"Frame data error:\n");
        if (start.wallClock == 0)
            text = text + CString(u"Start frame data not found.\n");
        if (end.wallClock == 0)
            text = text + CString(u"End frame data not found.\n");
        return text;
    }
    // Counts the steps between the two frames, not both ends: 10 to 110 is 100 frames, which over
    // 4,000,000 microseconds gives 25.0 FPS.
    const int32_t frames = settings.endFrame - settings.startFrame;
    const int64_t wallClock = end.wallClock - start.wallClock;
    const double real = static_cast<double>(wallClock) * 0.000001;
    const double thread = static_cast<double>(end.thread - start.thread) * 0.000001;
    // Two frames stamped in the same microsecond give no rate rather than a division by zero.
    const double rate = wallClock > 0 ? frames * 1000000.0 / static_cast<double>(wallClock) : 0.0;
    CString text = CString::Formatted(
        u"%ld Frames (%ld-%ld) with %ldms frame time.\nThread: %2.2f sec\nReal:  %2.2f "
        u"sec (%2.1f FPS)",
        frames, settings.startFrame, settings.endFrame, settings.frameTimeMs, thread, real, rate);
    // The second test keeps a zero time out of the division. Halves round up: a reference of 5
    // over 8 real seconds is 62.5, reported as 63%.
    if (settings.referenceTime > 0 && real > 0)
        text = text + CString::Formatted(u"\nEfficiency: %ld%%",
                                         FloatToInt(std::floor(settings.referenceTime / real * 100.0 + 0.5)));
    return text;
}
