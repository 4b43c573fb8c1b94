#pragma once

#include "Nodrik/TimeSpan.h"
#include "Nodrik/Timer.h"

#include <memory>

namespace Nodrik {

// Timers fired by their owner's own loop, on the owner's thread:
//
//   TimePoller poller;
//   Timer blink = poller.CreateTimer([] { Blink(); }, 500);
//   every frame: poller.Process();
//
// A timer keeps its phase: one that fell behind fires once per Process()
// until it has caught up. A handler's exception reaches the caller of
// Process(); the timers not yet run fire on the next call.
class TimePoller {
public:
    TimePoller();
    ~TimePoller();
    TimePoller(const TimePoller&) = delete;
    TimePoller& operator=(const TimePoller&) = delete;

    Timer CreateTimer(std::function<void()> handler, Uint32 intervalMs);
    Timer CreateTimer(std::function<void()> handler, const TimeSpan& interval);
    void Process();
    // The same with the owner's reading of TickClock::Now().
    void Process(Uint64 now);
    Uint32 GetNumTimers() const;

    class TimePollerImpl;

private:
    std::unique_ptr<TimePollerImpl> m_impl;
};

} // namespace Nodrik
