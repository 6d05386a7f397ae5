/*
 * Reads a clock's labels in time order through a borrowed map, with IsDone guarding each step and
 * read.
 */
#include "playback/timeline/TimeLabel.h"

#include "foundation/errors/ZVException.h"

TimeLabelIterator::TimeLabelIterator(const TimeLabelMap* labels) : m_Labels(labels)
{
    if (m_Labels)
        m_Current = m_Labels->begin();
}

bool TimeLabelIterator::IsDone() const
{
    // The null test comes first: without a map, m_Current was never set and must not be compared.
    return !m_Labels || m_Current == m_Labels->end();
}

void TimeLabelIterator::Next()
{
    if (!IsDone())
        ++m_Current;
}

void TimeLabelIterator::Advance(int32_t count)
{
    for (int32_t i = 0; i < count && !IsDone(); ++i)
        Next();
}

TimeLabel TimeLabelIterator::GetLabel() const
{
    ZV_CHECK(!IsDone(), kErrorGeneric, "no label: the iterator is done");
    // The map holds time first and name second, the reverse of TimeLabel.
    return TimeLabel{m_Current->second, m_Current->first};
}

bool TimeLabelIterator::Contains(const TimeLabel& label) const
{
    if (!m_Labels)
        return false;
    for (const auto& [time, name] : *m_Labels) {
        if (time == label.time && name == label.name)
            return true;
    }
    return false;
}
