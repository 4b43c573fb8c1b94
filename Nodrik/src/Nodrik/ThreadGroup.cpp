/*
 * Starts named threads as a group and stops them together. The group and its threads share a
 * State: Add puts a thread in its list and starts it, and the thread's stop handler takes it out
 * again when it ends by itself. Shutdown aborts all members, polls them until a deadline and
 * interrupts those left, holding the State's mutex throughout. Ending threads therefore check the
 * shuttingDown flag and never block on that mutex.
 */
#include "Nodrik/ThreadGroup.h"

#include "Nodrik/ThisThread.h"
#include "Nodrik/TickClock.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <list>

namespace Nodrik {

struct ThreadGroup::State {
    // Runs on the ending member thread, called from ThreadImpl::CallStopHandler.
    static void HandleStop(const std::shared_ptr<State>& state, ThreadImpl& impl)
    {
        if (state->shuttingDown.load(std::memory_order_acquire)) {
            return;
        }
        // Shutdown holds the lock while it joins us: poll instead of blocking.
        boost::unique_lock<Mutex> lock(state->mutex, boost::defer_lock);
        while (!lock.try_lock()) {
            if (state->shuttingDown.load(std::memory_order_acquire)) {
                return;
            }
            boost::this_thread::no_interruption_point::sleep_for(boost::chrono::milliseconds(100));
        }
        auto found = std::find(state->threads.begin(), state->threads.end(), &impl);
        if (found == state->threads.end()) {
            lock.unlock();
            TraceReport report(TraceReport::WARNING, "HandleStop", "Stopped thread not in the group");
            report.Detail("  thread name: %s", impl.GetName());
            return;
        }
        // Keep the reference until the lock is released: this may be the last one.
        boost::intrusive_ptr<ThreadImpl> last = *found;
        state->threads.erase(found);
        lock.unlock();
    }

    std::deque<boost::intrusive_ptr<ThreadImpl>> threads;
    // Set by the first successful Add; until then the destructor and Shutdown have nothing to
    // stop.
    std::atomic<bool> started{false};
    // Atomic because ending members read it without the mutex, which Shutdown is holding.
    std::atomic<bool> shuttingDown{false};
    bool shutdownCalled = false;
    std::string ownerName;
    mutable Mutex mutex;
};

ThreadGroup::ThreadGroup(const std::string& ownerName) : m_state(std::make_shared<State>())
{
    m_state->ownerName = ownerName;
}

ThreadGroup::~ThreadGroup()
{
    if (m_state->started.load(std::memory_order_acquire) && !m_state->shutdownCalled) {
        {
            TraceReport report(TraceReport::WARNING, "~ThreadGroup", "Shutdown by destructor");
            report.Detail("%s, owner=%s", "~ThreadGroup", m_state->ownerName);
        }
        Shutdown(10000);
    }
}

void ThreadGroup::Add(const std::string& name, ThreadImpl::RunParameters parameters)
{
    // The State owns the thread and the thread owns this handler, so a shared pointer here would
    // form a cycle. A thread that outlives the group finds the pointer expired and does nothing.
    std::weak_ptr<State> weakState = m_state;
    parameters.stopHandler = [weakState](ThreadImpl& impl) {
        if (std::shared_ptr<State> state = weakState.lock()) {
            State::HandleStop(state, impl);
        }
    };
    Mutex::scoped_lock lock(m_state->mutex);
    boost::intrusive_ptr<ThreadImpl> impl(new ThreadImpl);
    // Listed before it starts, so a thread that ends at once still finds itself in the list.
    m_state->threads.push_back(impl);
    try {
        impl->Start(name, std::move(parameters));
    } catch (...) {
        // A thread that failed to start never runs its stop handler, so its entry is removed here.
        m_state->threads.erase(std::find(m_state->threads.begin(), m_state->threads.end(), impl));
        throw;
    }
    m_state->started.store(true, std::memory_order_release);
}

void ThreadGroup::AddThread(const std::string& name, std::function<Sint32()> function, Uint32 intervalMs)
{
    ThreadImpl::RunParameters parameters;
    parameters.run = std::move(function);
    parameters.intervalMs = intervalMs;
    Add(name, std::move(parameters));
}

void ThreadGroup::AddOnceThread(const std::string& name, std::function<void()> function)
{
    ThreadImpl::RunParameters parameters;
    parameters.run = VoidExecuteWrapper(std::move(function), Executable::EXECUTE_STOP);
    // A throwing function would otherwise be called again by the thread's loop.
    parameters.exitOnException = true;
    Add(name, std::move(parameters));
}

void ThreadGroup::AddLoopThread(const std::string& name, std::function<void()> function, Uint32 intervalMs)
{
    ThreadImpl::RunParameters parameters;
    parameters.run = VoidExecuteWrapper(std::move(function), Executable::EXECUTE_AGAIN);
    parameters.intervalMs = intervalMs;
    Add(name, std::move(parameters));
}

void ThreadGroup::Shutdown(Uint32 timeoutMs)
{
    Mutex::scoped_lock lock(m_state->mutex);
    m_state->shuttingDown.store(true, std::memory_order_release);
    m_state->shutdownCalled = true;
    if (!m_state->started.load(std::memory_order_acquire)) {
        return;
    }
    std::list<boost::intrusive_ptr<ThreadImpl>> remaining(m_state->threads.begin(), m_state->threads.end());
    // All are told to stop before any is joined, so they wind down at the same time.
    for (const auto& impl : remaining) {
        impl->Abort();
    }
    Uint64 deadline = TickClock::Now() + timeoutMs;
    while (!remaining.empty()) {
        for (auto it = remaining.begin(); it != remaining.end();) {
            // A member thread that shuts its own group down cannot join itself.
            if ((*it)->GetThreadId() == ThisThread::GetCurrentThreadId() || (*it)->TimedJoin(1)) {
                it = remaining.erase(it);
            } else {
                ++it;
            }
        }
        // The deadline is checked after a full pass, so even a timeout of 0 gives each thread one
        // try. With three busy threads a pass takes about 3 ms.
        if (remaining.empty() || TickClock::Now() >= deadline) {
            break;
        }
    }
    if (!remaining.empty()) {
        {
            // Held across the heading and the names so that other threads' lines do not come
            // between them.
            Mutex::scoped_lock traceLock(*Trace::GetMutex());
            Trace::Write(Trace::LEVEL_WARNING, "ThreadGroup::Shutdown() timeout");
            for (const auto& impl : remaining) {
                Trace::Write(Trace::LEVEL_WARNING, Sprintf("  interrupt thread: %s", impl->GetName()));
            }
        }
        // Not under the trace lock: an interrupted thread traces on its way out.
        for (const auto& impl : remaining) {
            impl->Interrupt();
            // This wait comes on top of timeoutMs, one thread after another: three threads that
            // ignore the interrupt add about three seconds.
            impl->TimedJoin(1000);
        }
    }
    // Threads still running hold their own references.
    m_state->threads.clear();
}

// Counts the members that have not yet removed themselves; the call blocks while a Shutdown is in
// progress.
Uint32 ThreadGroup::GetNumThreads() const
{
    Mutex::scoped_lock lock(m_state->mutex);
    return static_cast<Uint32>(m_state->threads.size());
}

bool ThreadGroup::IsShuttingDown() const
{
    // Needs no lock, so a member can poll it during Shutdown; nothing resets it afterwards.
    return m_state->shuttingDown.load(std::memory_order_acquire);
}

} // namespace Nodrik
