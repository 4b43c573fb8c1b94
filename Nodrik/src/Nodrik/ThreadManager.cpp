#include "Nodrik/ThreadManager.h"

#include <algorithm>

namespace Nodrik {

void ThreadManager::Register(const ThreadStatus& status)
{
    Mutex::scoped_lock lock(m_mutex);
    m_statuses.push_back(status);
}

void ThreadManager::Unregister(const ThreadStatus& status)
{
    Mutex::scoped_lock lock(m_mutex);
    auto found = std::find(m_statuses.begin(), m_statuses.end(), status);
    if (found != m_statuses.end()) {
        m_statuses.erase(found);
    }
}

std::vector<ThreadStatus> ThreadManager::GetThreadsStatus() const
{
    Mutex::scoped_lock lock(m_mutex);
    return std::vector<ThreadStatus>(m_statuses.begin(), m_statuses.end());
}

Uint32 ThreadManager::GetNumThreads() const
{
    Mutex::scoped_lock lock(m_mutex);
    return static_cast<Uint32>(m_statuses.size());
}

namespace ThreadManaging {

Uint32 GetNumThreads()
{
    ThreadManager* manager = ThreadManager::GetInstance();
    return manager ? manager->GetNumThreads() : 0;
}

std::vector<ThreadStatus> GetThreadsStatus()
{
    ThreadManager* manager = ThreadManager::GetInstance();
    return manager ? manager->GetThreadsStatus() : std::vector<ThreadStatus>();
}

} // namespace ThreadManaging
} // namespace Nodrik
