#include "Nodrik/WorkerThread.h"

#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

namespace Nodrik {

struct WorkerThread::Queue {
    struct Entry {
        std::function<void()> function;
        std::string workName;
    };

    static Sint32 Execute(Queue& queue, ThreadImpl& thread)
    {
        Mutex::scoped_lock lock(queue.mutex);
        while (!queue.entries.empty()) {
            if (thread.IsAborted()) {
                break;
            }
            Entry entry = std::move(queue.entries.front());
            queue.entries.pop_front();
            lock.unlock();
            try {
                entry.function();
            } catch (const boost::thread_interrupted&) {
                throw;
            } catch (...) {
                TraceReport report(TraceReport::WARNING, "Execute", "Work function thrown");
                report.Detail("  threadName: %s, workName: %s", thread.GetName(), entry.workName);
                throw;
            }
            entry.function = nullptr; // release what the work captured before taking the lock again
            lock.lock();
        }
        return Executable::EXECUTE_AGAIN;
    }

    mutable Mutex mutex;
    std::deque<Entry> entries;
};

WorkerThread::WorkerThread() : m_queue(std::make_shared<Queue>()) {}

WorkerThread::~WorkerThread()
{
    StopBeforeDestruction();
}

void WorkerThread::Start(const std::string& name, Uint32 intervalMs)
{
    std::shared_ptr<Queue> queue = m_queue;
    // The running thread holds its ThreadImpl for as long as it runs.
    ThreadImpl* thread = GetImpl();
    Thread::Start(
        name, [queue, thread] { return Queue::Execute(*queue, *thread); }, intervalMs);
}

void WorkerThread::AddWork(std::function<void()> function, const std::string& workName)
{
    {
        Mutex::scoped_lock lock(m_queue->mutex);
        m_queue->entries.push_back(Queue::Entry{std::move(function), workName});
    }
    Wake();
}

Sint32 WorkerThread::Execute()
{
    return Queue::Execute(*m_queue, *GetImpl());
}

Uint32 WorkerThread::GetNumWorks() const
{
    Mutex::scoped_lock lock(m_queue->mutex);
    return static_cast<Uint32>(m_queue->entries.size());
}

} // namespace Nodrik
