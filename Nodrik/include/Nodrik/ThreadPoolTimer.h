#pragma once

#include "Nodrik/TimeSpan.h"
#include "Nodrik/Timer.h"

#include <string>

namespace Nodrik {
namespace ThreadPool {

// A timer whose handler runs as a pool work at the multiples of its
// interval from its creation:
//
//   Timer flush = ThreadPool::CreateTimer([] { Flush(); }, 1000, "Flush");
//
// Runs never overlap; a run that overran skips the multiples already past.
Timer CreateTimer(std::function<void()> handler, Uint32 intervalMs, const std::string& name);
Timer CreateTimer(std::function<void()> handler, const TimeSpan& interval, const std::string& name);

namespace Detail {
// Plans the run after now. plannedOffset is the planned time of the next
// run in ms from the timer's start; it is updated to the run after that
// one. Returns the delay until the next run.
Uint32 PlanNextRun(Uint32& plannedOffset, Uint64 elapsed, Uint32 intervalMs);
} // namespace Detail

} // namespace ThreadPool
} // namespace Nodrik
