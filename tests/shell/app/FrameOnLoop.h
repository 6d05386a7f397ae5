// A frame made on the test's thread over a backend, its loop then run on a
// thread of its own, so that a test can post it what its menus would send.
// Frame tests install a settings store and the players' services first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "shell/app/MainFrame.h"
#include "shell/app/RunOnLoop.h"

struct CFrameOnLoop {
    CMessageLoop loop;
    CMainFrame frame;
    std::thread thread;

    // base: the folder the frame takes relative names and "startup.cfg" from,
    // the working folder unless given.
    CFrameOnLoop(IWindowBackend& backend, const std::string& commandLine, CString base = GetFrameBase())
        : frame(backend)
    {
        ParseCommandLine(frame.GetOptions(), commandLine, base);
        EXPECT_TRUE(frame.Create(loop, {0, 0, 640, 480}, base));
        backend.ShowWindow(frame.GetWindow(), SW_SHOWNORMAL);
        frame.CreateView(base);
        thread = std::thread([this] { loop.Run(); });
    }
    ~CFrameOnLoop()
    {
        loop.PostMessage(&frame, WM_CLOSE, 1);
        thread.join();
    }
    CFrameOnLoop(const CFrameOnLoop&) = delete;
    CFrameOnLoop& operator=(const CFrameOnLoop&) = delete;
    void Command(uint32_t id) { loop.PostMessage(&frame, WM_COMMAND, id); }

    // Whether the loop has handled everything posted to it before this call.
    bool HandledWhatWasPosted()
    {
        return RunOnLoop(loop, [] {});
    }
};
