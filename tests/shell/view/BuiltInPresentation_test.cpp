// The built-in presentation drawn headless: EGL without a window, the
// player's own control thread, the container the program uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BuiltInScene.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/settings/SystemFontLookup.h"
#include "platform/FontconfigFontLookup.h"
#include "platform/services/DesktopPlayerServices.h"
#include "playback/player/Player.h"
#include "zmfile/image/PngCodec.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;
// The scene (rows 30 to 149) is laid out in the presentation's 8:3 frame: the
// title line lies in its lowest third.
constexpr int32_t kTitleTop = 110;
// The headless binding draws into its own surface; the handle only has to be set.
constexpr WindowHandle kHeadlessWindow = 1;

class CFrameCounter : public IPlayerObserver {
public:
    void Notify(int32_t code, int32_t) override
    {
        if (code == kNotifyFrame)
            ++frames;
    }
    std::atomic<int32_t> frames{0};
};

// Waits at most the given time, polling.
template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

using Rgb = std::array<int32_t, 3>;

// The pixel at window coordinates (y downwards) of a BGRA frame read bottom row first.
Rgb PixelAt(const std::vector<uint8_t>& bgra, int32_t x, int32_t y)
{
    const uint8_t* p = &bgra[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
    return {p[2], p[1], p[0]};
}

// Within a few steps per channel: drivers round colours differently.
bool Near(const Rgb& a, const Rgb& b)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 3)
            return false;
    return true;
}

Rgb ToRgb(const CCFColor& colour)
{
    return {colour.R, colour.G, colour.B};
}

// A white light gives a face the material's colour times its ambient share
// plus the light's diffuse term (at most the full colour), clamped to 255.
bool LitShadeOf(const Rgb& seen, const Rgb& material)
{
    int32_t sum = 0;
    for (size_t i = 0; i < 3; ++i) {
        const int32_t least = material[i] * kBuiltInLightAmbient / 255;
        const int32_t most = std::min(255, material[i] * (255 + kBuiltInLightAmbient) / 255);
        if (seen[i] < least - 3 || seen[i] > most + 3)
            return false;
        sum += seen[i];
    }
    return sum > 60;
}

// BGRA bottom row first, as the render context reads it; written top row first.
void WritePng(const std::vector<uint8_t>& bgra, const char* path)
{
    std::vector<uint8_t> rgba(bgra.size());
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* in = &bgra[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
            uint8_t* out = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255;
        }
    const std::vector<uint8_t> png = EncodePngStream(rgba.data(), kWidth, kHeight, 4);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The installed faces through fontconfig, as the program finds them.
class BuiltInPresentation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetSystemFontLookup(CreateFontconfigFontLookup()); }
    static void TearDownTestSuite() { SetSystemFontLookup(nullptr); }
};

TEST_F(BuiltInPresentation, ItsFirstFrameShowsTheSceneInsideItsBorder)
{
    CPlayerContainer container(CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless));
    CFrameCounter observer;
    container.SetObserver(&observer);
    // What waits for the first frame (the renderer probe) is posted once.
    std::atomic<int32_t> firstFramePosts{0};
    container.SetFirstFramePoster([&] { ++firstFramePosts; });
    container.Init(kHeadlessWindow, kWidth, kHeight);
    // No file: only the built-in presentation plays.
    container.OpenFile(CString(), 0);
    ASSERT_TRUE(container.HasPlayer());
    ASSERT_FALSE(container.HasError()) << container.GetErrorScreen().details.ToUtf8();
    ASSERT_TRUE(
        WaitFor([&] { return container.HasActivePresentation() && observer.frames > 2; }, std::chrono::seconds(20)));

    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
    ASSERT_TRUE(container.ReadPixels(bgra.data(), 0, 0, kWidth, kHeight));
    WritePng(bgra, "builtin_presentation.png");
    std::set<uint32_t> colours;
    for (size_t i = 0; i < bgra.size(); i += 4)
        colours.insert(bgra[i] | bgra[i + 1] << 8 | bgra[i + 2] << 16);
    EXPECT_GT(colours.size(), 1u);
    // An 8:3 scene kept to its shape in a 16:9 view: the border's dark blue
    // above and below, the scene from row 30 to 149, its background at the
    // sides and the lit box in the middle.
    const Rgb border{16, 32, 64};
    const Rgb background = ToRgb(kBuiltInBackground);
    for (const auto& [y, want] :
         std::vector<std::pair<int32_t, Rgb>>{{2, border}, {28, border}, {152, border}, {177, border}})
        for (int32_t x : {2, kWidth / 2, kWidth - 2})
            EXPECT_TRUE(Near(PixelAt(bgra, x, y), want)) << "at " << x << "," << y;
    for (int32_t y : {32, 90, 147})
        for (int32_t x : {4, kWidth - 4})
            EXPECT_TRUE(Near(PixelAt(bgra, x, y), background)) << "at " << x << "," << y;
    for (const auto& [x, y] : {std::pair{kWidth / 2, kHeight / 2}, {kWidth / 2 - 8, kHeight / 2 + 8}})
        EXPECT_TRUE(LitShadeOf(PixelAt(bgra, x, y), ToRgb(kBuiltInModelColor))) << "at " << x << "," << y;
    // The title line in its near-white below the box, centred: light pixels
    // (the box has no blue to speak of) only in the scene's lowest third.
    int32_t titlePixels = 0;
    int32_t elsewhere = 0;
    int32_t left = kWidth;
    int32_t right = -1;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgb seen = PixelAt(bgra, x, y);
            if (std::min({seen[0], seen[1], seen[2]}) < 160)
                continue;
            if (y < kTitleTop || y > 149) {
                ++elsewhere;
                continue;
            }
            ++titlePixels;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_GT(titlePixels, 40);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_GT(right - left, 50) << "the title's width";
    EXPECT_LT(std::abs((left + right) / 2 - kWidth / 2), 6) << left << ".." << right;

    // The box turns: a moment later the pixels around it differ, the title's do not.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int32_t seen = observer.frames;
    ASSERT_TRUE(WaitFor([&] { return observer.frames > seen + 1; }, std::chrono::seconds(20)));
    std::vector<uint8_t> later(bgra.size());
    ASSERT_TRUE(container.ReadPixels(later.data(), 0, 0, kWidth, kHeight));
    WritePng(later, "builtin_presentation_later.png");
    const auto changed = [&](int32_t top, int32_t bottom) {
        int32_t count = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                count += Near(PixelAt(bgra, x, y), PixelAt(later, x, y)) ? 0 : 1;
        return count;
    };
    EXPECT_GT(changed(40, 120), 100);
    // The title stays: its light pixels are light still, but for the few the
    // box's lowest corner may cover as it turns (a slow frame sees it turned
    // further).
    int32_t titleLost = 0;
    for (int32_t y = kTitleTop; y < 150; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            if (std::min({PixelAt(bgra, x, y)[0], PixelAt(bgra, x, y)[1], PixelAt(bgra, x, y)[2]}) >= 160 &&
                std::min({PixelAt(later, x, y)[0], PixelAt(later, x, y)[1], PixelAt(later, x, y)[2]}) < 160)
                ++titleLost;
    EXPECT_LT(titleLost, titlePixels / 10);
    EXPECT_EQ(firstFramePosts.load(), 1);
    container.Close();
}

TEST_F(BuiltInPresentation, AnOpenedFileTakesItsPlace)
{
    CScratchDirectory directory;
    const std::string path = (directory.Path() / "red.zm").string();
    SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), CString(path.c_str()), EMediaFileIds::kGuids);
    CPlayerContainer container(CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless));
    CFrameCounter observer;
    container.SetObserver(&observer);
    container.Init(kHeadlessWindow, kWidth, kHeight);
    ASSERT_TRUE(container.OpenFile(CString(path.c_str()), 1));
    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
    const bool red = WaitFor(
        [&] {
            return container.ReadPixels(bgra.data(), 0, 0, kWidth, kHeight) &&
                   Near(PixelAt(bgra, 2, 2), Rgb{192, 0, 0});
        },
        std::chrono::seconds(20));
    WritePng(bgra, "opened_presentation.png");
    EXPECT_TRUE(red);
    EXPECT_TRUE(Near(PixelAt(bgra, 4, kHeight / 2), ToRgb(kBuiltInBackground)));
    container.Close();
}

// Frames drawn before the last presentation was made active.
class CActivationRecorder : public IPlayerObserver {
public:
    void Notify(int32_t code, int32_t value) override
    {
        if (code == kNotifyFrame)
            ++frames;
        if (code == kNotifyPresentationActivated) {
            framesBeforeActivation = frames.load();
            lastActivated = value;
        }
    }
    std::atomic<int32_t> frames{0};
    std::atomic<int32_t> framesBeforeActivation{-1};
    std::atomic<int32_t> lastActivated{0};
};

// The red scene the file tests save shows in the container's pixels.
bool ShowsTheRedFile(CPlayerContainer& container)
{
    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
    return WaitFor(
        [&] {
            return container.ReadPixels(bgra.data(), 0, 0, kWidth, kHeight) &&
                   Near(PixelAt(bgra, 2, 2), Rgb{192, 0, 0});
        },
        std::chrono::seconds(20));
}

// A small local file loads before the player plays: the first frame drawn
// is the file's, a pause by the user still holds, and a file that fails to
// load shows the load failure as before.
TEST_F(BuiltInPresentation, ASmallLocalFileLoadsBeforeAnyFrameIsDrawn)
{
    CScratchDirectory directory;
    const CString path = directory.TextOf("red.zm");
    SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), path, EMediaFileIds::kGuids);
    directory.Write("bad.zm", std::string(4096, 'x'));
    CPlayerContainer container(CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless));
    CActivationRecorder observer;
    container.SetObserver(&observer);
    container.Init(kHeadlessWindow, kWidth, kHeight);
    ASSERT_TRUE(container.LoadsBeforePlaying(path, 1));
    ASSERT_TRUE(container.OpenFile(path, 1));
    EXPECT_EQ(observer.framesBeforeActivation.load(), 0);
    EXPECT_TRUE(ShowsTheRedFile(container));
    EXPECT_EQ(container.GetPlayState(), CPlayer::kPlaying);

    container.Pause(true);
    ASSERT_TRUE(container.OpenFile(path, 1));
    EXPECT_TRUE(container.IsPausedByUser());
    EXPECT_FALSE(
        WaitFor([&] { return container.GetPlayState() == CPlayer::kPlaying; }, std::chrono::milliseconds(300)));
    container.Play();

    EXPECT_FALSE(container.OpenFile(directory.TextOf("bad.zm"), 1));
    EXPECT_FALSE(container.HasPlayer());
    EXPECT_EQ(container.GetErrorScreen().code, CPlayerContainer::kErrorLoadFailed);
    container.Close();
}

// The file given at the start loads with the player started ahead, before
// the view's window exists; the open that follows takes that presentation
// rather than loading it again, and a file that failed shows its failure at
// that open.
TEST_F(BuiltInPresentation, AFileOpenedAheadLoadsBeforeTheWindowAndItsOpenTakesIt)
{
    CScratchDirectory directory;
    const CString path = directory.TextOf("red.zm");
    SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), path, EMediaFileIds::kGuids);
    const CString bad = directory.TextOf("bad.zm");
    directory.Write("bad.zm", std::string(4096, 'x'));

    CPlayerContainer container(CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless));
    CActivationRecorder observer;
    container.SetObserver(&observer);
    container.StartPlayer(path, 1);
    const int32_t loaded = observer.lastActivated.load();
    EXPECT_NE(loaded, 0);
    EXPECT_FALSE(container.HasPlayer());
    container.Init(kHeadlessWindow, kWidth, kHeight);
    ASSERT_TRUE(container.OpenFile(path, 1));
    EXPECT_EQ(observer.lastActivated.load(), loaded);
    EXPECT_EQ(observer.framesBeforeActivation.load(), 0);
    EXPECT_TRUE(ShowsTheRedFile(container));
    EXPECT_EQ(container.GetPlayState(), CPlayer::kPlaying);
    container.Close();

    CPlayerContainer failing(CreateDesktopPlayerServices(EGLSurfaceKind::kHeadless));
    failing.StartPlayer(bad, 1);
    failing.Init(kHeadlessWindow, kWidth, kHeight);
    EXPECT_FALSE(failing.OpenFile(bad, 1));
    EXPECT_FALSE(failing.HasPlayer());
    EXPECT_EQ(failing.GetErrorScreen().code, CPlayerContainer::kErrorLoadFailed);
    failing.Close();
}

}  // namespace
