// Named moments of a slide clock. The clock keeps its labels ordered by time
// (labels of equal time in the order they were added) and hands out
// iterators over them. Names compare case-sensitively.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/text/CString.h"

struct TimeLabel {
    CString name;
    int32_t time = 0;
};

using TimeLabelMap = std::multimap<int32_t, CString>;

// Walks the labels from the first. It does not own them: it must not outlive
// its clock, and the labels must not change while it is in use.
class TimeLabelIterator {
public:
    // Over no labels: done at once.
    TimeLabelIterator() = default;
    explicit TimeLabelIterator(const TimeLabelMap* labels);
    virtual ~TimeLabelIterator() = default;

    virtual bool IsDone() const;
    virtual void Next();
    // Up to count steps, stopping when done.
    virtual void Advance(int32_t count);
    // The current label; a done iterator raises the generic failure.
    virtual TimeLabel GetLabel() const;
    // Whether any label, wherever the iterator stands, has this name and time.
    virtual bool Contains(const TimeLabel& label) const;

private:
    const TimeLabelMap* m_Labels = nullptr;
    TimeLabelMap::const_iterator m_Current;
};
