/*
 * Runs whole command lines through ParseCommandLine and reads the renderer switches back from the
 * map it fills, so the parser and the reader have to agree on the spelling of each switch.
 */
#include "shell/options/RendererSwitchOptions.h"

#include <gtest/gtest.h>

#include "shell/options/FrameOptions.h"

namespace {

TEST(RendererSwitchOptions, TheCommandLineSwitchesReachTheNegotiation)
{
    struct Case {
        const char* line;
        bool direct3D7Off, openGLOff, softwareOff;
    };
    const Case cases[] = {
        {"", false, false, false},
        {"-GL_OFF", false, true, false},
        {"-DX7_OFF -SW_OFF", true, false, true},
        {"-gl_off", false, false, false},  // the switches are spelled exactly
    };
    for (const Case& test : cases) {
        // A fresh frame for each case, so that a switch from one line can't carry over into the
        // next.
        CFrameOptions frame;
        ParseCommandLine(frame, test.line, CString(u"/"));
        const RendererSwitches off = RendererSwitchesOf(frame.commandLineMap);
        EXPECT_EQ(off.direct3D7Off, test.direct3D7Off) << test.line;
        EXPECT_EQ(off.openGLOff, test.openGLOff) << test.line;
        EXPECT_EQ(off.softwareOff, test.softwareOff) << test.line;
    }
}

}  // namespace
