/*
 * Orders the events of a slide clock and carries them out. A child event reads its time and
 * priority from its state at each call, so its order can change after insertion; a label event
 * keeps fixed values and only queues its record.
 */
#include "playback/timeline/TimeEvent.h"

#include "playback/vasset/VAssetSlideState.h"

namespace {

// IsBefore puts larger values first, so at equal times a label event precedes a child event of
// smaller priority.
constexpr int32_t kLowestPriority = 0x7FFFFFFF;

}  // namespace

bool TimeEvent::IsBefore(const TimeEvent& other) const
{
    const int32_t time = GetTime();
    const int32_t otherTime = other.GetTime();
    if (time != otherTime)
        return time < otherTime;
    return GetPriority() > other.GetPriority();
}

ChildTimeEvent::ChildTimeEvent(CVAssetSlideState* child, Kind kind)
    : TimeEvent(TimeOf(child, kind), kLowestPriority), m_Child(child), m_Kind(kind)
{
}

int32_t ChildTimeEvent::TimeOf(const CVAssetSlideState* child, Kind kind)
{
    if (kind == kStart)
        return child->GetStart();
    // Start 100 and duration 50 give 151, so moment 150 still belongs to the range. Unsigned sums
    // wrap where signed ones would be undefined.
    const uint32_t end = static_cast<uint32_t>(child->GetStart()) + static_cast<uint32_t>(child->GetDuration()) + 1u;
    return static_cast<int32_t>(end);  // modular since C++20
}

int32_t ChildTimeEvent::GetPriority() const
{
    return m_Child->GetPriority();
}

void ChildTimeEvent::Fire(int32_t offset, bool enable, bool forward)
{
    if (!enable)
        return;
    if ((m_Kind == kStart) == forward)
        m_Child->Start(offset);
    else
        m_Child->Stop();
}

LabelTimeEvent::LabelTimeEvent(int32_t time, const CEvent& event, ITimeEventQueue& queue)
    : TimeEvent(time, kLowestPriority), m_Event(event), m_Queue(queue)
{
}

void LabelTimeEvent::Fire(int32_t /*offset*/, bool /*enable*/, bool /*forward*/)
{
    m_Queue.QueueEvent(m_Event);
}
