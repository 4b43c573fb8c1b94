#include "Nodrik/TimePoller.h"

#include "Nodrik/Mutex.h"
#include "Nodrik/TickClock.h"

#include <list>
#include <vector>

namespace Nodrik {

namespace {

class TimePollerTimer : public TimerImpl {
public:
    TimePollerTimer(std::function<void()> handler, Uint32 intervalMs, Uint64 nextDue)
        : TimerImpl(std::move(handler), intervalMs), m_nextDue(nextDue)
    {
    }

    Uint64 GetNextDue() const { return m_nextDue.load(std::memory_order_acquire); }

    void Fire()
    {
        // The schedule keeps its phase, so a late timer catches up one
        // interval per Process().
        m_nextDue.fetch_add(m_interval, std::memory_order_acq_rel);
        RunHandler();
    }

private:
    std::atomic<Uint64> m_nextDue;
};

} // namespace

class TimePoller::TimePollerImpl {
public:
    std::list<std::shared_ptr<TimePollerTimer>> timers;
    mutable Mutex mutex;
};

TimePoller::TimePoller() : m_impl(new TimePollerImpl) {}

TimePoller::~TimePoller() = default;

Timer TimePoller::CreateTimer(std::function<void()> handler, Uint32 intervalMs)
{
    Uint32 interval = Detail::CheckTimerInterval(intervalMs);
    auto timer = std::make_shared<TimePollerTimer>(std::move(handler), interval, TickClock::Now() + interval);
    {
        Mutex::scoped_lock lock(m_impl->mutex);
        m_impl->timers.push_back(timer);
    }
    return Timer(timer);
}

Timer TimePoller::CreateTimer(std::function<void()> handler, const TimeSpan& interval)
{
    return CreateTimer(std::move(handler), Detail::TimerIntervalOf(interval.TotalMilliseconds()));
}

void TimePoller::Process()
{
    Process(TickClock::Now());
}

void TimePoller::Process(Uint64 now)
{
    std::vector<std::shared_ptr<TimePollerTimer>> due;
    {
        Mutex::scoped_lock lock(m_impl->mutex);
        for (auto it = m_impl->timers.begin(); it != m_impl->timers.end();) {
            const std::shared_ptr<TimePollerTimer>& timer = *it;
            if (timer->IsDisposing()) {
                it = m_impl->timers.erase(it); // its owner let go of the last handle
                continue;
            }
            if (timer->IsEnabled() && timer->GetNextDue() <= now) {
                due.push_back(timer);
            }
            ++it;
        }
    }
    for (const auto& timer : due) {
        if (timer->IsEnabled() && !timer->IsDisposing() && timer->GetNextDue() <= now) {
            timer->Fire();
        }
    }
}

Uint32 TimePoller::GetNumTimers() const
{
    Mutex::scoped_lock lock(m_impl->mutex);
    return static_cast<Uint32>(m_impl->timers.size());
}

} // namespace Nodrik
