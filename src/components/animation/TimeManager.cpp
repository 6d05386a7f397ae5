#include "components/animation/TimeManager.h"

#include <algorithm>
#include <utility>

#include "components/animation/TimeListener.h"
#include "components/traversal/FrameStatistics.h"
#include "foundation/errors/ZVException.h"

namespace {

// Counts a pass for its duration, also when a listener throws.
class CPassScope {
public:
    explicit CPassScope(int32_t& depth) : m_Depth(depth) { ++m_Depth; }
    ~CPassScope() { --m_Depth; }
    CPassScope(const CPassScope&) = delete;
    CPassScope& operator=(const CPassScope&) = delete;

private:
    int32_t& m_Depth;
};

void EraseFirst(std::vector<ITimeListener*>& list, ITimeListener* listener)
{
    const auto found = std::find(list.begin(), list.end(), listener);
    if (found != list.end())
        list.erase(found);
}

}  // namespace

void CTimeManager::AddListener(ITimeListener* listener)
{
    ZV_CHECK(listener, kErrorGeneric, "null time listener");
    (m_Iterating > 0 ? m_PendingAdds : m_Listeners).push_back(listener);
    listener->OnAdded(m_Statistics);
}

void CTimeManager::RemoveListener(ITimeListener* listener)
{
    if (m_Iterating == 0) {
        EraseFirst(m_Listeners, listener);
        return;
    }
    // A listener added in this pass is simply never added: applied, the add
    // would bring it up to time after it asked to go.
    const auto added = std::find(m_PendingAdds.rbegin(), m_PendingAdds.rend(), listener);
    if (added != m_PendingAdds.rend())
        m_PendingAdds.erase(std::next(added).base());
    else
        m_PendingRemoves.push_back(listener);
}

void CTimeManager::Update(int32_t time, bool force)
{
    if (m_Statistics) {
        m_Statistics->TimeChildrenVisited = 0;
        m_Statistics->TimeSyncChildren = 0;
    }
    // Times wrap rather than overflow.
    m_Delta = static_cast<int32_t>(static_cast<uint32_t>(time) - static_cast<uint32_t>(m_CurrentTime));
    m_CurrentTime = time;
    {
        CPassScope pass(m_Iterating);
        // Changes wait for the end of the pass, so the list stays as it is.
        for (size_t i = 0; i < m_Listeners.size(); ++i)
            m_Listeners[i]->Update(time, force);
    }
    ApplyPending(force);
}

void CTimeManager::Seek(int32_t time)
{
    m_CurrentTime = time;
    {
        CPassScope pass(m_Iterating);
        for (size_t i = 0; i < m_Listeners.size(); ++i)
            m_Listeners[i]->Seek(time, m_Delta);
    }
    ApplyPending(false);
}

void CTimeManager::ApplyPending(bool force)
{
    // A pass inside a listener's call leaves the changes to the outer pass.
    if (m_Iterating > 0)
        return;
    // Rounds instead of recursion: listeners added by new listeners come in
    // the next round.
    while (!m_PendingAdds.empty() || !m_PendingRemoves.empty()) {
        const std::vector<ITimeListener*> added = std::exchange(m_PendingAdds, {});
        for (ITimeListener* listener : added) {
            m_Listeners.push_back(listener);
            listener->OnAdded(m_Statistics);
        }
        for (ITimeListener* listener : std::exchange(m_PendingRemoves, {}))
            EraseFirst(m_Listeners, listener);
        if (added.empty())
            break;
        CPassScope pass(m_Iterating);
        for (ITimeListener* listener : added)
            listener->Update(m_CurrentTime, force);
    }
}

void CTimeManager::Reset()
{
    m_CurrentTime = 0;
    m_Delta = 0;
}

int32_t CTimeManager::GetMemoryUsage() const
{
    return static_cast<int32_t>(4 * (m_Listeners.size() + m_PendingAdds.size() + m_PendingRemoves.size()));
}
