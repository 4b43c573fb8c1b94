#pragma once

#include "Nodrik/Thread.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace Nodrik {

// A thread that runs queued works one at a time in submission order:
//
//   WorkerThread worker;
//   worker.Start("Callbacks", 1);
//   worker.AddWork([=] { callbacks->OnConnected(); }, "OnConnected");
//
// Works may add further works. A work that throws is reported and the
// worker goes on with the next one. Works still queued when the worker is
// aborted or destroyed are dropped without running.
class WorkerThread : public Thread {
public:
    WorkerThread();
    ~WorkerThread() override;

    void Start(const std::string& name, Uint32 intervalMs);
    void AddWork(std::function<void()> function, const std::string& workName);
    // The thread body: runs the queued works, then sleeps its interval.
    Sint32 Execute();
    Uint32 GetNumWorks() const;

    struct Queue;

private:
    using Thread::Start;

    // Shared with the running thread, so a worker that outlives its handle
    // (a time-out at destruction) still has its queue.
    std::shared_ptr<Queue> m_queue;
};

} // namespace Nodrik
