// The labels of a slide clock. Names are found through an index (name to
// count, and per name the first suffix that may be free), so that loading
// many labels of one name stays linear.

#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAsset.h"
#include "properties/events/EventController.h"

namespace {

CString SuffixedName(const CString& name, int32_t suffix)
{
    return CString::Formatted(u"%s (%ld)", name, suffix);
}

// Splits "base (n)" as SuffixedName makes it; false for any other text.
bool SplitSuffixedName(const CString& name, CString& base, int32_t& suffix)
{
    const int32_t length = name.GetLength();
    if (length < 4 || name.GetAt(length - 1) != u')')
        return false;
    int32_t open = length - 2;
    while (open >= 0 && name.GetAt(open) >= u'0' && name.GetAt(open) <= u'9')
        --open;
    // Covers a scan that ran off the front (open is -1), empty parentheses, and a missing space
    // before the bracket. Testing open < 1 first keeps the read at open - 1 inside the text.
    if (open < 1 || open == length - 2 || name.GetAt(open) != u'(' || name.GetAt(open - 1) != u' ')
        return false;
    int64_t value = 0;
    // Stops at the first value past INT32_MAX, so a long run of digits cannot overflow the 64-bit
    // sum.
    for (int32_t i = open + 1; i < length - 1 && value <= INT32_MAX; ++i)
        value = value * 10 + (name.GetAt(i) - u'0');
    if (value < 1 || value > INT32_MAX)
        return false;
    base = name.Mid(0, open - 1);
    suffix = static_cast<int32_t>(value);
    // Only the exact form ("(01)" is no suffix of ours).
    return SuffixedName(base, suffix) == name;
}

}  // namespace

CString TimeContext::MakeUniqueLabelName(const CString& name) const
{
    if (m_LabelNames.find(name) == m_LabelNames.end())
        return name;
    // The first clash on a name starts its search at 1; later ones resume where the last search
    // ended. With "A" and "A (1)" present, the search tries 1, settles on 2 and returns "A (2)".
    auto hint = m_FirstFreeSuffix.try_emplace(name, 1).first;
    int32_t suffix = hint->second;
    CString candidate = SuffixedName(name, suffix);
    while (m_LabelNames.find(candidate) != m_LabelNames.end()) {
        if (suffix == INT32_MAX)
            break;  // 2^31 labels cannot exist: unreachable
        candidate = SuffixedName(name, ++suffix);
    }
    // The suffix found is stored, not the one after it: nothing has taken the name yet, and a
    // caller may only be asking, as RenameLabel does.
    hint->second = suffix;
    return candidate;
}

void TimeContext::NoteNameAdded(const CString& name)
{
    ++m_LabelNames[name];
}

void TimeContext::NoteNameRemoved(const CString& name)
{
    auto entry = m_LabelNames.find(name);
    // The entry goes with its last holder, because MakeUniqueLabelName looks only for presence: an
    // entry left at zero would still count as taken.
    if (entry == m_LabelNames.end() || --entry->second > 0)
        return;
    m_LabelNames.erase(entry);
    // The freed suffix may be the first free one again.
    CString base;
    int32_t suffix = 0;
    // Freeing "A (3)" while the hint for "A" stands at 5 lowers it to 3. Without this the hint
    // would pass over a free suffix and break its rule that all below it are taken.
    if (SplitSuffixedName(name, base, suffix)) {
        auto hint = m_FirstFreeSuffix.find(base);
        if (hint != m_FirstFreeSuffix.end() && suffix < hint->second)
            hint->second = suffix;
    }
}

void TimeContext::AddLabel(const CString& name, int32_t time)
{
    AddLabel(TimeLabel{name, time});
}

CString TimeContext::AddLabel(const TimeLabel& label)
{
    // The free name is chosen before it is counted, otherwise the label would clash with itself.
    // Label, index and event all use this name, which may differ from the one asked for.
    CString unique = MakeUniqueLabelName(label.name);
    m_Labels.emplace(label.time, unique);  // after the labels of the same time
    NoteNameAdded(unique);
    ScheduleLabel(unique, label.time);
    return unique;
}

void TimeContext::ScheduleLabel(const CString& name, int32_t time)
{
    CVAsset* owner = GetOwnerAsset();
    CEventController* registry = owner ? owner->GetEventRegistry() : nullptr;
    // Without an owner or registry the label stays in the list and the index but gets no event.
    if (!registry)
        return;
    const CEvent event(owner->GetId(), registry->GetEventId(name));
    InsertTimeEvent(std::make_shared<LabelTimeEvent>(time, event, *this));
}

void TimeContext::RemoveLabelEvent(const CString& name)
{
    CVAsset* owner = GetOwnerAsset();
    CEventController* registry = owner ? owner->GetEventRegistry() : nullptr;
    if (!registry)
        return;
    const int32_t id = registry->GetEventId(name);
    // Drops noted states and sorts the appended events first. Only then is the whole list in
    // order, so that after the erase its full size may be stored as the sorted count.
    SortEvents();
    for (auto it = m_Events.begin(); it != m_Events.end(); ++it) {
        if ((*it)->GetKind() != TimeEvent::kLabel)
            continue;
        const CEvent& event = static_cast<const LabelTimeEvent&>(**it).GetEvent();
        // The time is not compared: names are unique within the clock, so the event id for the
        // name is enough to pick out one label's event.
        if (event.GetTarget() == owner->GetId() && event.GetId() == id) {
            m_Events.erase(it);
            m_SortedEvents = m_Events.size();
            break;
        }
    }
    m_Cursor = 0;
}

TimeLabelMap::iterator TimeContext::FindLabel(const CString& name, int32_t time)
{
    const auto [first, last] = m_Labels.equal_range(time);
    for (auto it = first; it != last; ++it) {
        if (it->second == name)
            return it;
    }
    return m_Labels.end();
}

void TimeContext::EraseLabel(TimeLabelMap::iterator label)
{
    // A copy, since the map's string dies with the erase while the name index still needs it.
    const CString name = label->second;
    RemoveLabelEvent(name);
    m_Labels.erase(label);
    NoteNameRemoved(name);
    m_Cursor = 0;
}

bool TimeContext::RemoveLabel(const TimeLabel& label)
{
    const auto found = FindLabel(label.name, label.time);
    if (found == m_Labels.end())
        return false;
    EraseLabel(found);
    return true;
}

void TimeContext::RenameLabel(const CString& oldName, const CString& newName, int32_t time)
{
    // MakeUniqueLabelName returns its argument unchanged only when that name is free, so a
    // different result means newName is taken.
    if (oldName == newName || MakeUniqueLabelName(newName) != newName)
        return;
    const auto found = FindLabel(oldName, time);
    if (found == m_Labels.end())
        return;
    RemoveLabelEvent(oldName);
    ScheduleLabel(newName, time);
    // Changed in place: the key is the time, so the label keeps its position among labels of equal
    // time. Its new event, however, goes behind the events already at that time.
    found->second = newName;
    NoteNameRemoved(oldName);
    NoteNameAdded(newName);
}

void TimeContext::MoveLabel(const CString& name, int32_t oldTime, int32_t newTime)
{
    if (oldTime == newTime)
        return;
    const auto found = FindLabel(name, oldTime);
    if (found == m_Labels.end())
        return;
    const CString kept = found->second;
    // Erasing first frees the name, so AddLabel gives the same one back. The other way round,
    // moving "A" would turn it into "A (1)".
    EraseLabel(found);
    AddLabel(kept, newTime);
}

bool TimeContext::JumpToLabel(const CString& name)
{
    // The map runs in time order, so the earliest match wins.
    for (const auto& [time, label] : m_Labels) {
        if (label == name) {
            m_RestartPending = true;
            m_FirstSync = true;
            // Anchored at the last update's clock, so time passed since then counts. At rate 1,
            // with last clock 1000 and a label at 300, the base becomes 700 and clock 1016 reads
            // 316.
            m_TimeLine.Seek(time, m_LastClock);
            return true;
        }
    }
    return false;
}
