#include "shell/view/PlayerContainer.h"

#include <gtest/gtest.h>

#include "foundation/ScratchDirectory.h"

namespace {

class CObserver : public IPlayerObserver {
public:
    void SetStatus(int32_t status) override { statuses.push_back(status); }
    void OnError(uint32_t code, int32_t, const char16_t*, const char16_t*, int32_t, const char*) override
    {
        errors.push_back(code);
    }
    std::vector<int32_t> statuses;
    std::vector<uint32_t> errors;
};

TEST(PlayerContainer, AMissingFileShowsTheLoadFailureScreenAndLeavesNoPlayer)
{
    CScratchDirectory scratch;
    CPlayerContainer container{CPlayerContainerServices{}};
    CObserver observer;
    container.SetObserver(&observer);
    container.Init(0, 320, 240);
    const CString missing = CString((scratch.Path() / "missing.zm").string().c_str());
    EXPECT_FALSE(container.OpenFile(missing, 1));
    EXPECT_FALSE(container.HasPlayer());
    EXPECT_TRUE(container.HasError());
    const CErrorScreen screen = container.GetErrorScreen();
    EXPECT_EQ(screen.code, 0x800438bbu);
    EXPECT_EQ(screen.message, CString(u"Failed to load the presentation file."));
    EXPECT_EQ(screen.details, CString(u"Failed to load the presentation file. (0x800438BB)"));
    ASSERT_FALSE(observer.statuses.empty());
    EXPECT_EQ(observer.statuses.back(), CPlayerContainer::kStateError);
    // A load failure is not an error report: the frame's OnError is not called.
    EXPECT_TRUE(observer.errors.empty());
}

TEST(PlayerContainer, AnErrorOutsideTheListedCodesShowsTheGeneralTextButKeepsItsOwnInTheDetails)
{
    CPlayerContainer container{CPlayerContainerServices{}};
    CObserver observer;
    container.SetObserver(&observer);
    container.ShowError(0x80040005u, 7, CString(u"disk on fire"), CString(u"Loader"), 12, "");
    CErrorScreen screen = container.GetErrorScreen();
    EXPECT_EQ(screen.message, CString(u"A Fatal Error Occurred"));
    EXPECT_EQ(screen.details, CString(u"disk on fire (0x80040005)\nLoader (12)"));
    // The first error stays; the frame hears of every one.
    container.ShowError(0x800438bbu, 0, CString(u"second"), CString(), 1, "");
    EXPECT_EQ(container.GetErrorScreen().code, 0x80040005u);
    EXPECT_EQ(observer.errors, (std::vector<uint32_t>{0x80040005u, 0x800438bbu}));
}

TEST(PlayerContainer, ANewOpenClearsAShownLoadFailure)
{
    CPlayerContainer container{CPlayerContainerServices{}};
    container.OnLoadFailed();
    ASSERT_TRUE(container.HasError());
    // Without a name only the built-in presentation (none here) would play.
    container.OpenFile(CString(), 0);
    EXPECT_FALSE(container.HasError());
    EXPECT_TRUE(container.HasPlayer());
    container.Close();
    EXPECT_FALSE(container.HasPlayer());
}

}  // namespace
