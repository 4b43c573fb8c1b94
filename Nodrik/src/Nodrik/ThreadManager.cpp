/*
 * Keeps the status handles of running threads: ThreadImpl::Run registers one before the thread's
 * function is called and unregisters it at the end. The free functions report zero or an empty
 * list when there is no manager.
 */
#include "Nodrik/ThreadManager.h"

namespace Nodrik {

void ThreadManager::Register(const ThreadStatus& status)
{
    m_statuses.PushBack(status);
}

void ThreadManager::Unregister(const ThreadStatus& status)
{
    m_statuses.EraseFirst(status);
}

std::vector<ThreadStatus> ThreadManager::GetThreadsStatus() const
{
    // Both iterators come from one snapshot, so they always belong to the same array.
    ConstSharedArray<ThreadStatus> snapshot = m_statuses.GetSnapshot();
    return std::vector<ThreadStatus>(snapshot.begin(), snapshot.end());
}

Uint32 ThreadManager::GetNumThreads() const
{
    return m_statuses.Size();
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
