/*
 * Keeps one loop pointer per thread under a single mutex, so registering, removing and posting
 * closes never interleave.
 */
#include "shell/app/AppModule.h"

bool CAppModule::AddMessageLoop(CMessageLoop* loop)
{
    std::lock_guard lock(m_Mutex);
    if (m_ShuttingDown)
        return false;
    // A second call on the same thread replaces its earlier loop.
    m_Loops[std::this_thread::get_id()] = loop;
    return true;
}

void CAppModule::RemoveMessageLoop()
{
    std::lock_guard lock(m_Mutex);
    m_Loops.erase(std::this_thread::get_id());
}

int32_t CAppModule::GetLoopCount() const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<int32_t>(m_Loops.size());
}

void CAppModule::BeginShutdown()
{
    std::lock_guard lock(m_Mutex);
    // Set under the same lock as the posts: a loop is either already registered and posted to, or
    // refused.
    m_ShuttingDown = true;
    for (auto& [thread, loop] : m_Loops)
        loop->PostCloseToMainWindow();
}

int32_t CAppModule::PostCloseToAllFrames()
{
    // Under the lock, so that no loop is removed and destroyed mid-post.
    std::lock_guard lock(m_Mutex);
    int32_t posted = 0;
    for (auto& [thread, loop] : m_Loops)
        posted += loop->PostCloseToMainWindow() ? 1 : 0;
    return posted;
}
