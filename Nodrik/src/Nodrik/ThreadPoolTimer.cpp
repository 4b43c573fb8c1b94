#include "Nodrik/ThreadPoolTimer.h"

#include "Nodrik/Barrier.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/ThreadPool.h"
#include "Nodrik/TickClock.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/thread/condition_variable.hpp>

namespace Nodrik {
namespace ThreadPool {

namespace {

class ThreadPoolTimerImpl : public TimerImpl {
public:
    ThreadPoolTimerImpl(std::function<void()> handler, Uint32 intervalMs, const std::string& name)
        : TimerImpl(std::move(handler), intervalMs), m_start(TickClock::Now()), m_nextOffset(intervalMs), m_name(name)
    {
    }

    void Start()
    {
        Mutex::scoped_lock lock(m_mutex);
        Schedule();
    }

private:
    void Schedule()
    {
        Uint32 delay = Detail::PlanNextRun(m_nextOffset, TickClock::Now() - m_start, m_interval);
        // The work holds the timer: a run still in progress when the last
        // handle goes never finds it deleted.
        std::shared_ptr<ThreadPoolTimerImpl> self = std::static_pointer_cast<ThreadPoolTimerImpl>(shared_from_this());
        m_pending = SubmitWork(
            m_name, "ThreadPoolTimerImpl", [self] { self->DoExpired(); },
            Barriers{std::make_shared<DelayBarrier>(delay)});
    }

    void SetDone()
    {
        m_done = true;
        m_condition.notify_all();
    }

    void DoExpired()
    {
        Mutex::scoped_lock lock(m_mutex);
        if (IsDisposing()) {
            SetDone();
            return;
        }
        if (IsEnabled()) {
            ExceptionCatcher<void> call([this] { RunHandler(); });
            if (call.IsCaught()) {
                TraceReport report(TraceReport::WARNING, "DoExpired", "Handler throws");
                report.Detail("  interval: %u", m_interval);
            }
            if (IsDisposing()) {
                SetDone();
                return;
            }
        }
        Schedule();
    }

    void OnDisposed() override
    {
        boost::unique_lock<Mutex> lock(m_mutex, boost::defer_lock);
        if (!lock.try_lock_for(boost::chrono::seconds(10))) {
            return; // a run is still going; it holds the timer and stops after it
        }
        WorkPtr pending = m_pending;
        m_pending.reset();
        if (!pending) {
            return;
        }
        pending->Cancel();
        if (!pending->IsInvoked() || pending->GetWorkingThreadId() == ThisThread::GetCurrentThreadId()) {
            return;
        }
        auto deadline = boost::chrono::steady_clock::now() + boost::chrono::seconds(10);
        while (!m_done && !pending->IsComplete()) {
            if (m_condition.wait_until(lock, deadline) == boost::cv_status::timeout) {
                break;
            }
        }
    }

    const Uint64 m_start;
    Uint32 m_nextOffset;
    WorkPtr m_pending;
    bool m_done = false;
    Mutex m_mutex;
    boost::condition_variable_any m_condition;
    std::string m_name;
};

} // namespace

Timer CreateTimer(std::function<void()> handler, Uint32 intervalMs, const std::string& name)
{
    auto impl =
        std::make_shared<ThreadPoolTimerImpl>(std::move(handler), Nodrik::Detail::CheckTimerInterval(intervalMs), name);
    impl->Start();
    return Timer(impl);
}

Timer CreateTimer(std::function<void()> handler, const TimeSpan& interval, const std::string& name)
{
    return CreateTimer(std::move(handler), Nodrik::Detail::TimerIntervalOf(interval.TotalMilliseconds()), name);
}

namespace Detail {

Uint32 PlanNextRun(Uint32& plannedOffset, Uint64 elapsed, Uint32 intervalMs)
{
    if (plannedOffset < elapsed) {
        // Runs were missed: go to the next multiple of the interval after now.
        plannedOffset = static_cast<Uint32>(elapsed + (intervalMs - elapsed % intervalMs));
    }
    Uint32 delay = static_cast<Uint32>(plannedOffset - elapsed);
    plannedOffset += intervalMs;
    return delay;
}

} // namespace Detail
} // namespace ThreadPool
} // namespace Nodrik
