/*
 * Exercises the key list of an animation buffer node: allocation with defaults, index checks,
 * sorting by time, and the conversion between eases in percent and control values. SortKeys turns
 * eases into control values and DeriveEases goes the other way; both put the keys in time order
 * first. Each calculation needs the following key, so the last key has no segment and is left out
 * of it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zmfile/cf/CanonicalException.h"
#include "zmfile/payloads/CFAnimBufferNode.h"

namespace {

using Zevro::CCanonicalException;

// Stores the keys in the order given, unsorted, so that a test can see what the node's own methods
// do to the order.
CCFAnimBufferNode Keys(const std::vector<CCFAnimKey>& keys)
{
    CCFAnimBufferNode node;
    node.AllocKeys(static_cast<int32_t>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        *node.GetKey(static_cast<int32_t>(i)) = keys[i];
    return node;
}

TEST(CFAnimBufferNode, NewKeysHaveTheirDefaultsAndIndicesAreChecked)
{
    CCFAnimBufferNode node;
    EXPECT_EQ(node.GetType(), kCFNodeAnimationBuffer);
    node.AllocKeys(2);
    const CCFAnimKey* key = node.GetKey(1);
    EXPECT_EQ(key->time, 0);
    EXPECT_EQ(key->easeIn, 0);
    EXPECT_EQ(key->control1, -1.0f);
    EXPECT_EQ(key->control2, -1.0f);
    EXPECT_EQ(key->fromCurrent, 0);
    EXPECT_THROW(node.GetKey(-1), CCanonicalException);
    EXPECT_THROW(node.GetKey(2), CCanonicalException);
    EXPECT_THROW(node.AllocKeys(-1), CCanonicalException);
}

TEST(CFAnimBufferNode, SortingIsByTimeAndKeepsTheOrderOfEqualTimes)
{
    // The values serve as labels: the two keys at time 1020 can be told apart only by 3 and 4,
    // which must stay in that order. The sort is seen here through DeriveEases.
    CCFAnimKey late{6020, 1.0f}, first{0, 2.0f}, middle{1020, 3.0f}, sameTime{1020, 4.0f};
    CCFAnimBufferNode node = Keys({late, first, middle, sameTime});
    node.DeriveEases();
    std::vector<float> values;
    for (int32_t i = 0; i < node.GetKeyCount(); ++i)
        values.push_back(node.GetKey(i)->value);
    EXPECT_EQ(values, (std::vector<float>{2.0f, 3.0f, 4.0f, 1.0f}));
}

TEST(CFAnimBufferNode, DeriveEasesFromControlValues)
{
    struct Case {
        float value, next, control1, control2;
        int32_t easeOut, easeIn;
    };
    // On a segment from 0 to 60 the points without ease are 20 and 40. A first control of 0 has
    // gone all the way to the key's own value, and a second of 60 to the next key's, hence 100 for
    // both.
    const Case cases[] = {
        {0.0f, 60.0f, 0.0f, 60.0f, 100, 100},
        {0.0f, 60.0f, 20.0f, 40.0f, 0, 0},  // just below zero, truncated
        {5.0f, 5.0f, 99.0f, -7.0f, 0, 0},   // a flat segment has no ease
    };
    for (const Case& c : cases) {
        // The eases start at -1, so a 0 or 100 in the first key must come from DeriveEases.
        CCFAnimBufferNode node = Keys({{0, c.value, -1, -1, c.control1, c.control2}, {1000, c.next, -1, -1}});
        node.DeriveEases();
        EXPECT_EQ(node.GetKey(0)->easeOut, c.easeOut) << c.control1;
        EXPECT_EQ(node.GetKey(0)->easeIn, c.easeIn) << c.control2;
        EXPECT_EQ(node.GetKey(1)->easeOut, -1);  // the last key describes no segment
        EXPECT_EQ(node.GetKey(1)->easeIn, -1);
    }
}

TEST(CFAnimBufferNode, SortKeysPlacesControlValuesFromEasesAndDeriveEasesReturnsThem)
{
    // Fields: time, value, ease in, ease out, control values.
    CCFAnimBufferNode node = Keys({{1000, 30.0f, 0, 50}, {0, 0.0f, 100, 0}, {2000, 90.0f, 7, 7, 1.5f, 2.5f}});
    // The keys are now at times 0, 1000 and 2000 with values 0, 30 and 90. From 30 to 90 the
    // points at one and two thirds are 50 and 70: ease out 50 moves the first halfway back to 30,
    // giving 40, and ease in 0 leaves the second at 70.
    node.SortKeys();
    EXPECT_NEAR(node.GetKey(0)->control1, 10.0f, 0.01f);  // ease out 0: on the line at a third
    EXPECT_FLOAT_EQ(node.GetKey(0)->control2, 30.0f);     // ease in 100: the next key's value
    EXPECT_NEAR(node.GetKey(1)->control1, 40.0f, 0.01f);  // halfway from the line to the key's value
    EXPECT_NEAR(node.GetKey(1)->control2, 70.0f, 0.01f);
    EXPECT_EQ(node.GetKey(2)->control1, 1.5f);  // the last key keeps its own
    EXPECT_EQ(node.GetKey(2)->control2, 2.5f);

    node.DeriveEases();
    EXPECT_EQ(node.GetKey(0)->easeOut, 0);
    EXPECT_EQ(node.GetKey(0)->easeIn, 100);
    EXPECT_EQ(node.GetKey(1)->easeOut, 50);
    EXPECT_EQ(node.GetKey(1)->easeIn, 0);
}

}  // namespace
