#include "Nodrik/TimePoller.h"
#include "Nodrik/TickClock.h"

#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

using namespace Nodrik;
using TestSupport::TraceCapture;

namespace {

// Runs Process at one moment until a call fires nothing; returns the fires
// of each call.
std::vector<int> FiresPerCall(TimePoller& poller, int& fired, Uint64 now)
{
    std::vector<int> perCall;
    for (int i = 0; i < 10; ++i) {
        int before = fired;
        poller.Process(now);
        perCall.push_back(fired - before);
        if (fired == before) {
            break;
        }
    }
    return perCall;
}

} // namespace

TEST(TimePollerTest, ALateTimerCatchesUpOneIntervalPerProcess)
{
    // Process runs at a chosen tick, so only the creation moment is real:
    // the due time lies between created + interval and that plus the skew
    // of the creation call. The times are ten times those of a 100 ms timer
    // processed 350 ms late, which keeps the cases exact for a skew up to
    // 500 ms on a loaded machine.
    struct Case {
        Uint32 interval;
        Uint64 lateBy;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{1000, 500, {0}}, Case{1000, 1000, {1, 0}}, Case{1000, 3500, {1, 1, 1, 0}},
                          Case{10000, 29500, {1, 1, 0}}}) {
        SCOPED_TRACE(c.lateBy);
        TimePoller poller;
        int fired = 0;
        Uint64 created = TickClock::Now();
        Timer timer = poller.CreateTimer([&] { ++fired; }, c.interval);
        Uint64 skew = TickClock::Now() - created;
        ASSERT_LT(skew, 400u) << "creation took too long to pin the due time";
        EXPECT_EQ(FiresPerCall(poller, fired, created + skew + c.lateBy), c.expected);
    }
}

TEST(TimePollerTest, ZeroIntervalBecomesOneMillisecond)
{
    TraceCapture capture;
    TimePoller poller;
    int fired = 0;
    Uint64 created = TickClock::Now();
    Timer timer = poller.CreateTimer([&] { ++fired; }, 0);
    EXPECT_TRUE(capture.Contains("WARNING: CreateTimer - the minimum interval is 1 millisecond"));
    EXPECT_EQ(timer.GetInterval(), 1u);
    Uint64 now = TickClock::Now() + 1;
    poller.Process(now);
    poller.Process(now);
    EXPECT_GE(fired, 1);
    EXPECT_LE(static_cast<Uint64>(fired), now - created);
}

TEST(TimePollerTest, DisabledTimersWaitAndReleasedTimersLeave)
{
    TimePoller poller;
    int a = 0;
    int b = 0;
    Uint64 created = TickClock::Now();
    Timer timerA = poller.CreateTimer([&] { ++a; }, 1000);
    Timer timerB = poller.CreateTimer([&] { ++b; }, TimeSpan::FromMilliseconds(1000));
    Uint64 base = TickClock::Now();
    ASSERT_LT(base - created, 400u); // the steps below are exact up to 500 ms of skew
    EXPECT_EQ(timerB.GetInterval(), 1000u);
    EXPECT_EQ(poller.GetNumTimers(), 2u);
    timerA.Disable();
    EXPECT_FALSE(timerA.IsEnabled());
    poller.Process(base + 1500);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    timerA.Enable();
    poller.Process(base + 1500);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);

    Timer copy = timerB;
    timerB = Timer();
    poller.Process(base + 2500);
    EXPECT_EQ(b, 2); // a copy still holds it
    copy = Timer();
    poller.Process(base + 3500);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(poller.GetNumTimers(), 1u);
}

TEST(TimePollerTest, AHandlerMayReleaseItsOwnTimer)
{
    TimePoller poller;
    int fired = 0;
    auto holder = std::make_shared<Timer>();
    *holder = poller.CreateTimer(
        [&fired, holder] {
            ++fired;
            *holder = Timer();
        },
        1);
    poller.Process(TickClock::Now() + 100);
    poller.Process(TickClock::Now() + 100);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(poller.GetNumTimers(), 0u);
}

TEST(TimerTest, TheDefaultTimerNeverFires)
{
    Timer timer;
    EXPECT_TRUE(timer.IsEnabled());
    EXPECT_EQ(timer.GetInterval(), 4294967295u);
}
