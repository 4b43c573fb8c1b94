#include "Nodrik/TickClock.h"
#include "TestSupport/ZoneScope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

using Nodrik::TickClock;

TEST(TickClockTest, CountsMillisecondsForward)
{
    const Nodrik::Uint64 first = TickClock::Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const Nodrik::Uint64 second = TickClock::Now();
    EXPECT_GE(second - first, 30u);
    // Counted from the first use in this process, not from some epoch.
    EXPECT_LT(second, 24u * 3600u * 1000u);
}

TEST(TickClockTest, NeverGoesBackAcrossThreads)
{
    std::thread threads[4];
    for (std::thread& thread : threads) {
        thread = std::thread([] {
            Nodrik::Uint64 last = TickClock::Now();
            for (int i = 0; i < 20000; ++i) {
                const Nodrik::Uint64 now = TickClock::Now();
                ASSERT_GE(now, last);
                last = now;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// A change of the local clock's offset (here the zone, as a daylight-saving
// switch would do) must not move the tick count.
TEST(TickClockTest, IgnoresChangesOfTheLocalClock)
{
    TestSupport::ZoneScope zone("XST+11");
    const Nodrik::Uint64 before = TickClock::Now();
    zone.Change("YST-12");
    const Nodrik::Uint64 after = TickClock::Now();
    EXPECT_GE(after, before);
    EXPECT_LT(after - before, 60u * 60u * 1000u); // nowhere near the 23 hours between the zones
}

} // namespace
