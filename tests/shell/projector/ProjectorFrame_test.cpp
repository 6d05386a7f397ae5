// A projector made from the test build's player and a writer-made
// presentation, started with no arguments on the headless backend.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "BuiltInScene.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/bytes/FileStream.h"
#include "platform/services/DesktopPlayerServices.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "shell/app/FrameThread.h"
#include "shell/app/MainFrame.h"
#include "shell/app/ManagerRun.h"
#include "shell/app/ThreadManager.h"
#include "shell/frame/FrameTexts.h"
#include "shell/projector/AppendedPresentation.h"
#include "shell/projector/Projector.h"
#include "shell/projector/RunningProjector.h"
#include "shell/view/PlayerServicesMaker.h"
#include "shell/view/PlayerView.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

using Backend = CHeadlessWindowBackend;

// A projector of the test build's player with a red-bordered presentation,
// named "Tour"; the executable path of the frames points at it meanwhile.
class ProjectorFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), m_Directory.TextOf("red.zm"), EMediaFileIds::kGuids);
        CProjectorInfo info;
        info.name = u"Tour";
        CProjector writer(CString(ZMPLAYER_PATH), m_Directory.TextOf("tour"), m_Directory.TextOf("red.zm"), info, 0);
        ASSERT_TRUE(writer.LoadSources());
        CFileOutputStream output(m_Directory.TextOf("tour"), false);
        writer.Write(output);
        output.Close();
        SetRunningExecutablePath(m_Directory.Of("tour"));
        SetProjectorReader(&ReadRunningProjector);
    }
    void TearDown() override
    {
        SetRunningExecutablePath(std::string());
        SetProjectorReader(nullptr);
        SetPlayerServicesMaker(nullptr);
    }

    CScratchDirectory m_Directory;
};

// Runs one frame of the real frame logic on this thread and waits for its
// player to show the presentation's red border above and below the scene.
bool ShowsRedBands(CPlayerContainer& container)
{
    constexpr int32_t kWidth = Backend::kViewWidth;
    constexpr int32_t kHeight = Backend::kViewHeight;
    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
    auto redAt = [&](int32_t row) {
        const uint8_t* p = &bgra[(static_cast<size_t>(row) * kWidth + kWidth / 2) * 4];
        return std::abs(p[2] - 192) <= 3 && p[1] <= 3 && p[0] <= 3;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (container.ReadPixels(bgra.data(), 0, 0, kWidth, kHeight) && redAt(2) && redAt(kHeight - 3))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(ProjectorFrameTest, PlaysItsPresentationAfterTheSplash)
{
    SetPlayerServicesMaker([] { return CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless); });
    for (const char* line : {"", "-d splash"}) {
        Backend backend;
        CMessageLoop loop;
        CMainFrame frame(backend);
        const CString base = GetFrameBase();
        ParseCommandLine(frame.GetOptions(), line, base);
        CProjectorRead read = ReadRunningProjector();
        ASSERT_FALSE(read.failed);
        ASSERT_NE(read.presentation, nullptr);
        frame.SetProjector(std::move(read.presentation));
        ASSERT_TRUE(frame.Create(loop, CWindowRect{}, base));
        frame.CreateView(base);
        ASSERT_NE(frame.GetView(), nullptr);
        CPlayerContainer& container = frame.GetView()->GetContainer();
        EXPECT_TRUE(container.IsOpened()) << line;
        // The program's own presentation: it starts programs without asking.
        EXPECT_EQ(frame.GetScriptHostObject().GetOriginPolicy()->GetOrigin(), EContentOrigin::kProgram);
        // The built-in presentation is the splash, unless switched off.
        EXPECT_EQ(container.GetLoadBuiltIn(), *line == '\0') << line;
        EXPECT_TRUE(ShowsRedBands(container)) << line;
        EXPECT_EQ(backend.GetWindows()[0].title.ToUtf8(), "Tour");
        frame.DestroyWindow();
    }
}

TEST_F(ProjectorFrameTest, TheFrameThreadStartsInProjectorModeOrEndsWithTheErrorBox)
{
    {
        Backend backend;
        CThreadManager manager(backend);
        // The copy reads its whole image first, which takes long on a busy machine.
        EXPECT_EQ(
            RunManagerWith(
                backend, manager, "",
                [&] { EXPECT_TRUE(Backend::WaitUntil([&] { return backend.GetLiveWindowCount() == 1; }, 120000)); }),
            0);
        ASSERT_EQ(backend.GetWindows().size(), 1u);
        EXPECT_EQ(backend.GetWindows()[0].title.ToUtf8(), "Tour");
    }
    // The same projector with its image size reaching before the file's start.
    std::filesystem::copy_file(m_Directory.Of("tour"), m_Directory.Of("damaged"));
    const auto sizeAt = std::filesystem::file_size(m_Directory.Of("damaged")) - 24 - 2 * 4 - 4 -
                        std::filesystem::file_size(m_Directory.Of("red.zm")) - 4;
    std::fstream patch(m_Directory.Of("damaged"), std::ios::in | std::ios::out | std::ios::binary);
    patch.seekp(static_cast<std::streamoff>(sizeAt));
    patch.write("\xf0\xff\xff\xff", 4);
    patch.close();
    SetRunningExecutablePath(m_Directory.Of("damaged"));
    Backend backend;
    CThreadManager manager(backend);
    EXPECT_EQ(manager.Run({}, SW_SHOWNORMAL), 0);
    EXPECT_TRUE(backend.GetWindows().empty());
    ASSERT_EQ(backend.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(backend.GetMessageBoxes()[0].text.ToU16String(), kProjectorErrorText);
    EXPECT_EQ(backend.GetMessageBoxes()[0].caption.ToU16String(), kProjectorErrorCaption);
    EXPECT_EQ(backend.GetMessageBoxes()[0].style, MB_ICONHAND);
}

}  // namespace
