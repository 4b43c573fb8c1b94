#pragma once

#include "Nodrik/Concurrent/ConcurrentSequence.h"
#include "Nodrik/Singleton.h"
#include "Nodrik/ThreadStatus.h"

#include <deque>
#include <vector>

namespace Nodrik {

// The registry of running threads: every Thread registers its status while
// it runs, so diagnostics can list what each thread is doing.
//
//   for (const ThreadStatus& s : ThreadManaging::GetThreadsStatus()) Print(s.Name(), s.Text());
class ThreadManager : public Singleton<ThreadManager, 2147483651u> {
public:
    void Register(const ThreadStatus& status);
    void Unregister(const ThreadStatus& status);
    std::vector<ThreadStatus> GetThreadsStatus() const;
    Uint32 GetNumThreads() const;

private:
    friend class Singleton<ThreadManager, 2147483651u>;
    ThreadManager() = default;
    ~ThreadManager() = default;

    Detail::ConcurrentSequence<std::deque<ThreadStatus>> m_statuses;
};

namespace ThreadManaging {
Uint32 GetNumThreads();
std::vector<ThreadStatus> GetThreadsStatus();
} // namespace ThreadManaging

} // namespace Nodrik
