/*
 * Exercises the windowless EGL binding on a real driver: drawing and reading back, lowering the
 * sample count, failing part way, destroying, and use from two threads. Bind also makes the
 * context current on the calling thread, so the drawing tests bind first and fetch their GL
 * functions through the binding afterwards. Failures of Bind arrive as thrown codes, which
 * ThrownCode turns into values to compare.
 */
#include "platform/gl/EglHeadlessGLBinding.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <thread>
#include <vector>

#include "foundation/ThrownCode.h"
#include "render/gl/GLExtensions.h"

namespace {

using Step = CEglHeadlessGLBinding::EStep;

// The few GL 1.1 calls the tests make, reached through the binding as the
// render context reaches its extensions.
using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using ReadPixelsFn = void (*)(int, int, int, int, unsigned, unsigned, void*);
constexpr unsigned kColorBufferBit = 0x4000;
constexpr unsigned kRGBA = 0x1908;
constexpr unsigned kUnsignedByte = 0x1401;

// The cast checks nothing: Fn must have the very signature of the GL function named, or the call
// through it is undefined.
template <class Fn>
Fn EntryPoint(GLBinding& binding, const char* name)
{
    void* address = binding.GetProcAddress(name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<Fn>(address);
}

TEST(EglHeadlessGLBinding, BindsACurrentContextThatDrawsAndOffersTheSwapHint)
{
    CEglHeadlessGLBinding binding;
    binding.Bind(0, 64, 64, 0);
    ASSERT_TRUE(binding.IsBound());
    EXPECT_TRUE(binding.IsCurrent());
    EXPECT_EQ(binding.GetSampleCount(), 0);
    EXPECT_TRUE(HasExtensionWord(binding.GetExtensionString(), "GL_WIN_swap_hint"));
    auto hint = EntryPoint<void (*)(int, int, int, int)>(binding, "glAddSwapHintRectWIN");
    hint(0, 0, 64, 64);

    EntryPoint<ClearColorFn>(binding, "glClearColor")(0.0f, 1.0f, 0.0f, 1.0f);
    EntryPoint<ClearFn>(binding, "glClear")(kColorBufferBit);
    EXPECT_TRUE(binding.SwapBuffers());
    uint8_t pixel[4] = {};
    // (63, 63) is the last pixel of the 64 x 64 surface, so a smaller one would show here. The
    // read comes after the swap, so the cleared colour must outlive it.
    EntryPoint<ReadPixelsFn>(binding, "glReadPixels")(63, 63, 1, 1, kRGBA, kUnsignedByte, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
}

TEST(EglHeadlessGLBinding, SampleCountsAreTriedAsTheFormatChoiceLowersThem)
{
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> cases = {
        {8, {8, 6, 4, 2, 1}}, {5, {5, 3, 1}}, {2, {2, 1}}, {1, {1}}, {0, {}}};
    for (const auto& [request, expected] : cases) {
        std::vector<int32_t> tried;
        // Counts go down by two, but from 2 to 1 and not to 0: 5 gives 3, 1 and then 0, which ends
        // the loop. A request of 0 tries nothing.
        for (int32_t n = request; n > 0; n = NextSampleCount(n))
            tried.push_back(n);
        EXPECT_EQ(tried, expected) << request;
    }
}

TEST(EglHeadlessGLBinding, EightSamplesFallToTheMostThisDriverOffers)
{
    CEglHeadlessGLBinding binding;
    binding.Bind(0, 32, 32, 8);
    ASSERT_TRUE(binding.IsCurrent());
    // Mesa's llvmpipe offers 4 samples only.
    EXPECT_EQ(binding.GetSampleCount(), 4);
}

TEST(EglHeadlessGLBinding, AStepThatFailsReleasesWhatTheEarlierOnesMade)
{
    const std::vector<std::pair<Step, uint32_t>> cases = {{Step::Display, GLBinding::kErrorNoPixelFormat},
                                                          {Step::Config, GLBinding::kErrorNoPixelFormat},
                                                          {Step::Context, GLBinding::kErrorNoContext},
                                                          {Step::Surface, GLBinding::kErrorNoPixelFormat},
                                                          {Step::MakeCurrent, GLBinding::kErrorNoContext}};
    // A new binding per step, so that no case leans on what an earlier one left. Display, config
    // and surface failures share the pixel format code; context and make-current failures share
    // the other.
    for (const auto& [step, code] : cases) {
        CEglHeadlessGLBinding binding;
        binding.FailStepForTest(step);
        EXPECT_EQ(ThrownCode([&] { binding.Bind(0, 16, 16, 4); }), code) << static_cast<int>(step);
        EXPECT_FALSE(binding.IsBound());
        EXPECT_FALSE(binding.HoldsSurface());
        EXPECT_FALSE(binding.HoldsConfig());

        // Nothing is left half made: the same binding binds once the step works.
        binding.FailStepForTest(Step::None);
        binding.Bind(0, 16, 16, 0);
        EXPECT_TRUE(binding.IsCurrent());
    }
}

TEST(EglHeadlessGLBinding, DestroyTwiceAndRebindingAreHarmless)
{
    CEglHeadlessGLBinding binding;
    binding.Destroy();
    binding.Bind(0, 16, 16, 0);
    // Binding again without Destroy in between must replace the first context and leave the new
    // one current.
    binding.Bind(0, 16, 16, 0);
    EXPECT_TRUE(binding.IsCurrent());
    binding.Destroy();
    binding.Destroy();
    EXPECT_FALSE(binding.IsBound());
    EXPECT_FALSE(binding.IsCurrent());
    // After Destroy these calls answer false; they do not throw as a failing Bind does.
    EXPECT_FALSE(binding.MakeCurrent());
    EXPECT_FALSE(binding.SwapBuffers());
    EXPECT_FALSE(binding.HoldsSurface());
}

TEST(EglHeadlessGLBinding, BindingsOnTwoThreadsEachKeepTheirOwnCurrentContext)
{
    std::barrier start(2);
    auto run = [&](float green, int& wrongFrames) {
        CEglHeadlessGLBinding binding;
        binding.Bind(0, 16, 16, 0);
        auto clearColor = EntryPoint<ClearColorFn>(binding, "glClearColor");
        auto clear = EntryPoint<ClearFn>(binding, "glClear");
        auto readPixels = EntryPoint<ReadPixelsFn>(binding, "glReadPixels");
        // Both contexts are bound before either thread draws, so the two runs of 20 frames
        // overlap.
        start.arrive_and_wait();
        for (int frame = 0; frame < 20; ++frame) {
            clearColor(0.0f, green, 0.0f, 1.0f);
            clear(kColorBufferBit);
            binding.SwapBuffers();
            uint8_t pixel[4] = {};
            readPixels(8, 8, 1, 1, kRGBA, kUnsignedByte, pixel);
            // One thread clears green to 0, the other to 1. A clear that landed in the other's
            // context would read 255 where 0 is due, or the reverse.
            if (!binding.IsCurrent() || pixel[1] != (green > 0.5f ? 255 : 0))
                ++wrongFrames;
        }
    };
    int firstWrong = 0;
    int secondWrong = 0;
    std::thread first(run, 0.0f, std::ref(firstWrong));
    std::thread second(run, 1.0f, std::ref(secondWrong));
    first.join();
    second.join();
    EXPECT_EQ(firstWrong, 0);
    EXPECT_EQ(secondWrong, 0);
}

}  // namespace
