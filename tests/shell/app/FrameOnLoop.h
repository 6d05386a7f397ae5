// A frame made on the test's thread over a backend, its loop then run on a
// thread of its own, so that a test can post it what its menus would send.
// Frame tests install a settings store and the players' services first.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "shell/app/MainFrame.h"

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

    // Whether the loop has handled everything posted to it before this call:
    // a marker posted behind it comes back within the limit. A marker that
    // did not come back is left to the loop rather than freed under it.
    bool HandledWhatWasPosted(int32_t milliseconds = 60000)
    {
        struct CMarker : IMessageTarget {
            std::atomic<bool> handled{false};
            intptr_t HandleMessage(uint32_t, uintptr_t, intptr_t) override
            {
                handled = true;
                return 0;
            }
        };
        auto marker = std::make_unique<CMarker>();
        if (!loop.PostMessage(marker.get(), WM_NULL))
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!marker->handled) {
            if (std::chrono::steady_clock::now() >= end) {
                marker.release();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};
