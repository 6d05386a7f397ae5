/*
 * Checks how a frame window's placement gets its default, is stored as a 44-byte binary registry
 * value, is read back and is applied to a window. Placements are saved and loaded through an
 * in-memory registry store that the fixture installs, and applied to a headless backend that
 * records what the window was told. A load that is refused leaves the placement as it was, so the
 * default made from the work area serves as the fallback.
 */
#include "shell/frame/WindowPlacement.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/settings/MemoryRegistryStore.h"
#include "platform/window/HeadlessWindowBackend.h"

namespace {

const CString kKey(u"Software\\Zevro\\ZMPlayer\\");
const CString kPrefix(u"MainFrame");

class WindowPlacementTest : public testing::Test {
protected:
    WindowPlacementTest() { SetRegistryStore(m_Store); }
    ~WindowPlacementTest() override { SetRegistryStore(nullptr); }

    // Plants raw bytes under the value name that Load derives from kPrefix. This bypasses Save, so
    // a test can give a length, type or rectangle that Save would not normally produce.
    void Store(std::vector<uint8_t> bytes, uint32_t type = kRegBinary)
    {
        m_Store->CreateKey(ERegistryHive::CurrentUser, "Software\\Zevro\\ZMPlayer");
        m_Store->SetValue(ERegistryHive::CurrentUser, "Software\\Zevro\\ZMPlayer", "MainFrameWindowPlacement",
                          CRegistryValue{type, std::move(bytes)});
    }

    std::shared_ptr<CMemoryRegistryStore> m_Store = std::make_shared<CMemoryRegistryStore>();
};

TEST_F(WindowPlacementTest, TheDefaultIsTheWorkAreaLessAHundredPixelsAndSavesAs44LittleEndianBytes)
{
    CWindowPlacement placement(CWindowRect{0, 30, 1920, 1080});
    // Nothing is stored yet, so Load fails and the default stays: left 0 + 100, top 30 + 100,
    // right 1920 - 100, bottom 1080 - 100.
    EXPECT_FALSE(placement.Load(kKey, kPrefix));
    EXPECT_EQ(placement.normal.left, 100);
    EXPECT_EQ(placement.normal.top, 130);
    EXPECT_EQ(placement.normal.right, 1820);
    EXPECT_EQ(placement.normal.bottom, 980);

    // The values make sign and byte order visible: -20 is 0xFFFFFFEC and must be stored as EC FF
    // FF FF, and 0x01020304 as 4, 3, 2, 1.
    placement.normal = {-20, 5, 300, 0x01020304};
    placement.showCommand = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(placement.Save(kKey, kPrefix));
    CRegistryValue stored;
    ASSERT_EQ(m_Store->QueryValue(ERegistryHive::CurrentUser, "Software\\Zevro\\ZMPlayer", "MainFrameWindowPlacement",
                                  stored),
              kRegSuccess);
    EXPECT_EQ(stored.type, kRegBinary);
    ASSERT_EQ(stored.data.size(), 44u);
    // The record starts with its own length. The show command is at byte 8, and the rectangle
    // fills the last 16 bytes: left at 28, top at 32, right at 36 and bottom at 40.
    EXPECT_EQ(stored.data[0], 44);
    EXPECT_EQ(stored.data[8], 3);
    EXPECT_EQ((std::vector<uint8_t>(stored.data.begin() + 28, stored.data.begin() + 32)),
              (std::vector<uint8_t>{0xEC, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ((std::vector<uint8_t>(stored.data.begin() + 40, stored.data.end())), (std::vector<uint8_t>{4, 3, 2, 1}));

    // A different work area gives a different default, so equal bytes afterwards can only come
    // from the stored value.
    CWindowPlacement loaded(CWindowRect{0, 0, 800, 600});
    ASSERT_TRUE(loaded.Load(kKey, kPrefix));
    EXPECT_EQ(loaded.ToBytes(), placement.ToBytes());
}

TEST_F(WindowPlacementTest, ALongerValueIsRefusedAndAShorterOneOverwritesOnlyTheLeadingFields)
{
    CWindowPlacement placement(CWindowRect{0, 0, 1000, 800});
    Store(std::vector<uint8_t>(48, 1));
    EXPECT_FALSE(placement.Load(kKey, kPrefix));
    EXPECT_EQ(placement.showCommand, SW_SHOWNORMAL);

    // Length, flags and a minimised show command; the rectangle stays the default.
    Store({44, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0});
    // Twelve bytes cover just the first three fields. Left 100 and bottom 700 are still the
    // default for a work area of 1000 by 800.
    ASSERT_TRUE(placement.Load(kKey, kPrefix));
    EXPECT_EQ(placement.showCommand, SW_SHOWMINIMIZED);
    EXPECT_EQ(placement.normal.left, 100);
    EXPECT_EQ(placement.normal.bottom, 700);

    // A rectangle of no size cannot be shown: the record stays as it was.
    CWindowPlacement empty(CWindowRect{0, 0, 1000, 800});
    std::array<uint8_t, 44> bytes = empty.ToBytes();
    // Left is 100 in the default, so right becomes 100 too and the width is zero.
    std::copy(bytes.begin() + 28, bytes.begin() + 32, bytes.begin() + 36);  // right = left
    Store(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_FALSE(empty.Load(kKey, kPrefix));
    // The width is still 900 - 100, so the refused bytes did not reach the rectangle.
    EXPECT_EQ(empty.normal.Width(), 800);

    // Text of the right size is no placement.
    CWindowPlacement other(CWindowRect{0, 0, 1000, 800});
    Store(std::vector<uint8_t>(44, 0x31), kRegSz);
    EXPECT_FALSE(other.Load(kKey, kPrefix));
}

TEST_F(WindowPlacementTest, ApplyingBringsAMinimisedWindowBackNormalAndKeepsAMaximisedOne)
{
    // The saved command counts only when the thread's command is SW_SHOWNORMAL, and then a
    // minimised one is turned into normal so that the window does not start out of sight.
    struct Case {
        int32_t saved;
        int32_t threadShow;
        int32_t shown;
    };
    const Case cases[] = {
        {SW_SHOWMINIMIZED, SW_SHOWNORMAL, SW_SHOWNORMAL},
        {SW_MINIMIZE, SW_SHOWNORMAL, SW_SHOWNORMAL},
        {SW_SHOWMAXIMIZED, SW_SHOWNORMAL, SW_SHOWMAXIMIZED},
        {SW_SHOWNORMAL, SW_SHOWNORMAL, SW_SHOWNORMAL},
        // Any other command of the thread is used as given.
        {SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED, SW_SHOWMINIMIZED},
    };
    for (const Case& c : cases) {
        // Each case has its own backend, so the first window in its list is the one created here.
        CHeadlessWindowBackend backend;
        const FrameWindowId window = backend.CreateFrameWindow(nullptr, {});
        CWindowPlacement placement(CWindowRect{0, 0, 1000, 800});
        placement.showCommand = c.saved;
        placement.Apply(backend, window, c.threadShow);
        const auto record = backend.GetWindows()[0];
        EXPECT_EQ(record.showCommand, c.shown) << c.saved << " " << c.threadShow;
        EXPECT_EQ(record.rect.left, 100);
        EXPECT_EQ(record.rect.Width(), 800);
    }
}

}  // namespace
