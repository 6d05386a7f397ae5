/*
 * Tests the one FreeType library that all faces share: first its count of opens, then its use by
 * several threads, each of which opens, lays out and closes faces of its own.
 */
#include "media/fonts/FontLibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "media/fonts/FontTestSupport.h"
#include "media/fonts/TextLayout.h"

namespace {

TEST(FontLibrary, CountsEveryOpenTried)
{
    CFontLibrary& library = CFontLibrary::Get();
    EXPECT_EQ(&library, &CFontLibrary::Get());
    const int64_t before = library.GetOpenCount();
    auto* face = library.OpenFace(fonttest::DejaVuPath("DejaVuSans.ttf"), 0);
    ASSERT_NE(face, nullptr);
    library.CloseFace(face);
    EXPECT_EQ(library.OpenFace(fonttest::DejaVuPath("DejaVuSans.ttf"), -1), nullptr);
    EXPECT_EQ(library.OpenFace(nullptr, 10, 0), nullptr);
    library.CloseFace(nullptr);
    // The valid open, the one with index -1 and the one with null bytes each add one. Failures
    // count, closing does not, and closing null is accepted.
    EXPECT_EQ(library.GetOpenCount(), before + 3);
}

// Players on several control threads open, use and close faces at once.
TEST(FontLibrary, ThreadsShareTheLibrary)
{
    std::ifstream in(fonttest::kDejaVuFolder + "DejaVuSans-Bold.ttf", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty());
    std::vector<std::thread> threads;
    std::vector<int> drawn(4, 0);
    for (size_t t = 0; t < drawn.size(); ++t) {
        // t is captured by value because the loop changes it. Each thread writes only its own
        // element of drawn, so no lock is needed.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                CFontFace face;
                // Adding t makes neighbouring threads differ in every round, so opens from file
                // and from memory overlap.
                const bool opened = (round + t) % 2 ? face.OpenFromFile(fonttest::DejaVuPath("DejaVuSans.ttf"), 0)
                                                    : face.OpenFromMemory(bytes.data(), int32_t(bytes.size()), 0);
                if (!opened || !face.SetSize(10.0f + round))
                    continue;
                face.SetText(CString(u"Quick brown fox\njumps"));
                CWrappedTextLayout layout(&face);
                layout.SetTextType(1);
                layout.SetViewportSize(120, 80);
                layout.SetBoxWidth(1.0f);
                layout.SetBoxHeight(1.0f);
                // A round counts only if opening, sizing and rendering all succeeded, so each
                // thread must reach 6.
                drawn[t] += layout.Render() != nullptr;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : drawn)
        EXPECT_EQ(count, 6);
}

}  // namespace
