#include "Nodrik/TickClock.h"

#include "Nodrik/Singleton.h"

#include <atomic>
#include <chrono>

namespace Nodrik {

namespace {

typedef std::chrono::steady_clock MonotonicClock;

// Kept outside the manager as well, so readings taken after the manager is
// gone at exit still count from the same start.
std::atomic<MonotonicClock::rep> g_startTicks{0};

} // namespace

// Holds the start of the tick count; created on the first reading. Its
// longevity puts it among the very last singletons to go.
class TickCountManager : public Singleton<TickCountManager, 2147483653u> {
public:
    MonotonicClock::time_point GetStart() const { return m_start; }

private:
    friend class Singleton<TickCountManager, 2147483653u>;

    TickCountManager() : m_start(MonotonicClock::now())
    {
        g_startTicks.store(m_start.time_since_epoch().count(), std::memory_order_release);
    }

    MonotonicClock::time_point m_start;
};

Uint64 TickClock::Now()
{
    const TickCountManager* manager = TickCountManager::GetInstance();
    const MonotonicClock::time_point start =
        manager ? manager->GetStart()
                : MonotonicClock::time_point(MonotonicClock::duration(g_startTicks.load(std::memory_order_acquire)));
    return static_cast<Uint64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(MonotonicClock::now() - start).count());
}

} // namespace Nodrik
