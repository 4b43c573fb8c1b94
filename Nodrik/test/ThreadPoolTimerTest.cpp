/*
 * Tests pool timers in two ways: the planning arithmetic with fixed numbers and no pool, and the
 * live behaviour with timers on a pool that the fixture starts for each test. Handlers count their
 * runs in atomics, because they run on pool threads while the test body reads the counts. The live
 * tests use Eventually for what must happen, and a fixed sleep to show that nothing more happens.
 * Counters are declared before the timer, so that they outlive the handlers that refer to them.
 */
#include "Nodrik/ThreadPoolTimer.h"
#include "Nodrik/ThreadPool.h"

#include "TestSupport/Eventually.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

using namespace Nodrik;
using TestSupport::Eventually;
using TestSupport::TraceCapture;

TEST(ThreadPoolTimerPlanTest, RunsStayOnTheMultiplesOfTheInterval)
{
    // One timer's life, 1000 ms interval: each row is one planning step.
    struct Step {
        Uint64 elapsed;     // when the planning runs, ms from the start
        Uint32 delay;       // until the next run
        Uint32 nextPlanned; // the run after that one
    };
    const Step steps[] = {
        {0, 1000, 2000},     // creation
        {1001, 999, 3000},   // a quick run at 1000
        {3500, 500, 5000},   // the run at 2000 took 1500 ms: 3000 is skipped, next 4000
        {4000, 1000, 6000},  // the run at 4000 ended at once: no second run at 4000
        {6000, 0, 7000},     // exactly on time
        {9000, 1000, 11000}, // 7000 and 8000 missed while the pool was busy; 9000 itself is past
    };
    // Carried from row to row, since PlanNextRun updates it. In the third row it goes in as 3000
    // with 3500 elapsed: the next multiple is 4000, so the delay is 500 and it comes out as 5000.
    Uint32 planned = 1000;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.elapsed);
        EXPECT_EQ(ThreadPool::Detail::PlanNextRun(planned, step.elapsed, 1000), step.delay);
        EXPECT_EQ(planned, step.nextPlanned);
    }
}

class ThreadPoolTimerTest : public ::testing::Test {
protected:
    void SetUp() override { ThreadPool::Startup(2); }
    // The shutdown test has already stopped the pool when this runs, so a second Shutdown must be
    // harmless.
    void TearDown() override { ThreadPool::Shutdown(); }
};

TEST_F(ThreadPoolTimerTest, FiresRepeatedlyOnThePoolUntilReleased)
{
    std::atomic<int> fired{0};
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    {
        Timer timer = ThreadPool::CreateTimer(
            [&] {
                // A run that starts before the previous one has reached the decrement sees 2 here
                // and is recorded as an overlap.
                if (++running > 1) {
                    ++overlap;
                }
                ++fired;
                --running;
            },
            2, "Tick");
        EXPECT_TRUE(Eventually([&] { return fired.load() >= 3; }));
        timer.Disable();
        int disabledAt = fired.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_LE(fired.load(), disabledAt + 1); // at most a run already under way
        timer.Enable();
        // Three more runs are asked for, so a run that was under way during Disable cannot meet
        // the condition alone.
        EXPECT_TRUE(Eventually([&] { return fired.load() >= disabledAt + 3; }));
    }
    // The timer was released at the brace above, so this count must be final.
    int released = fired.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fired.load(), released);
    EXPECT_EQ(overlap.load(), 0);
}

TEST_F(ThreadPoolTimerTest, ReleasingTheTimerWaitsForARunningHandler)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    {
        Timer timer = ThreadPool::CreateTimer(
            [&] {
                entered = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                finished = true;
            },
            1, "Slow");
        // Releases the timer in the middle of the 50 ms sleep; a release that did not wait would
        // leave finished false.
        ASSERT_TRUE(Eventually([&] { return entered.load(); }));
    }
    EXPECT_TRUE(finished.load());
}

TEST_F(ThreadPoolTimerTest, AHandlerMayReleaseItsOwnTimer)
{
    std::atomic<int> fired{0};
    // The handler shares ownership of the holder that contains its own timer, a cycle it breaks by
    // assigning an empty Timer. That release comes from inside the run, so waiting for the run to
    // end would block forever.
    auto holder = std::make_shared<Timer>();
    auto holderMutex = std::make_shared<std::mutex>();
    std::unique_lock<std::mutex> creating(*holderMutex); // the first run waits for the assignment
    *holder = ThreadPool::CreateTimer(
        [&fired, holder, holderMutex] {
            std::lock_guard<std::mutex> lock(*holderMutex);
            ++fired;
            *holder = Timer();
        },
        1, "Once");
    creating.unlock();
    EXPECT_TRUE(Eventually([&] { return fired.load() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fired.load(), 1);
}

TEST_F(ThreadPoolTimerTest, AThrowingHandlerIsReportedAndKeepsTheTimerGoing)
{
    TraceCapture capture;
    std::atomic<int> fired{0};
    Timer timer = ThreadPool::CreateTimer(
        [&] {
            ++fired;
            throw std::runtime_error("tick failed");
        },
        0, "Thrower");
    EXPECT_TRUE(capture.Contains("WARNING: CreateTimer - the minimum interval is 1 millisecond"));
    // A second run proves that the first exception did not stop the timer.
    EXPECT_TRUE(Eventually([&] { return fired.load() >= 2; }));
    EXPECT_TRUE(capture.Contains("WARNING: DoExpired - Handler throws"));
    EXPECT_TRUE(capture.Contains("  interval: 1"));
}

TEST_F(ThreadPoolTimerTest, PoolShutdownStopsTheTimerAndItsReleaseStaysSafe)
{
    std::atomic<int> fired{0};
    Timer timer = ThreadPool::CreateTimer([&] { ++fired; }, TimeSpan::FromMilliseconds(1), "Stopped");
    EXPECT_TRUE(Eventually([&] { return fired.load() >= 1; }));
    ThreadPool::Shutdown();
    int after = fired.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fired.load(), after);
    // Here the timer outlives the pool's shutdown and is released afterwards.
    timer = Timer();
}
