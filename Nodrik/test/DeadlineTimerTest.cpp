#include "Nodrik/DeadlineTimer.h"
#include "Nodrik/Asio.h"
#include "Nodrik/DateTime.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Proactor.h"
#include "Nodrik/ThreadManager.h"
#include "Nodrik/TimeSpan.h"

#include "TestSupport/Eventually.h"
#include "TestSupport/ThreadNames.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace Nodrik;
using namespace Nodrik::Asio;
using TestSupport::Eventually;
using TestSupport::HasThreadNamed;
using TestSupport::TraceCapture;

TEST(DeadlineTimerTest, FiresOnceOnTheSharedServiceThread)
{
    std::atomic<int> fired{0};
    DeadlineTimer timer;
    struct Case {
        const char* name;
        std::function<void(DeadlineTimer&, std::function<void()>)> start;
    };
    for (const Case& c :
         {Case{"ms", [](DeadlineTimer&t, std::function<void()> f) { t.Start(f, 5u); }},
          Case{"span", [](DeadlineTimer&t, std::function<void()> f) { t.Start(f, TimeSpan::FromMilliseconds(5)); }},
          Case{"past date",
               [](DeadlineTimer&t, std::function<void()> f) { t.Start(f, DateTime::Now() - TimeSpan(0, 0, 5)); }}}) {
        SCOPED_TRACE(c.name);
        fired = 0;
        c.start(timer, [&] { ++fired; });
        EXPECT_TRUE(Eventually([&] { return fired.load() == 1 && !timer.IsActive(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(fired.load(), 1);
    }
    EXPECT_TRUE(HasThreadNamed("Asio::IoServiceManager::DoRun 0"));
}

TEST(DeadlineTimerTest, CancelStopsAPendingTimerAndRestartReplacesIt)
{
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    DeadlineTimer timer;
    timer.Start([&] { ++first; }, 3600u * 1000u);
    EXPECT_TRUE(timer.IsActive());
    timer.Start([&] { ++second; }, 1u); // the first wait is canceled
    EXPECT_TRUE(Eventually([&] { return second.load() == 1; }));
    timer.Start([&] { ++first; }, 3600u * 1000u);
    timer.Cancel();
    EXPECT_FALSE(timer.IsActive());
    EXPECT_EQ(first.load(), 0);
    EXPECT_TRUE(Eventually([] { return IoServiceManager::GetInstance()->GetNumActiveTimers() == 0; }));
}

TEST(DeadlineTimerTest, CancelWaitsForARunningHandler)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    DeadlineTimer timer;
    timer.Start(
        [&] {
            entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        },
        1u);
    ASSERT_TRUE(Eventually([&] { return entered.load(); }));
    timer.Cancel();
    EXPECT_TRUE(finished.load());
}

TEST(DeadlineTimerTest, AThrowingHandlerIsReported)
{
    TraceCapture capture;
    std::atomic<bool> ran{false};
    DeadlineTimer timer;
    timer.Start(
        [&] {
            ran = true;
            throw std::runtime_error("timer failure");
        },
        1u);
    ASSERT_TRUE(Eventually([&] { return ran.load() && !timer.IsActive(); }));
    EXPECT_TRUE(capture.Contains("WARNING: OnExpired - Handler throws an exception"));
    EXPECT_TRUE(capture.ContainsFragment("  handlerType: "));
    // The service thread goes on.
    std::atomic<bool> next{false};
    timer.Start([&] { next = true; }, 1u);
    EXPECT_TRUE(Eventually([&] { return next.load(); }));
}

TEST(DeadlineTimerTest, AHandlerMayDestroyItsOwnTimer)
{
    TraceCapture capture;
    std::atomic<bool> destroyed{false};
    auto* timer = new DeadlineTimer;
    timer->Start(
        [&, timer] {
            delete timer;
            destroyed = true;
        },
        1u);
    EXPECT_TRUE(Eventually([&] { return destroyed.load(); }));
    EXPECT_TRUE(capture.Contains("WARNING: Cancel - A timer can't destroy itself in call of handling"));
}

TEST(DeadlineTimerTest, DestroyingATimerWaitsForItsRunningHandler)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    auto state = std::make_shared<int>(7);
    std::thread opener;
    {
        DeadlineTimer timer;
        timer.Start(
            [state, &entered, &release, &done] {
                entered = true;
                while (!release) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                done = *state == 7;
            },
            1u);
        ASSERT_TRUE(Eventually([&] { return entered.load(); }));
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
    }
    opener.join();
    EXPECT_TRUE(done.load());
}

TEST(DeadlineTimerTest, ATimerThatGivesUpWaitingLeavesItsHandlerRunningSafely)
{
    // Cancel waits at most 10 s; the timer may then go while its handler
    // still runs on what the handler itself holds.
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    auto result = std::make_shared<std::atomic<int>>(0);
    {
        TraceCapture capture;
        DeadlineTimer timer;
        timer.Start(
            [result, &entered, &release] {
                entered = true;
                while (!release) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                *result = 42;
            },
            1u);
        ASSERT_TRUE(Eventually([&] { return entered.load(); }));
        timer.Cancel();
        EXPECT_TRUE(capture.Contains("WARNING: Cancel - Wait handling timeout"));
    } // destroyed while the handler runs
    release = true;
    EXPECT_TRUE(Eventually([&] { return result->load() == 42; }));
    EXPECT_TRUE(Eventually([] { return IoServiceManager::GetInstance()->GetNumActiveTimers() == 0; }));
}

TEST(PeriodicTimerTest, FiresRepeatedlyUntilCanceled)
{
    std::atomic<int> fired{0};
    PeriodicTimer timer;
    timer.Start([&] { ++fired; }, 2u);
    EXPECT_TRUE(Eventually([&] { return fired.load() >= 3; }));
    timer.Cancel();
    EXPECT_FALSE(timer.IsActive());
    int after = fired.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fired.load(), after);

    fired = 0;
    timer.Start([&] { ++fired; }, TimeSpan::FromMilliseconds(2));
    EXPECT_TRUE(Eventually([&] { return fired.load() >= 2; }));
}

TEST(ProactorTest, RunsPostedWorkOnItsThreadsAndStartsOnce)
{
    Proactor proactor;
    proactor.Startup("Net", 2);
    EXPECT_TRUE(proactor.IsRunning());
    EXPECT_EQ(proactor.GetName(), "Net");
    EXPECT_TRUE(HasThreadNamed("Proactor Net pooled 0"));
    EXPECT_TRUE(HasThreadNamed("Proactor Net pooled 1"));
    std::atomic<int> ran{0};
    for (int i = 0; i < 10; ++i) {
        proactor.Post([&] { ++ran; });
    }
    EXPECT_TRUE(Eventually([&] { return ran.load() == 10; }));
    {
        TraceCapture capture;
        EXPECT_THROW(proactor.Startup("Net", 1), Exception);
        EXPECT_TRUE(capture.Contains("FAIL: Startup - Can't startup twice"));
        EXPECT_TRUE(capture.Contains("  name: Net"));
    }
    proactor.Shutdown();
    EXPECT_FALSE(proactor.IsRunning());
    EXPECT_FALSE(HasThreadNamed("Proactor Net pooled 0"));
}

TEST(ProactorTest, PollOneRunsOneHandlerOnTheCaller)
{
    Proactor proactor; // never started: only the caller runs its handlers
    int ran = 0;
    proactor.Post([&] { ++ran; });
    proactor.Post([&] { ++ran; });
    EXPECT_EQ(proactor.PollOne(), 1u);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(proactor.PollOne(), 1u);
    EXPECT_EQ(ran, 2);
}
