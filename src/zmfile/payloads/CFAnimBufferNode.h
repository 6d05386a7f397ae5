// The canonical-form node of an animation buffer (node type 11): the keys of
// one animated float channel.
//
// A key's ease and control values describe the Bezier segment from that key
// to the next; the last key's describe nothing. Files carry only the control
// values and live tracks only the eases: DeriveEases and SortKeys convert
// between the two.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/cf/CFNode.h"

struct CCFAnimKey {
    int32_t time = 0;  // milliseconds
    float value = 0.0f;
    // Percent. Ease in pulls control value 2 toward the next key's value (0:
    // on the straight line, 100: equal to it); ease out pulls control value 1
    // toward this key's value.
    int32_t easeIn = 0;
    int32_t easeOut = 0;
    float control1 = -1.0f;   // the segment's value at one third of its duration
    float control2 = -1.0f;   // at two thirds
    uint8_t fromCurrent = 0;  // start from the property's current value
    bool operator==(const CCFAnimKey&) const = default;
};

class CCFAnimBufferNode : public CCFNode {
public:
    CCFAnimBufferNode() : CCFNode(kCFNodeAnimationBuffer) {}
    ~CCFAnimBufferNode() override = default;

    // n new keys in place of the old ones; a negative n raises CCanonicalException.
    void AllocKeys(int32_t n);
    int32_t GetKeyCount() const { return static_cast<int32_t>(m_Keys.size()); }
    // The index must lie in 0..count-1.
    CCFAnimKey* GetKey(int32_t index);
    const CCFAnimKey* GetKey(int32_t index) const { return const_cast<CCFAnimBufferNode*>(this)->GetKey(index); }

    // Sorts the keys by time (stable) and computes each segment's eases from
    // its control values (after reading a file).
    void DeriveEases();
    // Sorts the keys by time (stable) and computes each segment's control
    // values from its eases (after filling the node from a live track).
    void SortKeys();

private:
    void SortByTime();

    std::vector<CCFAnimKey> m_Keys;
};
