#include "Nodrik/DeadlineTimer.h"

#include "Nodrik/Asio.h"
#include "Nodrik/DateTime.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/TimeSpan.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/asio/deadline_timer.hpp>
#include <boost/thread/condition_variable.hpp>

namespace Nodrik {
namespace Asio {

namespace {

const boost::chrono::seconds CANCEL_WAIT(10);

void WarnHandlerThrows(const std::function<void()>& handler)
{
    TraceReport report(TraceReport::WARNING, "OnExpired", "Handler throws an exception");
    report.Detail("  handlerType: %s", handler.target_type().name());
}

// Marks the end of a wait on every way out of a handler, an interruption
// of the service thread included, and wakes whoever cancels.
struct DoneGuard {
    bool& done;
    boost::condition_variable_any& condition;
    ~DoneGuard()
    {
        done = true;
        condition.notify_all();
    }
};

struct HandlingGuard {
    std::atomic<Uint32>& thread;
    ~HandlingGuard() { thread.store(0, std::memory_order_release); }
};

struct ActiveGuard {
    IoServiceManager* manager;
    ~ActiveGuard()
    {
        if (manager) {
            manager->OnTimerEnded();
        }
    }
};

} // namespace

// What a one-shot and a periodic wait share: the handler, its lock, and the
// cancel that waits for a running handler.
class TimerWait {
public:
    TimerWait(IoServiceManager& manager, std::function<void()> handler)
        : m_manager(manager), m_timer(manager.GetIoService()), m_handler(std::move(handler))
    {
    }

    void Cancel()
    {
        // Once set, the handler never starts; what is left is to wait for a
        // handler that is running now (it holds the lock while it runs).
        m_canceled.store(true, std::memory_order_release);
        if (m_handlingThread.load(std::memory_order_acquire) == ThisThread::GetCurrentThreadId()) {
            Trace::WriteWarning("WARNING: %s - %s", "Cancel", "A timer can't destroy itself in call of handling");
            return;
        }
        boost::unique_lock<Mutex> lock(m_mutex, boost::defer_lock);
        if (!lock.try_lock_for(CANCEL_WAIT)) {
            Trace::WriteWarning("WARNING: %s - %s", "Cancel", "Wait handling timeout");
            return;
        }
        boost::system::error_code ignored;
        m_timer.cancel(ignored);
    }

    bool IsActive() const
    {
        if (m_canceled.load(std::memory_order_acquire)) {
            return false;
        }
        Mutex::scoped_lock lock(m_mutex);
        return !m_done;
    }

protected:
    IoServiceManager& m_manager;
    boost::asio::deadline_timer m_timer;
    std::function<void()> m_handler;
    std::atomic<Uint32> m_handlingThread{0};
    bool m_done = false;
    std::atomic<bool> m_canceled{false};
    mutable Mutex m_mutex;
    boost::condition_variable_any m_condition;
};

// One wait of a DeadlineTimer. The pending wait holds a reference, so the
// implementation outlives a timer that gave up waiting for its handler.
class DeadlineTimerImpl : public TimerWait, public std::enable_shared_from_this<DeadlineTimerImpl> {
public:
    DeadlineTimerImpl(IoServiceManager& manager, std::function<void()> handler) : TimerWait(manager, std::move(handler))
    {
    }

    void Arm(boost::posix_time::time_duration duration)
    {
        Mutex::scoped_lock lock(m_mutex);
        m_timer.expires_from_now(duration);
        m_manager.OnTimerArmed();
        std::shared_ptr<DeadlineTimerImpl> self = shared_from_this();
        m_timer.async_wait([self](const boost::system::error_code& error) { self->OnExpired(error); });
    }

    void OnExpired(const boost::system::error_code& error)
    {
        if (m_fired.exchange(1, std::memory_order_acq_rel) != 0) {
            Trace::WriteWarning("WARNING: %s - %s", "OnExpired", "Call twice");
            return;
        }
        ActiveGuard active{&m_manager};
        std::function<void()> handler;
        {
            Mutex::scoped_lock lock(m_mutex);
            DoneGuard done{m_done, m_condition};
            if (!error && !m_canceled.load(std::memory_order_acquire)) {
                m_handlingThread.store(ThisThread::GetCurrentThreadId(), std::memory_order_release);
                HandlingGuard handling{m_handlingThread};
                ExceptionCatcher<void> call(m_handler);
                if (call.IsCaught()) {
                    WarnHandlerThrows(m_handler);
                }
            }
            // Released after the lock, once done: it may hold the last
            // reference to whoever owns this timer.
            handler.swap(m_handler);
        }
    }

private:
    std::atomic<Uint32> m_fired{0};
};

class PeriodicTimerImpl : public TimerWait, public std::enable_shared_from_this<PeriodicTimerImpl> {
public:
    PeriodicTimerImpl(IoServiceManager& manager, std::function<void()> handler, boost::posix_time::time_duration period)
        : TimerWait(manager, std::move(handler)), m_period(period)
    {
    }

    void Arm()
    {
        Mutex::scoped_lock lock(m_mutex);
        m_timer.expires_from_now(m_period);
        WaitLocked();
    }

    void OnExpired(const boost::system::error_code& error)
    {
        ActiveGuard active{&m_manager};
        std::function<void()> handler;
        {
            Mutex::scoped_lock lock(m_mutex);
            if (!error && !m_canceled.load(std::memory_order_acquire)) {
                m_handlingThread.store(ThisThread::GetCurrentThreadId(), std::memory_order_release);
                bool rearmed = false;
                try {
                    ExceptionCatcher<void> call(m_handler);
                    if (call.IsCaught()) {
                        WarnHandlerThrows(m_handler);
                    }
                    m_handlingThread.store(0, std::memory_order_release);
                    if (!m_canceled.load(std::memory_order_acquire)) {
                        boost::posix_time::ptime next = m_timer.expires_at() + m_period;
                        boost::posix_time::ptime now = boost::asio::deadline_timer::traits_type::now();
                        m_timer.expires_at(next < now ? now : next);
                        WaitLocked();
                        rearmed = true;
                    }
                } catch (...) {
                    m_done = true;
                    m_condition.notify_all();
                    throw;
                }
                if (rearmed) {
                    return;
                }
            }
            m_done = true;
            m_condition.notify_all();
            handler.swap(m_handler);
        }
    }

private:
    void WaitLocked()
    {
        m_manager.OnTimerArmed();
        std::shared_ptr<PeriodicTimerImpl> self = shared_from_this();
        m_timer.async_wait([self](const boost::system::error_code& error) { self->OnExpired(error); });
    }

    boost::posix_time::time_duration m_period;
};

DeadlineTimer::DeadlineTimer() = default;

DeadlineTimer::~DeadlineTimer()
{
    Cancel();
}

void DeadlineTimer::Start(std::function<void()> handler, Uint32 ms)
{
    StartFor(std::move(handler), boost::posix_time::milliseconds(ms));
}

void DeadlineTimer::Start(std::function<void()> handler, const TimeSpan& duration)
{
    StartFor(std::move(handler), duration.GetDuration());
}

void DeadlineTimer::Start(std::function<void()> handler, const DateTime& dueTime)
{
    // Asio fires a negative duration at once.
    StartFor(std::move(handler), (dueTime - DateTime::Now()).GetDuration());
}

void DeadlineTimer::StartFor(std::function<void()> handler, boost::posix_time::time_duration duration)
{
    Cancel();
    IoServiceManager* manager = IoServiceManager::GetInstance();
    if (!manager) {
        return; // the service is gone at process exit: nothing fires any more
    }
    auto impl = std::make_shared<DeadlineTimerImpl>(*manager, std::move(handler));
    impl->Arm(duration);
    SpinMutex::scoped_lock lock(m_lock);
    m_impl = impl;
}

void DeadlineTimer::Cancel()
{
    // A canceled wait is forgotten: canceling again (the destructor) costs nothing.
    std::shared_ptr<DeadlineTimerImpl> impl;
    {
        SpinMutex::scoped_lock lock(m_lock);
        impl.swap(m_impl);
    }
    if (impl) {
        impl->Cancel();
    }
}

bool DeadlineTimer::IsActive() const
{
    std::shared_ptr<DeadlineTimerImpl> impl;
    {
        SpinMutex::scoped_lock lock(m_lock);
        impl = m_impl;
    }
    return impl && impl->IsActive();
}

PeriodicTimer::PeriodicTimer() = default;

PeriodicTimer::~PeriodicTimer()
{
    Cancel();
}

void PeriodicTimer::Start(std::function<void()> handler, Uint32 ms)
{
    StartEvery(std::move(handler), boost::posix_time::milliseconds(ms));
}

void PeriodicTimer::Start(std::function<void()> handler, const TimeSpan& period)
{
    StartEvery(std::move(handler), period.GetDuration());
}

void PeriodicTimer::StartEvery(std::function<void()> handler, boost::posix_time::time_duration period)
{
    Cancel();
    IoServiceManager* manager = IoServiceManager::GetInstance();
    if (!manager) {
        return;
    }
    auto impl = std::make_shared<PeriodicTimerImpl>(*manager, std::move(handler), period);
    impl->Arm();
    SpinMutex::scoped_lock lock(m_lock);
    m_impl = impl;
}

void PeriodicTimer::Cancel()
{
    // A canceled wait is forgotten: canceling again (the destructor) costs nothing.
    std::shared_ptr<PeriodicTimerImpl> impl;
    {
        SpinMutex::scoped_lock lock(m_lock);
        impl.swap(m_impl);
    }
    if (impl) {
        impl->Cancel();
    }
}

bool PeriodicTimer::IsActive() const
{
    std::shared_ptr<PeriodicTimerImpl> impl;
    {
        SpinMutex::scoped_lock lock(m_lock);
        impl = m_impl;
    }
    return impl && impl->IsActive();
}

} // namespace Asio
} // namespace Nodrik
