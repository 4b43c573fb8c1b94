#include "UserClient/ModelClock.h"

#include <atomic>

#include "Nodrik/TickClock.h"
#include "Nodrik/TimeSpan.h"

namespace Qv2 {

namespace {

std::atomic<uint64_t> g_advancedMs{0};

} // namespace

uint64_t ModelClock::NowTick()
{
    return Nodrik::TickClock::Now() + g_advancedMs.load();
}

std::time_t ModelClock::NowSeconds()
{
    return std::time(nullptr) + static_cast<std::time_t>(g_advancedMs.load() / 1000);
}

Nodrik::DateTime ModelClock::NowLocal()
{
    return Nodrik::DateTime::Now() +
           Nodrik::TimeSpan(boost::posix_time::milliseconds(static_cast<int64_t>(g_advancedMs.load())));
}

void ModelClock::Advance(uint64_t ms)
{
    g_advancedMs += ms;
}

} // namespace Qv2
