/*
 * Checks the order in which a layer batch hands out its items. Each table row gives depths and
 * translucency in submission order. The test turns them into items, asks the batch for its sorted
 * list and maps the results back to submission positions.
 */
#include "render/LayerBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/traversal/RenderObject.h"

namespace {

struct CTagged : IRenderObject {
    int32_t GetRenderTag() const override { return kRenderTagModel; }
};

struct SortCase {
    const char* name;
    // (depth, translucent) in submission order.
    std::vector<std::pair<float, bool>> submitted;
    // Submission positions in drawing order.
    std::vector<int> drawn;
};

class LayerBatchSort : public testing::TestWithParam<SortCase> {};

TEST_P(LayerBatchSort, DrawsInTheOrderOfTheTable)
{
    CTagged layerObject;
    // Sized once and never grown, because the items keep pointers into this vector.
    std::vector<CTagged> objects(GetParam().submitted.size());
    LayerBatch batch({&layerObject, nullptr, 0.0f, false});
    for (size_t i = 0; i < objects.size(); ++i)
        batch.items.push_back({&objects[i], nullptr, GetParam().submitted[i].first, GetParam().submitted[i].second});

    std::vector<int> drawn;
    // Subtracting the start of the vector turns an object's address back into its submission
    // position.
    for (const RenderItem& item : batch.GetSortedItems())
        drawn.push_back(static_cast<int>(static_cast<CTagged*>(item.object) - objects.data()));
    EXPECT_EQ(drawn, GetParam().drawn);
    EXPECT_TRUE(batch.sorted);
}

// NaN compares false with every number, so a plain depth comparison would not give a consistent
// order.
const float kNaN = std::nanf("");

// In BoxAndPivot the opaque depths 0.5 and 1 come first, ascending, then the translucent 3 and 0,
// descending, giving positions 3, 1, 2, 0. Row names become test names, so they must be unique and
// use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerBatchSort,
    testing::Values(SortCase{"OpaqueNearestFirst", {{5, false}, {2, false}}, {1, 0}},
                    SortCase{"TranslucentFarthestFirst", {{2, true}, {5, true}}, {1, 0}},
                    SortCase{"OpaqueBeforeTranslucent", {{1, true}, {9, false}}, {1, 0}},
                    // A translucent node's box sorts with the opaque items at 1.0;
                    // a pivot sorts last among the translucent ones at 0.0.
                    SortCase{"BoxAndPivot", {{0, true}, {1, false}, {3, true}, {0.5f, false}}, {3, 1, 2, 0}},
                    SortCase{"EqualDepthsKeepSubmissionOrder",
                             {{4, false}, {4, false}, {4, true}, {4, true}, {4, false}},
                             {0, 1, 4, 2, 3}},
                    SortCase{"NaNSortsFarthest", {{kNaN, false}, {3, false}, {kNaN, true}, {3, true}}, {1, 0, 2, 3}},
                    SortCase{"Empty", {}, {}}),
    [](const testing::TestParamInfo<SortCase>& info) { return info.param.name; });

TEST(LayerBatch, ReservesRoomForTheDrawList)
{
    CTagged layerObject;
    LayerBatch batch({&layerObject, nullptr, 0.0f, false});
    EXPECT_GE(batch.items.capacity(), LayerBatch::kReservedItems);
    EXPECT_EQ(batch.camera.object, nullptr);
    EXPECT_FALSE(batch.sorted);
}

}  // namespace
