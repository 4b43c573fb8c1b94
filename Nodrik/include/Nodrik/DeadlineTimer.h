#pragma once

#include "Nodrik/Mutex.h"
#include "Nodrik/Types.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <functional>
#include <memory>

namespace Nodrik {

class DateTime;
class TimeSpan;

namespace Asio {

class DeadlineTimerImpl;
class PeriodicTimerImpl;

// A one-shot timer on the shared I/O service:
//
//   Asio::DeadlineTimer timer;
//   timer.Start([] { OnTimeout(); }, 5000);
//   timer.Cancel();   // the handler will not start any more; waits for a running one
//
// The handler runs on a service thread; what it throws is reported and
// dropped. Starting again cancels the previous wait. Destroying the timer
// cancels it. A handler may destroy its own timer (its wait is not awaited).
class DeadlineTimer {
public:
    DeadlineTimer();
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    void Start(std::function<void()> handler, Uint32 ms);
    void Start(std::function<void()> handler, const TimeSpan& duration);
    // A local time; one already past fires at once.
    void Start(std::function<void()> handler, const DateTime& dueTime);
    void Cancel();
    // Started and not yet done.
    bool IsActive() const;

private:
    void StartFor(std::function<void()> handler, boost::posix_time::time_duration duration);

    mutable SpinMutex m_lock;
    std::shared_ptr<DeadlineTimerImpl> m_impl;
};

// A repeating timer: after each run it waits until the previous due time
// plus the period (or now, when that has already passed).
//
//   Asio::PeriodicTimer tick;
//   tick.Start([] { Poll(); }, 1000);
class PeriodicTimer {
public:
    PeriodicTimer();
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    void Start(std::function<void()> handler, Uint32 ms);
    void Start(std::function<void()> handler, const TimeSpan& period);
    void Cancel();
    bool IsActive() const;

private:
    void StartEvery(std::function<void()> handler, boost::posix_time::time_duration period);

    mutable SpinMutex m_lock;
    std::shared_ptr<PeriodicTimerImpl> m_impl;
};

} // namespace Asio
} // namespace Nodrik
