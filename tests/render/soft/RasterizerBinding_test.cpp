/*
 * Tests how several contexts share one software rasteriser through a counted binding. The first
 * Start calls the factory, later ones join the existing rasteriser, and destroying the last
 * started binding frees it. Shutdown ends a context's session on the rasteriser but keeps its use
 * until the binding is destroyed. The use count and the rasteriser are shared by the whole
 * process, so each test has to leave them at zero for the next. Access goes through
 * CRasterizerLock, which the last test uses to let two threads draw in turn.
 */
#include "render/soft/RasterizerBinding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/ThrownCode.h"
#include "platform/raster/RasterCore.h"

namespace {

// Atomic because a binding started on a worker thread makes and frees the core there.
std::atomic<int> g_Made{0};
std::atomic<int> g_Freed{0};

class CountedCore : public CRasterCore {
public:
    CountedCore() { ++g_Made; }
    ~CountedCore() override { ++g_Freed; }
};

std::unique_ptr<ISoftRasterizer> MakeCountedCore()
{
    return std::make_unique<CountedCore>();
}

// Takes the lock itself because Rasterizer() throws without it. The cast holds because the
// factories that succeed in these tests make a CRasterCore or a class derived from it.
int32_t StartupCount(const CRasterizerBinding& binding)
{
    CRasterizerLock lock;
    return static_cast<CRasterCore&>(binding.Rasterizer()).GetStartupCount();
}

class RasterizerBindingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here keeps the test body from running, so a use leaked by an earlier
        // test is not mistaken for a fault in this one.
        ASSERT_EQ(CRasterizerBinding::GetUseCount(), 0);
        ASSERT_FALSE(CRasterizerBinding::IsLoaded());
        g_Made = 0;
        g_Freed = 0;
    }
};

TEST_F(RasterizerBindingTest, TheFirstStartMakesTheRasteriserAndTheLastUserFreesIt)
{
    auto first = std::make_unique<CRasterizerBinding>(&MakeCountedCore);
    auto second = std::make_unique<CRasterizerBinding>(nullptr);  // finds the first one's
    first->Start();
    second->Start();
    EXPECT_EQ(g_Made, 1);
    EXPECT_EQ(CRasterizerBinding::GetUseCount(), 2);
    EXPECT_EQ(StartupCount(*second), 2);

    // Shutdowns nest: the rasteriser keeps working for the other context.
    first->Shutdown();
    // The repeat must do nothing: the startup count went from 2 to 1 on the first call, and a
    // second decrement would take away the other binding's session.
    first->Shutdown();
    EXPECT_EQ(StartupCount(*second), 1);
    // The use is given up here, not in Shutdown, so the count drops from 2 to 1.
    first.reset();
    EXPECT_EQ(CRasterizerBinding::GetUseCount(), 1);
    EXPECT_TRUE(CRasterizerBinding::IsLoaded());
    EXPECT_EQ(g_Freed, 0);

    second.reset();
    EXPECT_EQ(CRasterizerBinding::GetUseCount(), 0);
    EXPECT_FALSE(CRasterizerBinding::IsLoaded());
    EXPECT_EQ(g_Freed, 1);

    // A later context makes it again.
    CRasterizerBinding third(&MakeCountedCore);
    third.Start();
    EXPECT_EQ(g_Made, 2);
}

// A context destroyed before it started (its creation failed, or it never
// got that far) must not take another context's use away.
TEST_F(RasterizerBindingTest, ABindingThatNeverStartedLeavesTheUseCountAlone)
{
    CRasterizerBinding running(&MakeCountedCore);
    running.Start();
    {
        CRasterizerBinding idle(&MakeCountedCore);
        idle.Shutdown();  // nothing of its own to shut down
        EXPECT_FALSE(idle.IsStarted());
    }
    EXPECT_EQ(CRasterizerBinding::GetUseCount(), 1);
    EXPECT_TRUE(CRasterizerBinding::IsLoaded());
    EXPECT_EQ(StartupCount(running), 1);
}

TEST_F(RasterizerBindingTest, StartingTwiceCountsOnce)
{
    CRasterizerBinding binding(&MakeCountedCore);
    binding.Start();
    // A binding remembers that it has started, so this second call adds neither a use nor a
    // startup.
    binding.Start();
    EXPECT_EQ(CRasterizerBinding::GetUseCount(), 1);
    EXPECT_EQ(StartupCount(binding), 1);
    binding.Shutdown();
    binding.Start();  // a context created again after its destroy
    EXPECT_EQ(CRasterizerBinding::GetUseCount(), 1);
    EXPECT_EQ(StartupCount(binding), 1);
}

std::unique_ptr<ISoftRasterizer> MakeNothing()
{
    return nullptr;
}

TEST_F(RasterizerBindingTest, NoRasteriserToMakeFailsTheStart)
{
    // The cast gives both list elements one type, which the loop needs to deduce its list. The two
    // cases are no factory at all and a factory that returns null.
    for (RasterizerFactory factory : {static_cast<RasterizerFactory>(nullptr), &MakeNothing}) {
        CRasterizerBinding binding(factory);
        EXPECT_EQ(ThrownCode([&] { binding.Start(); }), kErrorRasterizerLoad);
        EXPECT_FALSE(binding.IsStarted());
        // A failed start must hand back whatever it counted, or the rasteriser could never reach
        // zero uses again.
        EXPECT_EQ(CRasterizerBinding::GetUseCount(), 0);
    }
}

TEST_F(RasterizerBindingTest, TheRasteriserIsReachedOnlyUnderTheLock)
{
    CRasterizerBinding binding(&MakeCountedCore);
    {
        CRasterizerLock lock;
        // The lock alone is not enough, and after Start the reverse is tested: a started binding
        // without the lock fails with the same code.
        EXPECT_EQ(ThrownCode([&] { binding.Rasterizer(); }), kErrorGeneric);  // not started
    }
    binding.Start();
    EXPECT_EQ(ThrownCode([&] { binding.Rasterizer(); }), kErrorGeneric);
    CRasterizerLock outer;
    {
        CRasterizerLock inner;  // re-entrant
        // ThrownCode gives 0 when nothing was thrown.
        EXPECT_EQ(ThrownCode([&] { binding.Rasterizer(); }), 0u);
    }
    // Leaving the inner scope must release one level and keep the outer hold.
    EXPECT_TRUE(CRasterizerLock::IsHeldByThisThread());
}

// Two players' contexts, each on its own thread, draw frames of their own
// colour through the one rasteriser; the lock keeps each frame whole.
TEST_F(RasterizerBindingTest, TwoContextsRasteriseOnTwoThreads)
{
    constexpr int kFrames = 40;
    auto run = [](uint32_t color, bool* clean) {
        // The binding lives inside the thread's function, so both uses are gone once the threads
        // are joined, as the final checks expect.
        CRasterizerBinding binding(&MakeCountedCore);
        binding.Start();
        // One 16-bit depth per pixel, which makes the 64-byte row pitch passed to SetZBuffer: 32 *
        // 2.
        std::vector<uint16_t> depth(32 * 32);
        const uint32_t words[] = {0x20000000u, 0x205u, 0x30Du, 0x103u, 0x40000300u, 0xFFFFFFFFu};
        struct Vertex {
            float u, v, nx, ny, nz;
            uint32_t diffuse;
            float x, y, z;
        };
        // With null transforms the corners at -1 and 1 reach the edges of the viewport, so the two
        // triangles cover the whole 32 x 32 buffer and each pixel can be compared with the colour.
        const Vertex quad[4] = {{0, 0, 0, 0, 1, color, -1, -1, 0.5f},
                                {1, 0, 0, 0, 1, color, 1, -1, 0.5f},
                                {1, 1, 0, 0, 1, color, 1, 1, 0.5f},
                                {0, 1, 0, 0, 1, color, -1, 1, 0.5f}};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        uint8_t cache[4 * 32];
        for (int frame = 0; frame < kFrames; ++frame) {
            // Held from the first state call to the pixel check, because buffers, matrices and
            // streams are set on the one shared rasteriser. Releasing it after each frame lets the
            // other thread in between.
            CRasterizerLock lock;
            ISoftRasterizer& r = binding.Rasterizer();
            RasterBufferRecord* buffer = r.BufferOpen(nullptr, 32, 32, 0);
            r.BufferLock(buffer, 0);
            r.SetFrameBuffer(buffer->pixels, buffer->pitch, buffer->width, buffer->height);
            r.SetZBuffer(depth.data(), 64, r.GetZBufferType());
            r.SetViewport(0, 0, 32, 32);
            r.SetWorldTransformMatrix(nullptr);
            r.SetViewTransformMatrix(nullptr);
            r.SetProjectionTransformMatrix(nullptr);
            r.SetCullMode(0);
            // The clear colour differs from both threads' colours, so a pixel the quad missed is
            // noticed.
            r.ClearViewport(5, 0xFF000000u, 1.0f, 0);
            void* code = r.BuildStreamDefCodeBuffer(r.AllocCodeBuffer(r.GetMaximumStreamDefCodeBufferSize()), words, 0);
            r.SetVertexCache(cache, 4);
            r.SetStreamDefCodeBuffer(code);
            r.SetStream(0, quad);
            r.TransformVertices(cache, 0, 4);
            r.IndexedDrawPrimitiveStream(0, indices, 2);
            for (int i = 0; i < 32 * 32; ++i)
                if (buffer->pixels[i] != color)
                    *clean = false;
            r.FreeCodeBuffer(code);
            r.BufferUnlock(buffer);
            r.BufferClose(buffer);
        }
    };
    // Each thread writes its own flag and the flags are read after the joins, so plain bools are
    // enough.
    bool cleanA = true, cleanB = true;
    std::thread a(run, 0xFFFF0000u, &cleanA);
    std::thread b(run, 0xFF00FF00u, &cleanB);
    a.join();
    b.join();
    EXPECT_TRUE(cleanA);
    EXPECT_TRUE(cleanB);
    EXPECT_EQ(CRasterizerBinding::GetUseCount(), 0);
    EXPECT_FALSE(CRasterizerBinding::IsLoaded());
}

}  // namespace
