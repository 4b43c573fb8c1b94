#pragma once

#include "Nodrik/Executable.h"
#include "Nodrik/Memory.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/ThreadStatus.h"
#include "Nodrik/Types.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <functional>
#include <string>

namespace Nodrik {

// The shared state of one operating-system thread. The running thread holds
// a reference of its own, so the object outlives every handle that lets go
// of it early (a handle destroyed after a failed join, a group that timed out).
class ThreadImpl : public ReferenceCounted {
public:
    enum State : Uint32 {
        STATE_NOT_STARTED = 0,
        STATE_RUNNING = 1,
        STATE_FINISHED = 2,
        STATE_ABORTED = 3,
        STATE_INTERRUPTED = 4,
        STATE_STOPPED_BY_EXCEPTION = 5,
    };

    typedef std::function<Sint32()> RunFunction;
    typedef std::function<void(ThreadImpl&)> StopHandler;

    struct RunParameters {
        RunFunction run;
        Uint32 intervalMs = 0;
        bool exitOnException = false;
        StopHandler stopHandler;
    };

    ThreadImpl();

    // Returns once the new thread runs and is registered.
    void Start(const std::string& name, RunParameters parameters);

    void Join();
    bool TimedJoin(Uint32 ms);
    void Interrupt();
    void Abort();
    void Wake();

    bool IsJoinable() const;
    bool IsStarted() const { return GetState() != STATE_NOT_STARTED; }
    bool IsAlive() const { return GetState() == STATE_RUNNING; }
    bool IsAborted() const { return m_abort.load(std::memory_order_acquire); }
    Uint32 GetState() const { return m_state.load(std::memory_order_acquire); }
    Uint32 GetThreadId() const { return m_threadId.load(std::memory_order_acquire); }
    std::string GetName() const;
    Uint32 GetInterval() const { return m_interval.load(std::memory_order_acquire); }
    void SetInterval(Uint32 ms) { m_interval.store(ms, std::memory_order_release); }
    void SetStatusText(const std::string& text);
    ThreadStatus GetStatus() const { return m_status; }

private:
    ~ThreadImpl() override;

    static void Run(boost::intrusive_ptr<ThreadImpl> self);
    void RunLoop();
    Sint32 DoRun();
    void SleepForInterval();
    void CallStopHandler();

    boost::thread m_thread; // assigned once by Start; boost guards its own state across threads
    ThreadStatus m_status;
    std::atomic<Uint32> m_threadId{0};
    std::string m_name; // written before the thread starts, read-only afterwards
    RunFunction m_run;
    std::atomic<Uint32> m_interval{0};
    bool m_exitOnException = false;
    StopHandler m_stopHandler;
    std::atomic<Uint32> m_state{STATE_NOT_STARTED};
    std::atomic<bool> m_abort{false};
    bool m_started = false;
    bool m_handleAssigned = false;
    Mutex m_startMutex;
    boost::condition_variable_any m_startCondition;
    bool m_wake = false;
    Mutex m_wakeMutex;
    boost::condition_variable_any m_wakeCondition;
};

// A named thread that calls a function, sleeps its interval, and calls it
// again until the function returns 1 or the thread is aborted:
//
//   Thread poller;
//   poller.Start("Poller", [] { return Poll() ? 0 : 1; }, 20);
//   ...
//   poller.Abort(); poller.TimedJoin(10000);
//
// Wake() cuts the current sleep short (a wake during the call is kept for
// the next sleep). Destroying a running thread aborts it, waits 1 s, then
// interrupts it. Not copyable.
class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Start(const std::string& name, std::function<Sint32()> function, Uint32 intervalMs);
    // The executable is borrowed: stop the thread before destroying it.
    void Start(Executable* executable, Uint32 intervalMs);
    void StartOnce(const std::string& name, std::function<void()> function);
    void StartLoop(const std::string& name, std::function<void()> function, Uint32 intervalMs);

    void Join();
    bool TimedJoin(Uint32 ms);
    void Interrupt();
    void Abort();
    void Wake();

    bool IsJoinable() const { return m_impl->IsJoinable(); }
    bool IsStarted() const { return m_impl->IsStarted(); }
    bool IsAlive() const { return m_impl->IsAlive(); }
    bool IsAborted() const { return m_impl->IsAborted(); }
    Uint32 GetState() const { return m_impl->GetState(); }
    Uint32 GetThreadId() const { return m_impl->GetThreadId(); }
    std::string GetName() const { return m_impl->GetName(); }
    Uint32 GetInterval() const { return m_impl->GetInterval(); }
    void SetInterval(Uint32 ms) { m_impl->SetInterval(ms); }
    void SetStatusText(const std::string& text) { m_impl->SetStatusText(text); }
    ThreadStatus GetStatus() const { return m_impl->GetStatus(); }

    static void Sleep(Uint32 ms);

protected:
    void StartWith(const std::string& name, ThreadImpl::RunParameters parameters);
    // Aborts a running thread and waits for it (the destructor's rule);
    // derived classes call it before their own members go.
    void StopBeforeDestruction();
    // Lives as long as the running thread needs it, even past this handle.
    ThreadImpl* GetImpl() const { return m_impl.get(); }

private:
    boost::intrusive_ptr<ThreadImpl> m_impl;
};

} // namespace Nodrik
