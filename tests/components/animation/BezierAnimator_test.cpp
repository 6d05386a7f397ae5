/*
 * Checks the key list behind animation: its time order, the links and control values between
 * neighbouring keys, and the value read at a given time. Keys go in through AddKey, which takes
 * ownership and places them by time, and values come out through GetValueAt. Two pieces of state
 * make the order of calls matter. An edit through an iterator is sorted in by the next read, while
 * an edit on the key itself waits for the next added key. A lookup also depends on the one before
 * it when several keys share a time.
 */
#include "components/animation/BezierAnimator.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ThrownCode.h"

namespace {

// Makes an unowned key with the same ease on both sides. Tests that expect straight lines pass 0;
// the default of 100 matches that of a new key.
AutoPtr<CBezierKey> Key(int32_t time, float value, int32_t ease = 100, bool fromCurrent = false)
{
    AutoPtr<CBezierKey> key(new CBezierKey());
    key->SetTime(time);
    key->SetValue(value, true);
    key->SetEaseIn(ease);
    key->SetEaseOut(ease);
    key->SetFromCurrent(fromCurrent);
    return key;
}

// (time, value) of every key in list order.
std::vector<std::pair<int32_t, float>> KeysOf(CBezierAnimator& animator)
{
    std::vector<std::pair<int32_t, float>> keys;
    for (CBezierKeyIterator it = animator.Begin(); it != animator.End(); ++it)
        keys.emplace_back(it.GetTime(), it.GetValue());
    return keys;
}

// Every key's links and control values as a full relink leaves them.
void ExpectConsistent(CBezierAnimator& animator)
{
    // Reads each control, has the key work it out again and compares the two. A mismatch therefore
    // means the list had a stale value, not that this check spoilt it. The function returns void
    // because ASSERT needs that, and a failure ends this function but not the calling test. The
    // comparison is exact, so a NaN control would fail it.
    CBezierKey* previous = nullptr;
    for (CBezierKeyIterator it = animator.Begin(); it != animator.End(); ++it) {
        CBezierKey& key = *it;
        ASSERT_EQ(key.GetPrevious(), previous);
        if (previous) {
            ASSERT_EQ(previous->GetNext(), &key);
        }
        const float in = key.GetInControl(), out = key.GetOutControl();
        key.UpdateInControl();
        key.UpdateOutControl();
        ASSERT_EQ(key.GetInControl(), in) << key.GetTime();
        ASSERT_EQ(key.GetOutControl(), out) << key.GetTime();
        previous = &key;
    }
    if (previous) {
        ASSERT_EQ(previous->GetNext(), nullptr);
    }
}

float ValueAt(CBezierAnimator& animator, int32_t time)
{
    // An unlikely start value, so a lookup that answers true without writing the value shows up in
    // the caller's comparison.
    float value = -999.0f;
    EXPECT_TRUE(animator.GetValueAt(time, value));
    return value;
}

TEST(BezierAnimator, IsAnAnimationBufferWithoutBytes)
{
    CBezierAnimator animator;
    EXPECT_EQ(animator.GetKind(), kBufferKindAnimationKeys);
    animator.AddKey(Key(0, 1.0f));
    animator.ComputeContentID();
    EXPECT_TRUE(animator.GetContentID()->IsNull());
    // The memory report counts the keys.
    animator.GetOwnSize();
    ASSERT_EQ(animator.MembersEnd() - animator.MembersBegin(), 1);
    EXPECT_STREQ(animator.MembersBegin()->name, "m_Keys");
    // One key was added, so the reported bytes are the size of one key.
    EXPECT_EQ(animator.MembersBegin()->byteCount, static_cast<int32_t>(sizeof(CBezierKey)));
}

TEST(BezierAnimator, WithoutKeysReadsNothingAndLeavesTheOutputAlone)
{
    CBezierAnimator animator;
    float value = 42.0f;
    EXPECT_FALSE(animator.GetValueAt(0, value));
    EXPECT_EQ(value, 42.0f);
    EXPECT_TRUE(animator.Begin() == animator.End());
    EXPECT_TRUE(animator.FindKeyAt(0.0f) == animator.End());
}

TEST(BezierAnimator, HoldsTheEndValuesOutsideItsKeys)
{
    CBezierAnimator one;
    one.AddKey(Key(1000, 5.0f));
    for (int32_t time : {INT32_MIN, 0, 1000, 1001, INT32_MAX})
        EXPECT_EQ(ValueAt(one, time), 5.0f) << time;

    CBezierAnimator two;
    two.AddKey(Key(0, 0.0f, 0));
    two.AddKey(Key(1000, 10.0f, 0));
    // With both eases at 0 the curve is straight, so 250 of 1000 ms gives 2.5. That row comes
    // again at the end, after a lookup at INT32_MAX, to make the search go back from beyond the
    // last key.
    const std::pair<int32_t, float> rows[] = {{INT32_MIN, 0.0f}, {-5, 0.0f},         {250, 2.5f}, {500, 5.0f},
                                              {1000, 10.0f},     {INT32_MAX, 10.0f}, {250, 2.5f}};
    for (const auto& [time, expected] : rows)
        EXPECT_NEAR(ValueAt(two, time), expected, 1e-5) << time;
}

TEST(BezierAnimator, KeepsTimeOrderWithEqualTimesInOrderOfAddition)
{
    CBezierAnimator animator;
    // Added as 2000, 0, 1000, so placing a key at the back, at the front and in the middle is each
    // tried once.
    animator.AddKey(Key(2000, 2.0f));
    animator.AddKey(Key(0, 0.0f));
    animator.AddKey(Key(1000, 1.0f));
    EXPECT_EQ(KeysOf(animator), (std::vector<std::pair<int32_t, float>>{{0, 0.0f}, {1000, 1.0f}, {2000, 2.0f}}));

    // Another key at 1000 goes after the first; AddKey answers the first key
    // of that time.
    CBezierKeyIterator found = animator.AddKey(Key(1000, 1.5f));
    EXPECT_EQ(found.GetValue(), 1.0f);
    animator.AddKey(Key(-1, -1.0f));
    EXPECT_EQ(KeysOf(animator), (std::vector<std::pair<int32_t, float>>{
                                    {-1, -1.0f}, {0, 0.0f}, {1000, 1.0f}, {1000, 1.5f}, {2000, 2.0f}}));
    ExpectConsistent(animator);
    // The float time is cut towards zero, so 1000.9 finds the key at 1000 and -1.9 the one at -1.
    // Rounding down would look for -2 and find nothing. 999 has no key, and the nearest one is not
    // offered instead.
    EXPECT_EQ(animator.FindKeyAt(1000.9f).GetValue(), 1.0f);
    EXPECT_EQ(animator.FindKeyAt(-1.9f).GetValue(), -1.0f);
    EXPECT_TRUE(animator.FindKeyAt(999.0f) == animator.End());
}

TEST(BezierAnimator, AtATimeSharedByKeysTheSearchDirectionDecides)
{
    CBezierAnimator animator;
    animator.AddKey(Key(0, 0.0f));
    animator.AddKey(Key(10, 5.0f));
    animator.AddKey(Key(10, 7.0f));
    animator.AddKey(Key(20, 9.0f));
    // The value is dropped; the call just puts the search before the shared time. Coming from
    // below, it stops at the first key at 10 and reads 5. Coming from 20, it meets the last one
    // first and reads 7.
    ValueAt(animator, 0);
    EXPECT_EQ(ValueAt(animator, 10), 5.0f);
    ValueAt(animator, 20);
    EXPECT_EQ(ValueAt(animator, 10), 7.0f);
}

// Loading adds keys one by one without a full sort each time: the list and
// every control value must come out as one stable sort and relink give.
TEST(BezierAnimator, KeysAddedOneByOneMatchASortedCopy)
{
    // The fixed seed repeats the same draws from run to run. 300 keys on 101 possible times are
    // bound to share some, which tests the stable order, and the eases run below 0 and above 100.
    // The three draws below are arguments of one call, so their order is up to the compiler.
    std::mt19937 random(27);
    std::uniform_int_distribution<int32_t> times(-50, 50);
    std::uniform_real_distribution<float> values(-100.0f, 100.0f);
    std::uniform_int_distribution<int32_t> eases(-50, 250);
    CBezierAnimator animator;
    for (int i = 0; i < 300; ++i)
        animator.AddKey(Key(times(random), values(random), eases(random)));
    ExpectConsistent(animator);

    CBezierAnimator copy(&animator);
    // Has to be an ASSERT: the loop below stops at the end of the first list alone and would run
    // past the second if that were shorter.
    ASSERT_EQ(KeysOf(copy), KeysOf(animator));
    for (CBezierKeyIterator a = animator.Begin(), b = copy.Begin(); a != animator.End(); ++a, ++b) {
        EXPECT_EQ(a->GetInControl(), b->GetInControl());
        EXPECT_EQ(a->GetOutControl(), b->GetOutControl());
    }
    // Both animators are read through the same rising times, so at a shared time their searches
    // arrive from the same side and must agree. The range goes 10 past the possible keys at either
    // end to take in the held end values.
    for (int32_t time = -60; time <= 60; ++time)
        EXPECT_EQ(ValueAt(animator, time), ValueAt(copy, time)) << time;
}

TEST(BezierAnimator, EditsThroughKeysAndIteratorsAreSortedAtTheNextSort)
{
    CBezierAnimator animator;
    animator.AddKey(Key(0, 0.0f, 0));
    animator.AddKey(Key(10, 1.0f, 0));
    animator.AddKey(Key(20, 2.0f, 0));

    // An iterator's new time sorts the list before the next read.
    CBezierKeyIterator first = animator.Begin();
    // Moves the key with value 0 from the front to the back, so both its old and its new
    // neighbours need fresh links and controls.
    first.SetTime(30);
    EXPECT_EQ(KeysOf(animator), (std::vector<std::pair<int32_t, float>>{{10, 1.0f}, {20, 2.0f}, {30, 0.0f}}));
    ExpectConsistent(animator);

    // A key's own new value leaves its neighbours' controls until a relink,
    // which the next added key brings.
    CBezierKey& middle = *animator.FindKeyAt(20.0f);
    const float stale = middle.GetPrevious()->GetOutControl();
    middle.SetValue(50.0f, true);
    EXPECT_EQ(middle.GetPrevious()->GetOutControl(), stale);
    // A key re-timed directly is not sorted by reads...
    middle.SetTime(5);
    // The list still runs 10, 5, 30 by time. The re-timed key keeps its place at index 1, and
    // FindKeyAt must find it even there.
    EXPECT_EQ(KeysOf(animator)[1].first, 5);
    EXPECT_EQ(animator.FindKeyAt(5.0f).GetValue(), 50.0f);
    // ...but by the next key added.
    animator.AddKey(Key(40, 4.0f));
    EXPECT_EQ(KeysOf(animator),
              (std::vector<std::pair<int32_t, float>>{{5, 50.0f}, {10, 1.0f}, {30, 0.0f}, {40, 4.0f}}));
    ExpectConsistent(animator);

    int32_t easeIn = 0, easeOut = 0;
    CBezierKeyIterator last = animator.FindKeyAt(40.0f);
    last.SetEase(0, 200);
    last.GetEase(easeIn, easeOut);
    EXPECT_EQ(easeIn, 0);
    EXPECT_EQ(easeOut, 200);
    // The key before this one is at 30 with value 0 and this key has value 4. With an ease of 0
    // the control lies two thirds of the way from the earlier value to this one, which is about
    // 2.67.
    EXPECT_NEAR(last->GetInControl(), 0.0f + 4.0f * 2 / 3, 1e-5);
}

TEST(BezierAnimator, RefusesKeysItCannotOwn)
{
    CBezierAnimator animator, other;
    CBezierKey* key = new CBezierKey();
    animator.AddKey(AutoPtr<CBezierKey>(key));
    // Taking it again, here or elsewhere, would delete it twice.
    for (CBezierAnimator* target : {&animator, &other}) {
        // The key has to survive the refusal, because its owner is read right after and the first
        // animator still holds it.
        EXPECT_EQ(ThrownCode([&] { target->AddKey(AutoPtr<CBezierKey>(key)); }), kErrorGeneric);
        EXPECT_EQ(key->GetOwner(), &animator);
    }
    EXPECT_EQ(animator.GetKeyCount(), 1);
    EXPECT_EQ(other.GetKeyCount(), 0);
    // A missing key is told apart from a key already owned by its own error code.
    EXPECT_EQ(ThrownCode([&] { animator.AddKey(AutoPtr<CBezierKey>()); }), kErrorEmptyPointer);
    EXPECT_EQ(animator.GetKeyCount(), 1);
}

TEST(BezierAnimator, CopiesSortedKeysOfTheirOwn)
{
    CBezierAnimator source;
    source.AddKey(Key(0, 0.0f, 100, true));
    source.AddKey(Key(100, 1.0f));
    // The key with value 0 goes from time 0 to 200, behind the one at 100. No read follows before
    // the copy, so the copy has to come out sorted although its source was not yet.
    source.Begin().SetTime(200);  // awaiting a sort

    CBezierAnimator copy(&source);
    EXPECT_EQ(KeysOf(copy), (std::vector<std::pair<int32_t, float>>{{100, 1.0f}, {200, 0.0f}}));
    EXPECT_TRUE(copy.FindKeyAt(200.0f)->IsFromCurrent());
    copy.ShiftTimes(5);
    // The copy's keys are now at 105 and 205. The source still starts at 100, so the two share no
    // keys.
    EXPECT_EQ(KeysOf(source).front().first, 100);

    // Assignment copies; from itself it keeps its keys; from null it empties.
    CBezierAnimator assigned;
    assigned = copy;
    EXPECT_EQ(KeysOf(assigned), KeysOf(copy));
    // Clearing the target before reading the source would lose both keys here, since they are the
    // same list.
    assigned.CopyKeysFrom(&assigned);
    EXPECT_EQ(assigned.GetKeyCount(), 2);
    assigned.CopyKeysFrom(nullptr);
    EXPECT_EQ(assigned.GetKeyCount(), 0);
    float value = 3.0f;
    EXPECT_FALSE(assigned.GetValueAt(0, value));
}

TEST(BezierAnimator, ShiftsTimesAndSaturatesAtTheInt32Limits)
{
    CBezierAnimator animator;
    animator.AddKey(Key(INT32_MIN + 5, 1.0f));
    animator.AddKey(Key(0, 2.0f));
    animator.AddKey(Key(INT32_MAX - 5, 3.0f));
    animator.ShiftTimes(10);
    EXPECT_EQ(KeysOf(animator),
              (std::vector<std::pair<int32_t, float>>{{INT32_MIN + 15, 1.0f}, {10, 2.0f}, {INT32_MAX, 3.0f}}));
    // After the first shift the keys are at INT32_MIN + 15, 10 and INT32_MAX. This one holds the
    // first at INT32_MIN and takes the others to INT32_MIN + 10 and -1. The next, by -20, presses
    // the second against the limit as well and leaves the third at -21.
    animator.ShiftTimes(INT32_MIN);
    animator.ShiftTimes(-20);
    // Keys pressed together at the limit keep their order.
    EXPECT_EQ(KeysOf(animator),
              (std::vector<std::pair<int32_t, float>>{{INT32_MIN, 1.0f}, {INT32_MIN, 2.0f}, {-21, 3.0f}}));
    ExpectConsistent(animator);
    EXPECT_EQ(ValueAt(animator, INT32_MAX), 3.0f);
    // The lookup before this one was at INT32_MAX, so the search comes from above and meets the
    // later of the two keys at the limit, which reads 2 and not 1.
    EXPECT_EQ(ValueAt(animator, INT32_MIN), 2.0f);
}

TEST(BezierAnimator, FromCurrentKeysTakeTheValueAndEveryControlFollows)
{
    CBezierAnimator animator;
    animator.AddKey(Key(0, 0.0f, 0, true));
    animator.AddKey(Key(1000, 10.0f, 0));
    // Leaves the search at the last key, so the read at 500 below has to go back and use the
    // controls worked out after the change.
    ValueAt(animator, 1000);

    CBezierAnimator untouched(&animator);
    // The copy took over the flag, so it is cleared here; the 99 must then pass the key by and
    // leave its 0.
    untouched.Begin()->SetFromCurrent(false);
    untouched.SetFromCurrentValue(99.0f);
    EXPECT_EQ(KeysOf(untouched).front().second, 0.0f);

    animator.SetFromCurrentValue(4.0f);
    EXPECT_EQ(KeysOf(animator), (std::vector<std::pair<int32_t, float>>{{0, 4.0f}, {1000, 10.0f}}));
    // The neighbour's control follows too: still linear from 4 to 10.
    EXPECT_NEAR(ValueAt(animator, 500), 7.0f, 1e-5);
}

TEST(BezierAnimator, HostileKeysGiveValuesWithoutFault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CBezierAnimator animator;
    // Keys at both int32 limits lie further apart than an int32_t can hold, and 0 and INT32_MAX
    // each occur twice. The values include NaN and both infinities, and the eases reach the limits
    // too.
    animator.AddKey(Key(INT32_MAX, nan, INT32_MIN));
    animator.AddKey(Key(INT32_MIN, inf, INT32_MAX));
    animator.AddKey(Key(0, -inf, 0));
    animator.AddKey(Key(0, 1.0f, -7));
    animator.AddKey(Key(INT32_MAX, 2.0f));
    // Any float will do; every lookup answers and ends.
    for (int32_t time : {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX, 0, INT32_MIN})
        ValueAt(animator, time);
    // Takes the key at INT32_MIN to -1 and presses the other four together at INT32_MAX. None may
    // be merged or dropped, so the count stays 5.
    animator.ShiftTimes(INT32_MAX);
    animator.SetFromCurrentValue(nan);
    EXPECT_EQ(animator.GetKeyCount(), 5);
}

}  // namespace
