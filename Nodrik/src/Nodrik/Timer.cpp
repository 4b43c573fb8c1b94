#include "Nodrik/Timer.h"

#include "Nodrik/ThisThread.h"
#include "Nodrik/TickClock.h"
#include "Nodrik/Trace.h"

#include <boost/thread/thread.hpp>

#include <limits>

namespace Nodrik {

TimerImpl::TimerImpl(std::function<void()> handler, Uint32 intervalMs)
    : m_handler(std::move(handler)), m_interval(intervalMs)
{
}

TimerImpl::~TimerImpl() = default;

void TimerImpl::RunHandler()
{
    struct Handling {
        TimerImpl& timer;
        ~Handling()
        {
            timer.m_handlingThread.store(0, std::memory_order_release);
            timer.m_handling.store(0, std::memory_order_release);
        }
    } handling{*this};
    m_handlingThread.store(ThisThread::GetCurrentThreadId(), std::memory_order_release);
    m_handling.store(1, std::memory_order_release);
    m_handler();
}

void TimerImpl::Dispose()
{
    m_disposing.store(true, std::memory_order_release);
    OnDisposed();
    if (m_handlingThread.load(std::memory_order_acquire) == ThisThread::GetCurrentThreadId()) {
        return; // the handler lets go of its own timer: it ends right after
    }
    Uint64 start = TickClock::Now();
    while (IsHandling()) {
        if (TickClock::Now() - start >= 10000) {
            Trace::WriteWarning("WARNING: %s - %s", "DoDispose", "Wait handling timeout");
            break;
        }
        boost::this_thread::no_interruption_point::sleep_for(boost::chrono::milliseconds(1));
    }
}

// Built in place: a temporary Handle would dispose the timer when it goes.
Timer::Timer()
    : m_handle(new Handle{std::make_shared<TimerImpl>(&TimerImpl::NullHandler, std::numeric_limits<Uint32>::max())})
{
}

Timer::Timer(const std::shared_ptr<TimerImpl>& impl) : m_handle(new Handle{impl}) {}

Timer::Handle::~Handle()
{
    if (impl) {
        impl->Dispose();
    }
}

namespace Detail {

Uint32 CheckTimerInterval(Uint32 intervalMs)
{
    if (intervalMs == 0) {
        Trace::WriteWarning("WARNING: %s - %s", "CreateTimer", "the minimum interval is 1 millisecond");
        return 1;
    }
    return intervalMs;
}

Uint32 TimerIntervalOf(Sint64 milliseconds)
{
    if (milliseconds <= 0) {
        return 0;
    }
    if (milliseconds > static_cast<Sint64>(std::numeric_limits<Uint32>::max())) {
        return std::numeric_limits<Uint32>::max();
    }
    return static_cast<Uint32>(milliseconds);
}

} // namespace Detail
} // namespace Nodrik
