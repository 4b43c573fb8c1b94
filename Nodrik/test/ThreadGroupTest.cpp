/*
 * Checks how a group of named threads lets finished threads go and how it stops the others.
 * Shutdown first waits for the threads up to a timeout and then interrupts those still running;
 * the tests tell the two paths apart by the captured trace messages. Flags and counters set by the
 * threads are polled with Eventually, since they change at no fixed time.
 */
#include "Nodrik/ThreadGroup.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/ThisThread.h"

#include "TestSupport/Eventually.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Nodrik;
using TestSupport::Eventually;
using TestSupport::TraceCapture;

TEST(ThreadGroupTest, ThreadsThatEndLeaveTheGroup)
{
    TraceCapture capture;
    ThreadGroup group("Test");
    std::atomic<int> ran{0};
    group.AddOnceThread("Once A", [&] { ++ran; });
    // Both threads raise the same counter. If "Once A" runs first, this body returns AGAIN at 2
    // and STOP at 3; if it runs late, one more call reaches 3.
    group.AddThread(
        "Twice", [&] { return ++ran >= 3 ? Executable::EXECUTE_STOP : Executable::EXECUTE_AGAIN; }, 1);
    EXPECT_TRUE(Eventually([&] { return group.GetNumThreads() == 0; }));
    EXPECT_FALSE(capture.ContainsFragment("Stopped thread not in the group"));
    group.Shutdown(10000);
}

TEST(ThreadGroupTest, ShutdownAbortsLoopThreadsAndJoinsThem)
{
    ThreadGroup group("Loops");
    std::atomic<int> calls{0};
    // With an hour between calls each body runs once, so the count stays at 2 and the shutdown has
    // to cut the wait short to finish within its 10 s.
    group.AddLoopThread(
        "Loop 1", [&] { ++calls; }, 3600 * 1000);
    group.AddLoopThread(
        "Loop 2", [&] { ++calls; }, 3600 * 1000);
    ASSERT_TRUE(Eventually([&] { return calls.load() == 2; }));
    TraceCapture capture;
    group.Shutdown(10000);
    EXPECT_EQ(calls.load(), 2);
    EXPECT_FALSE(capture.Contains("ThreadGroup::Shutdown() timeout"));
    EXPECT_TRUE(group.IsShuttingDown());
}

TEST(ThreadGroupTest, ShutdownInterruptsAThreadThatDoesNotReturn)
{
    ThreadGroup group("Stuck");
    std::atomic<bool> entered{false};
    std::atomic<bool> interrupted{false};
    group.AddOnceThread("Never returns", [&] {
        entered = true;
        try {
            ThisThread::Sleep(3600 * 1000);
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
            // Rethrown so that the interruption goes on to end the thread; the flag only records
            // that it arrived.
            throw;
        }
    });
    ASSERT_TRUE(Eventually([&] { return entered.load(); }));
    TraceCapture capture;
    // 100 ms is far less than the hour's sleep, so the timeout path is certain to be taken.
    group.Shutdown(100);
    EXPECT_TRUE(capture.Contains("ThreadGroup::Shutdown() timeout"));
    EXPECT_TRUE(capture.Contains("  interrupt thread: Never returns"));
    EXPECT_TRUE(Eventually([&] { return interrupted.load(); }));
}

TEST(ThreadGroupTest, InterruptionPassesThroughACaughtHandler)
{
    // A loop thread whose body is guarded by a catcher must still end when
    // the shutdown interrupts it.
    ThreadGroup group("Guarded");
    std::atomic<int> calls{0};
    group.AddLoopThread(
        "Guarded loop",
        [&] {
            // If the catcher swallowed the interruption, the loop would call the body again at
            // once and the count would reach 2.
            ExceptionCatcher<void> guarded([&] {
                ++calls;
                ThisThread::Sleep(3600 * 1000);
            });
        },
        0);
    ASSERT_TRUE(Eventually([&] { return calls.load() == 1; }));
    TraceCapture capture;
    group.Shutdown(100);
    EXPECT_TRUE(capture.Contains("  interrupt thread: Guarded loop"));
    EXPECT_TRUE(capture.Contains("INFO: DoRun - Thead is interrupted and would exit."));
    EXPECT_FALSE(capture.ContainsFragment("Catch an unknown exception"));
    EXPECT_EQ(calls.load(), 1);
}

TEST(ThreadGroupTest, DestructorShutsDownAGroupThatWasNotShutDown)
{
    // The capture and the counter stand outside the block because the group's destructor writes to
    // the one while its thread may still raise the other.
    TraceCapture capture;
    std::atomic<int> calls{0};
    {
        ThreadGroup group("Owner");
        group.AddLoopThread(
            "Forgotten", [&] { ++calls; }, 1);
        ASSERT_TRUE(Eventually([&] { return calls.load() > 0; }));
    }
    EXPECT_TRUE(capture.Contains("WARNING: ~ThreadGroup - Shutdown by destructor"));
    EXPECT_TRUE(capture.Contains("~ThreadGroup, owner=Owner"));
    int after = calls.load();
    // The loop ran about once a millisecond, so a thread that outlived the group would change the
    // count within these 20 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls.load(), after);
}

TEST(ThreadGroupTest, AnEmptyGroupShutsDownQuietly)
{
    TraceCapture capture;
    {
        // Destroyed without a Shutdown call, yet with no threads in it there must be no warning,
        // unlike in the test above.
        ThreadGroup group("Empty");
    }
    ThreadGroup group("Empty too");
    group.Shutdown(1);
    EXPECT_TRUE(capture.Messages().empty());
}
