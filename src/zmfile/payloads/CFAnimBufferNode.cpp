/*
 * Holds the keys of one channel and converts each segment between eases and control values. Both
 * directions sort first, because a segment is formed by a key and its neighbour in the array, and
 * both leave the last key's eases and controls untouched.
 */
#include "zmfile/payloads/CFAnimBufferNode.h"

#include <algorithm>

#include "foundation/math/FloatToInt.h"
#include "zmfile/cf/CanonicalException.h"

void CCFAnimBufferNode::AllocKeys(int32_t n)
{
    if (n < 0)
        Zevro::ThrowCanonicalException();
    m_Keys = std::vector<CCFAnimKey>(static_cast<size_t>(n));
}

CCFAnimKey* CCFAnimBufferNode::GetKey(int32_t index)
{
    if (index < 0 || index >= GetKeyCount())
        Zevro::ThrowCanonicalException();
    return &m_Keys[static_cast<size_t>(index)];
}

void CCFAnimBufferNode::SortByTime()
{
    std::stable_sort(m_Keys.begin(), m_Keys.end(),
                     [](const CCFAnimKey& a, const CCFAnimKey& b) { return a.time < b.time; });
}

// The thirds differ between the two directions (0.33333 / 0.66666 here,
// 0.3333 / 0.66667 in SortKeys): stored files were made with these constants,
// so a round trip may move an ease by one.
void CCFAnimBufferNode::DeriveEases()
{
    SortByTime();
    // Adding 1 to i, rather than subtracting from the unsigned size, keeps an empty array out of
    // the loop.
    for (size_t i = 0; i + 1 < m_Keys.size(); ++i) {
        CCFAnimKey& key = m_Keys[i];
        const double v = key.value;
        const double w = m_Keys[i + 1].value;
        const double d = w - v;
        // A flat segment would make both divisors below 0.
        if (d == 0.0) {
            key.easeOut = 0;
            key.easeIn = 0;
            continue;
        }
        const double first = d * static_cast<double>(0.33333f);
        const double second = d * static_cast<double>(0.66666f) - first;
        // With v = 0 and w = 100, first is about 33.333: a control1 of 0 gives ease 100, and one
        // of 33.333 gives about 0.
        key.easeOut = FloatToInt((1.0 - (key.control1 - v) / first) * 100.0);
        key.easeIn = FloatToInt((1.0 - (w - key.control2) / second) * 100.0);
    }
}

void CCFAnimBufferNode::SortKeys()
{
    SortByTime();
    for (size_t i = 0; i + 1 < m_Keys.size(); ++i) {
        CCFAnimKey& key = m_Keys[i];
        const double v = key.value;
        const double w = m_Keys[i + 1].value;
        const double d = w - v;
        const double p = v + d * static_cast<double>(0.3333f);
        const double q = v + d * static_cast<double>(0.66667f);
        // With v = 0, w = 100 and both eases 50, p = 33.33 moves halfway to v, 16.665, and q =
        // 66.667 halfway to w, about 83.33.
        key.control1 = static_cast<float>(p + (v - p) * key.easeOut * 0.01);
        key.control2 = static_cast<float>(q + (w - q) * key.easeIn * 0.01);
    }
}
