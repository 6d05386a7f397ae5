// A presentation's name that is not UTF-8 names its own file from every way
// into the frame: the command line, "startup.cfg", a drop and another
// program's request. Beside "a\xFF.zm" lies "a<U+FFFD>.zm", the file such a
// name would have become as text; the one named plays, or the error screen
// shows when it cannot, never the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shell/app/FrameOnLoop.h"
#include "shell/app/MainFrameFixture.h"
#include "shell/frame/LoadRequestChannel.h"
#include "shell/view/PlayerContainer.h"
#include "shell/view/PlayerView.h"

namespace {

constexpr const char* kStrayByte = "a\xFF.zm";
constexpr const char* kReplaced = "a\xEF\xBF\xBD.zm";

struct CWayIn {
    const char* how;
    // The frame's command line; then what opens the name afterwards, if anything.
    const char* commandLine;
    std::function<void(CFrameOnLoop&, const CString& path)> open;
};

TEST_F(MainFrameTest, ANameThatIsNotUtf8OpensItsOwnFileFromEveryWayIn)
{
    // The folder's name is not UTF-8 either.
    const std::string folder = m_Files.Of("d\xFE");
    std::filesystem::create_directories(folder);
    Fixture("good.zm");
    const std::string good = m_Files.Read("good.zm");
    const std::string broken = good.substr(0, good.size() / 2);

    const CWayIn ways[] = {
        {"command line", nullptr, nullptr},
        {"startup.cfg", "", nullptr},
        // As the window tells the frame (a real drop's URL: the desktop test).
        {"drop", "-i", [&](CFrameOnLoop& f, const CString& path) { f.frame.OnFilesDropped({path}); }},
        {"request", "-i",
         [&](CFrameOnLoop&, const CString& path) {
             int32_t result = -1;
             EXPECT_TRUE(SendLoadRequest(FrameSocket(), CLoadRequest{CLoadRequest::kOpen, 1, path}, result));
         }},
    };
    const struct {
        const char* named;
        const char* other;
        const std::string* namedBytes;  // null: no such file
        const std::string* otherBytes;
    } files[] = {
        {kStrayByte, kReplaced, &good, &broken},
        {kStrayByte, kReplaced, nullptr, &good},
        {kReplaced, kStrayByte, &good, &broken},
    };
    for (const auto& file : files) {
        for (const CWayIn& way : ways) {
            SCOPED_TRACE(std::string(way.how) + ", " + (file.namedBytes ? "" : "missing ") + file.named);
            std::filesystem::remove(folder + "/" + file.named);
            if (file.namedBytes)
                m_Files.Write(std::string("d\xFE/") + file.named, *file.namedBytes);
            m_Files.Write(std::string("d\xFE/") + file.other, *file.otherBytes);
            m_Files.Write("d\xFE/startup.cfg",
                          std::string("[Version]\nFileVersion=1\n[Presentation]\nFile=") + file.named + "\n");
            const CString base = CString::FromAnsi((folder + "/").c_str());
            const CString path = CString::FromAnsi((folder + "/" + file.named).c_str());
            const std::string commandLine =
                way.commandLine ? std::string(way.commandLine) : std::string(file.named) + " -i";
            CFrameOnLoop f(m_Backend, commandLine, base);
            if (way.open)
                way.open(f, path);
            const FrameWindowId window = f.frame.GetWindow();
            if (file.namedBytes) {
                EXPECT_TRUE(WaitForTitle(window, std::string(file.named) + " - Zevro Player 3"))
                    << TitleOf(window).ToUtf8();
                EXPECT_FALSE(f.frame.GetView()->GetContainer().HasError());
            } else {
                EXPECT_TRUE(Backend::WaitUntil([&] { return f.frame.GetView()->GetContainer().HasError(); }));
                EXPECT_TRUE(f.HandledWhatWasPosted());
                EXPECT_EQ(TitleOf(window).ToUtf8(), "Zevro Player 3");
            }
        }
    }
}

}  // namespace
