/*
 * Runs a table of status bars through LayOutStatusParts and compares the width of each part with
 * the expected one. Each row gives the bar's total width, the right edges the frame asks for and
 * the room each part's text needs. Where the asked widths fall short, room comes first from parts
 * with some to spare, starting at the left, and only then are texts cut.
 */
#include "platform/window/StatusPartsLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The frame's four parts at a client width: idle text, "MaxFPS", the frame
// time, the frame-rate figures.
std::vector<int32_t> FrameEdges(int32_t width)
{
    // Right ends, not widths: 700 gives 350, 410, 450 and the bar's end, so widths of 350, 60, 40
    // and 250.
    return {width - 350, width - 290, width - 250, -1};
}

// The whole text's width, then the least a cut text keeps; a text narrower than that least needs
// only its own width.
constexpr CStatusPartRoom kReady{40, 20};
constexpr CStatusPartRoom kMaxFps{50, 20};
constexpr CStatusPartRoom kFrameTime{35, 20};
constexpr CStatusPartRoom kFigures{280, 20};
constexpr CStatusPartRoom kEmpty{};

struct CLayoutCase {
    const char* what;
    int32_t total;
    std::vector<int32_t> edges;
    std::vector<CStatusPartRoom> rooms;
    std::vector<int32_t> widths;
};

TEST(StatusPartsLayout, EachPartShowsItsWholeTextOrAtLeastAnEllipsisAndNoEmptyPartTakesRoomFromACutOne)
{
    // At 640 the figures get 250 but need 280, so the first part drops from 290 to 260. At 50 the
    // leasts add up to 80, so room is dealt from the last part back: 20, 20, 10, 0.
    const CLayoutCase cases[] = {
        {"room for all, as the frame asked",
         700,
         FrameEdges(700),
         {kReady, kMaxFps, kFrameTime, {240, 20}},
         {350, 60, 40, 250}},
        {"the figures take what they lack from the first part",
         640,
         FrameEdges(640),
         {kReady, kMaxFps, kFrameTime, kFigures},
         {260, 60, 40, 280}},
        {"and from the parts after it once the first has no more to spare",
         400,
         FrameEdges(400),
         {kReady, kEmpty, kEmpty, kFigures},
         {40, 40, 40, 280}},
        {"a part too narrow for its own text takes room too",
         400,
         FrameEdges(400),
         {kReady, {70, 20}, kEmpty, kFigures},
         {40, 70, 10, 280}},
        {"edges left of the bar, every text fitting",
         330,
         FrameEdges(330),
         {kReady, kEmpty, kEmpty, kFigures},
         {40, 0, 10, 280}},
        {"too narrow for all: empty parts get nothing, the figures whole, the first part cut",
         360,
         FrameEdges(360),
         {kReady, kMaxFps, kFrameTime, kFigures},
         {20, 25, 35, 280}},
        {"too narrow for the figures beside the others' least",
         320,
         FrameEdges(320),
         {kReady, kEmpty, kFrameTime, kFigures},
         {20, 0, 20, 280}},
        {"narrower than every least: the figures first",
         50,
         FrameEdges(50),
         {kReady, kMaxFps, kFrameTime, kFigures},
         {0, 10, 20, 20}},
        {"a one-letter text needs no more than itself", 30, {10, -1}, {{8, 14}, {40, 20}}, {8, 22}},
        {"the parts after one that reaches the end get nothing", 300, {-1, 100}, {kReady, kMaxFps}, {300, 0}},
        {"one part", 500, {-1}, {{600, 20}}, {500}},
    };
    for (const CLayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int32_t> widths = LayOutStatusParts(c.total, c.edges, c.rooms);
        EXPECT_EQ(widths, c.widths);
        int32_t sum = 0;
        for (int32_t width : widths)
            sum += width;
        // Also catches a row whose own expected widths don't fill the bar.
        EXPECT_EQ(sum, c.total);
    }
}

}  // namespace
