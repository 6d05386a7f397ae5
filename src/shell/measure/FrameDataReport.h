// The text of the "-speedo" measurement: frames start to end played at a
// fixed frame time, with the control thread's and the wall-clock's seconds.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/text/CString.h"
#include "playback/controller/FrameRecord.h"
#include "shell/options/FrameOptions.h"

// Microseconds a stored frame block holds (0 for a frame never stored).
struct CFrameTimes {
    int64_t wallClock = 0;
    int64_t thread = 0;
};
CFrameTimes FrameTimesOf(const std::map<int32_t, CFrameRecord::Block>& history, int32_t frame);

// The report; found is false for the "Frame data error" text.
CString FormatFrameDataReport(const CSpeedometerSettings& settings, const CFrameTimes& start, const CFrameTimes& end,
                              bool& found);
