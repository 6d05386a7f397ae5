// The frame tests' fixture: one process-wide setting per test (a settings
// store in memory, headless players, the frames' sockets in a folder of the
// test's own) and ways to run frames and watch their windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BuiltInScene.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "platform/services/DesktopPlayerServices.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "shell/app/ManagerRun.h"
#include "shell/app/ThreadManager.h"
#include "shell/frame/LoadRequestChannel.h"
#include "shell/view/PlayerServicesMaker.h"
#include "zmfile/writer/MediaFileSave.h"

using Backend = CHeadlessWindowBackend;

const CString kRecentKey(u"Software\\Zevro\\ZMPlayer\\MRU\\Recent Document List");

class MainFrameTest : public testing::Test {
protected:
    MainFrameTest()
    {
        SetRegistryStore(m_Store);
        SetPlayerServicesMaker([] { return CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless); });
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr)
            m_SavedRuntime = runtime;
        ::setenv("XDG_RUNTIME_DIR", m_Runtime.Path().c_str(), 1);
        m_Backend.SetWorkArea({0, 0, 1280, 800});
    }
    ~MainFrameTest() override
    {
        SetPlayerServicesMaker(nullptr);
        SetRegistryStore(nullptr);
        if (m_SavedRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_SavedRuntime.c_str(), 1);
    }

    // A presentation file in the test's folder.
    CString Fixture(const std::string& name)
    {
        const std::string path = m_Files.Of(name);
        SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), CString::FromAnsi(path.c_str()), EMediaFileIds::kGuids);
        return CString::FromAnsi(path.c_str());
    }

    // Runs one frame with the command line while the driver works from
    // another thread; the frames left open are closed after it.
    int32_t RunWith(const std::string& commandLine, const std::function<void()>& driver)
    {
        CThreadManager manager(m_Backend);
        return RunManagerWith(m_Backend, manager, commandLine, driver);
    }

    // The live frame window, once there is one.
    FrameWindowId LiveWindow()
    {
        FrameWindowId found = kNoWindow;
        Backend::WaitUntil([&] {
            for (const auto& window : m_Backend.GetWindows())
                if (!window.destroyed && window.shown)
                    found = window.id;
            return found != kNoWindow;
        });
        return found;
    }
    CString TitleOf(FrameWindowId window)
    {
        for (const auto& record : m_Backend.GetWindows())
            if (record.id == window)
                return record.title;
        return CString();
    }
    bool WaitForTitle(FrameWindowId window, const std::string& title)
    {
        return Backend::WaitUntil([&] { return TitleOf(window).ToUtf8() == title; }, 30000);
    }
    CString StoredRecent(int32_t number)
    {
        CString value;
        CRegistrySettings settings(CRegistryKey::CurrentUser(), kRecentKey);
        return settings.GetString(CString::Formatted(u"Document%d", number), CString());
    }
    // The one frame socket of the test's folder.
    std::string FrameSocket()
    {
        std::vector<std::string> sockets;
        Backend::WaitUntil([&] {
            sockets = ListLoadRequestSockets();
            return sockets.size() == 1;
        });
        return sockets.size() == 1 ? sockets[0] : std::string();
    }

    std::shared_ptr<CMemoryRegistryStore> m_Store = std::make_shared<CMemoryRegistryStore>();
    CScratchDirectory m_Runtime;
    CScratchDirectory m_Files;
    std::string m_SavedRuntime;
    Backend m_Backend;
};
