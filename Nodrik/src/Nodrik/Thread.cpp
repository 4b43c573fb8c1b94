/*
 * Runs a function again and again on its own boost thread until it returns EXECUTE_STOP, the
 * thread is aborted or interrupted, or, if so configured, the function throws. Thread is the
 * owner's handle and passes its calls to a reference-counted ThreadImpl; the running thread holds
 * a reference of its own, so either side can go first. Start and Run meet in a two-way handshake
 * before the function is first called. RunLoop then alternates calls and interval pauses, and Run
 * does the cleanup on the same thread.
 */
#include "Nodrik/Thread.h"

#include "Nodrik/Exception.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/ThreadManager.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/thread/thread_time.hpp>

namespace Nodrik {

namespace {
const char* const THREAD_SOURCE = "Nodrik/src/Nodrik/Thread";

void WriteThreadWarning(const char* operation, const char* text, const std::string& name)
{
    TraceReport report(TraceReport::WARNING, operation, text);
    report.Detail("  thread name: %s", name);
}

void WriteInterrupted(const std::string& name)
{
    TraceReport report(TraceReport::INFO, "DoRun", "Thead is interrupted and would exit.");
    report.Detail("  thread name: %s", name);
}
} // namespace

ThreadImpl::ThreadImpl() = default;

ThreadImpl::~ThreadImpl()
{
    // Reached only when the running side has let go of its reference, so the
    // thread is at its very end (or never ran): nothing is left to join.
    if (m_thread.joinable()) {
        // The boost handle must not be destroyed while it is still joinable.
        m_thread.detach();
    }
}

void ThreadImpl::Start(const std::string& name, RunParameters parameters)
{
    if (IsStarted() || m_thread.joinable()) {
        TraceReport report(TraceReport::FAIL, "Start", "The thread is already started");
        report.Detail("  thread name: %s", m_name);
        NODRIK_THROW_INVALID_OPERATION(__LINE__, THREAD_SOURCE, "Start");
    }
    // These fields are filled in before the thread exists, so Run can read them without a lock.
    m_name = name;
    m_run = std::move(parameters.run);
    m_interval.store(parameters.intervalMs, std::memory_order_release);
    m_exitOnException = parameters.exitOnException;
    m_stopHandler = std::move(parameters.stopHandler);

    // The new thread adopts this reference. It is passed as a plain pointer:
    // a counted argument would be kept by the thread object itself and tie
    // the two together for as long as nobody joins.
    AddRef();
    ThreadImpl* self = this;
    try {
        m_thread = boost::thread([self] { Run(boost::intrusive_ptr<ThreadImpl>(self, false)); });
    } catch (...) {
        // No thread was created to adopt the reference, so it is given back here.
        Release();
        throw;
    }

    // Start returns only after Run has published its state and thread id and registered its
    // status, so callers can rely on GetThreadId at once.
    Mutex::scoped_lock lock(m_startMutex);
    m_handleAssigned = true; // from now on the thread may join, interrupt or wake itself
    m_startCondition.notify_all();
    while (!m_started) {
        m_startCondition.wait(lock);
    }
}

void ThreadImpl::Run(boost::intrusive_ptr<ThreadImpl> self)
{
    self->m_state.store(STATE_RUNNING, std::memory_order_release);
    Uint32 threadId = ThisThread::GetCurrentThreadId();
    self->m_threadId.store(threadId, std::memory_order_release);
    self->m_status.Get()->SetIdentity(threadId, self->m_name);
    // The thread's slot gets its own copy of the handle; through it the ThisThread functions
    // called from the body reach this status.
    ThisThread::Detail::SetStatus(&self->m_status);
    if (ThreadManager* manager = ThreadManager::GetInstance()) {
        manager->Register(self->m_status);
    }
    {
        // The condition wait below is an interruption point; an early Interrupt must not break the
        // handshake and take the thread out of Run before its cleanup.
        boost::this_thread::disable_interruption noInterruption;
        Mutex::scoped_lock lock(self->m_startMutex);
        self->m_started = true;
        self->m_startCondition.notify_all();
        while (!self->m_handleAssigned) {
            self->m_startCondition.wait(lock);
        }
    }

    self->RunLoop();

    // The ending steps must all run, even for a thread that was interrupted
    // while its interruption request is still pending.
    boost::this_thread::disable_interruption noInterruption;
    Uint32 running = STATE_RUNNING;
    // Only a thread still marked running becomes finished; an aborted, interrupted or exception
    // state set by RunLoop is kept.
    self->m_state.compare_exchange_strong(running, STATE_FINISHED, std::memory_order_acq_rel);
    if (ThreadManager* manager = ThreadManager::GetExistingInstance()) {
        manager->Unregister(self->m_status);
    }
    // The handler runs on the ending thread, after the final state is set and the status is
    // unregistered.
    self->CallStopHandler();
    ThisThread::Detail::SetStatus(nullptr);
    // Drop what the body captured here, on its own thread, so no reference
    // cycle (a group's handler, a pooled thread) outlives the thread.
    RunFunction run;
    run.swap(self->m_run);
    StopHandler handler;
    handler.swap(self->m_stopHandler);
}

void ThreadImpl::RunLoop()
{
    for (;;) {
        // Checked before each call, so a thread aborted before its first run never calls the
        // function.
        if (IsAborted()) {
            m_state.store(STATE_ABORTED, std::memory_order_release);
            return;
        }
        Sint32 result = 0;
        try {
            result = DoRun();
        } catch (...) {
            // Without exitOnException a throwing function is logged and called again after the
            // usual pause.
            if (m_exitOnException) {
                WriteThreadWarning("Run", "Thread exits because an exception is thrown", m_name);
                m_state.store(STATE_STOPPED_BY_EXCEPTION, std::memory_order_release);
                return;
            }
            WriteThreadWarning("Run", "Thread throws an exception and is ignored", m_name);
            // This pause is outside DoRun, so its interruption has to be turned into a state here;
            // otherwise it would leave Run before the cleanup.
            try {
                SleepForInterval();
            } catch (const boost::thread_interrupted&) {
                m_state.store(STATE_INTERRUPTED, std::memory_order_release);
                WriteInterrupted(m_name);
                return;
            }
            continue;
        }
        if (result == Executable::EXECUTE_STOP) {
            return;
        }
    }
}

// Makes one call and the pause after it. An interruption in either becomes EXECUTE_STOP; other
// exceptions go on to RunLoop, which decides whether to continue.
Sint32 ThreadImpl::DoRun()
{
    try {
        Sint32 result = m_run();
        // An abort that came during the call skips the pause, so the thread ends without waiting
        // out its interval.
        if (!IsAborted()) {
            SleepForInterval();
        }
        return result;
    } catch (const boost::thread_interrupted&) {
        m_state.store(STATE_INTERRUPTED, std::memory_order_release);
        WriteInterrupted(m_name);
        return Executable::EXECUTE_STOP;
    }
}

void ThreadImpl::SleepForInterval()
{
    Uint32 interval = GetInterval();
    if (interval == 0) {
        // Even with no interval there is an interruption point and a yield between calls.
        ThisThread::Sleep(0);
        return;
    }
    Mutex::scoped_lock lock(m_wakeMutex);
    // A Wake that came while the function ran is still recorded here and skips this one pause; the
    // flag is then cleared, so the next pause has its full length. The wait is not repeated, so a
    // spurious wakeup merely starts the next call early.
    if (!m_wake) {
        m_wakeCondition.wait_until(lock, boost::chrono::steady_clock::now() + boost::chrono::milliseconds(interval));
    }
    m_wake = false;
}

void ThreadImpl::CallStopHandler()
{
    if (!m_stopHandler) {
        return;
    }
    boost::intrusive_ptr<ThreadImpl> keep(this);
    ExceptionCatcher<void> call(m_stopHandler, *this);
    if (call.IsCaught()) {
        WriteThreadWarning("Run", "Stop handler throws", m_name);
    }
}

void ThreadImpl::Join()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

// Also true when there is nothing to join, as with a thread that was never started or is already
// joined.
bool ThreadImpl::TimedJoin(Uint32 ms)
{
    if (!m_thread.joinable()) {
        return true;
    }
    return m_thread.try_join_until(boost::chrono::steady_clock::now() + boost::chrono::milliseconds(ms));
}

void ThreadImpl::Interrupt()
{
    m_thread.interrupt();
}

void ThreadImpl::Abort()
{
    // The flag is set before the wake, so the woken thread finds it at the top of RunLoop. A call
    // in progress is not cut short.
    m_abort.store(true, std::memory_order_release);
    Wake();
}

void ThreadImpl::Wake()
{
    Mutex::scoped_lock lock(m_wakeMutex);
    m_wake = true;
    m_wakeCondition.notify_all();
}

bool ThreadImpl::IsJoinable() const
{
    return m_thread.joinable();
}

std::string ThreadImpl::GetName() const
{
    return m_name;
}

void ThreadImpl::SetStatusText(const std::string& text)
{
    m_status.Get()->SetText(text);
}

Thread::Thread() : m_impl(new ThreadImpl) {}

Thread::~Thread()
{
    StopBeforeDestruction();
}

// Can hold the caller for about two seconds: up to 1000 ms for the abort to work, then an
// interrupt and a 1000 ms pause. A thread that still runs after that lives on with its own
// reference.
void Thread::StopBeforeDestruction()
{
    if (!m_impl->IsAlive()) {
        return;
    }
    if (m_impl->GetThreadId() == ThisThread::GetCurrentThreadId()) {
        m_impl->Abort(); // a thread cannot wait for itself; it ends after this call
        return;
    }
    WriteThreadWarning("~ThreadImpl", "Destroy a thread before it exited", m_impl->GetName());
    m_impl->Abort();
    if (!m_impl->TimedJoin(1000)) {
        m_impl->Interrupt();
        boost::this_thread::no_interruption_point::sleep_for(boost::chrono::milliseconds(1000));
    }
}

void Thread::StartWith(const std::string& name, ThreadImpl::RunParameters parameters)
{
    m_impl->Start(name, std::move(parameters));
}

void Thread::Start(const std::string& name, std::function<Sint32()> function, Uint32 intervalMs)
{
    ThreadImpl::RunParameters parameters;
    parameters.run = std::move(function);
    parameters.intervalMs = intervalMs;
    StartWith(name, std::move(parameters));
}

void Thread::Start(Executable* executable, Uint32 intervalMs)
{
    ThreadImpl::RunParameters parameters;
    // The lambda holds only the plain pointer, so the executable must outlive the thread's last
    // call.
    parameters.run = [executable] { return executable->Execute(); };
    parameters.intervalMs = intervalMs;
    StartWith(executable->GetName(), std::move(parameters));
}

void Thread::StartOnce(const std::string& name, std::function<void()> function)
{
    ThreadImpl::RunParameters parameters;
    parameters.run = VoidExecuteWrapper(std::move(function), Executable::EXECUTE_STOP);
    // Otherwise RunLoop would answer an exception by calling the function a second time.
    parameters.exitOnException = true;
    StartWith(name, std::move(parameters));
}

void Thread::StartLoop(const std::string& name, std::function<void()> function, Uint32 intervalMs)
{
    ThreadImpl::RunParameters parameters;
    // EXECUTE_AGAIN keeps RunLoop going, so the loop ends by Abort or Interrupt, not by a result
    // of the function.
    parameters.run = VoidExecuteWrapper(std::move(function), Executable::EXECUTE_AGAIN);
    parameters.intervalMs = intervalMs;
    StartWith(name, std::move(parameters));
}

void Thread::Join()
{
    m_impl->Join();
}

bool Thread::TimedJoin(Uint32 ms)
{
    return m_impl->TimedJoin(ms);
}

void Thread::Interrupt()
{
    m_impl->Interrupt();
}

void Thread::Abort()
{
    m_impl->Abort();
}

void Thread::Wake()
{
    m_impl->Wake();
}

void Thread::Sleep(Uint32 ms)
{
    ThisThread::Sleep(ms);
}

void ThreadExecution::PutInterruptionPoint()
{
    boost::this_thread::interruption_point();
}

} // namespace Nodrik
