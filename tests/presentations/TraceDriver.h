// Runs a ".zm" file in a headless player and writes down what happens, one
// line per host call and per event heard, so that whole presentations can be
// compared with an expected trace kept beside their test.
//
// The player is threaded as in the product, with a manual time source (no
// wall-clock time reaches the presentation), no frame pacing, the DOM manager
// running the presentation's scripts (or, for traces that want no scripts, a
// script manager that only writes down the frame and load events it hears),
// and a render context that draws nothing. The
// file is opened asynchronously; once its load has ended the presentation
// gets the fixed time step and the player is stepped frame by frame.
//
// Lines carry no addresses, times or process-wide ids: the opened
// presentation's id reads "<id>".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/traversal/PixelRect.h"

class CPlayer;
class IVideoGraphFactory;

namespace tracetest {

// A command the host sends the presentation's scripts before a frame.
struct CTraceCommand {
    int32_t beforeFrame = 0;
    std::u16string command;
    std::u16string parameter;
};

// A left click the view hands the player before a frame, at a point of the
// view in window pixels.
struct CTraceClick {
    int32_t beforeFrame = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct CTraceOptions {
    int32_t frames = 0;
    int32_t fixedTimeStep = 40;
    // False: no scripts run; the frame and load events are traced instead.
    bool scripting = true;
    // The player's client mode while the trace runs (0x40 switches scripting
    // off); back to 0 after.
    int32_t clientMode = 0;
    // Host text the test's thread hands the player after the frames; each
    // call's answer and result text make one line:
    // EvaluateScript(<answer>, "<result>").
    std::vector<std::u16string> hostScripts;
    std::vector<CTraceCommand> hostCommands;
    std::vector<CTraceClick> clicks;
    // Where the pointer is over the view, in window pixels; -1 for outside.
    int32_t mouseX = -1;
    int32_t mouseY = -1;
    // After each frame, one line per item the frame drew with the model
    // renderer: Drawn(<frame>, "model", x, y, z), the translation of its
    // world transform.
    bool traceDrawnItems = false;
    // Wall-clock milliseconds to wait after each frame, for work that runs
    // on threads of its own at their own pace (the sound device).
    int32_t waitAfterFrameMs = 0;
    // What such work ends with: after the frames above, frames go on until
    // a line of the trace holds this text, for at most a minute, however
    // slowly that work runs.
    std::string untilTraced;
    // Once a line of the trace holds this text, the player restarts the
    // presentation as Ctrl+R does (once), and only lines traced after that
    // count for untilTraced.
    std::string restartWhenTraced;
    CPixelRect view{0, 0, 320, 240};
    // The player's video backend; none when null.
    std::shared_ptr<IVideoGraphFactory> videoBackend;
    // Runs on the test's thread after the frames and host scripts, while
    // the player and its presentation are whole and the control thread
    // waits for a step.
    std::function<void(CPlayer&)> afterFrames;
    // The same after each frame, with the frame's number (from 0).
    std::function<void(int32_t, CPlayer&)> afterFrame;
    // Where the presentation is said to come from: what its relative
    // addresses resolve against.
    std::u16string address = u"file:///trace.zm";
};

struct CTraceResult {
    std::string text;
    // After the last frame, as the player answers it.
    int32_t presentationTime = 0;
    // False when the load did not end or a frame did not finish in time.
    bool completed = false;
};

CTraceResult RunTrace(const std::vector<uint8_t>& file, const CTraceOptions& options);

// The expected trace stored under tests/presentations/<name>; empty when absent.
std::string ReadExpectedTrace(const std::string& name);

}  // namespace tracetest
