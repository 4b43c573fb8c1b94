/*
 * Runs real threads and checks how each way of ending shows in the thread's state: the function's
 * return value, an abort, an interrupt or an exception. Other tests cover the registry of running
 * threads, the destruction of a thread that is still running, and the status text and busy
 * regions. Test body and thread function share atomics, so that the test acts when the thread has
 * reached a known point. TimedJoin is used with a limit, so a thread that does not stop fails the
 * test instead of hanging it.
 */
#include "Nodrik/Thread.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/ThreadManager.h"

#include "TestSupport/Eventually.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace Nodrik;
using TestSupport::Eventually;
using TestSupport::TraceCapture;

namespace {

// Compares names only, which is enough because the threads in these tests have different names.
// The answer describes one moment and may be outdated when the caller uses it.
bool IsRegistered(const std::string& name)
{
    for (const ThreadStatus& status : ThreadManaging::GetThreadsStatus()) {
        if (status.Name() == name) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(ThreadTest, RunsUntilTheFunctionStopsAndLeavesTheRegistry)
{
    std::atomic<int> calls{0};
    std::atomic<bool> seenRegistered{false};
    Thread thread;
    EXPECT_FALSE(thread.IsStarted());
    thread.Start(
        "Counting",
        [&] {
            // Asked from inside the function, when the thread is certain to be running.
            seenRegistered = IsRegistered("Counting");
            // The return value decides whether there is another call: calls 1 and 2 ask for more
            // and call 3 stops, so the count is exactly 3 after the join.
            return ++calls == 3 ? Executable::EXECUTE_STOP : Executable::EXECUTE_AGAIN;
        },
        1);
    EXPECT_TRUE(thread.IsStarted());
    EXPECT_TRUE(thread.TimedJoin(20000));
    EXPECT_EQ(calls.load(), 3);
    EXPECT_EQ(thread.GetState(), ThreadImpl::STATE_FINISHED);
    EXPECT_TRUE(seenRegistered.load());
    EXPECT_FALSE(IsRegistered("Counting"));
    // The name and the id stay readable from the Thread object after the registry entry has gone.
    EXPECT_EQ(thread.GetName(), "Counting");
    EXPECT_NE(thread.GetThreadId(), 0u);
}

TEST(ThreadTest, AbortCutsALongIntervalAndEndsWithoutAnotherCall)
{
    std::atomic<int> calls{0};
    Thread thread;
    thread.Start(
        "Sleeper",
        [&] {
            ++calls;
            return Executable::EXECUTE_AGAIN;
        },
        3600 * 1000);
    ASSERT_TRUE(Eventually([&] { return calls.load() == 1; }));
    // The first call is done or about to return, so the thread faces an hour of sleep. The abort
    // has to end that sleep, and the count must stay at 1.
    thread.Abort();
    EXPECT_TRUE(thread.TimedJoin(20000));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(thread.GetState(), ThreadImpl::STATE_ABORTED);
    EXPECT_TRUE(thread.IsAborted());
}

TEST(ThreadTest, WakeDuringTheCallEndsOnlyTheNextSleep)
{
    std::atomic<int> calls{0};
    Thread thread;
    std::atomic<bool> release{false};
    thread.Start(
        "EarlyWake",
        [&] {
            if (++calls == 1) {
                // Keeps the first call open until the test has called Wake, so the wake comes
                // before the sleep it is meant for. If it were lost, the second call would be an
                // hour away and the wait for it would fail.
                while (!release) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            return Executable::EXECUTE_AGAIN;
        },
        3600 * 1000);
    ASSERT_TRUE(Eventually([&] { return calls.load() == 1; }));
    thread.Wake(); // while the function still runs
    release = true;
    EXPECT_TRUE(Eventually([&] { return calls.load() == 2; }));
    // That wake is used up: the following sleep lasts its full hour.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), 2);
    thread.Abort();
    EXPECT_TRUE(thread.TimedJoin(20000));
}

TEST(ThreadTest, ExceptionsEndARunOnceThreadButNotALoopThread)
{
    {
        TraceCapture capture;
        Thread once;
        // A run-once thread has no next call to go on with, so the exception becomes its final
        // state.
        once.StartOnce("Once", [] { throw std::runtime_error("boom"); });
        EXPECT_TRUE(once.TimedJoin(20000));
        EXPECT_EQ(once.GetState(), ThreadImpl::STATE_STOPPED_BY_EXCEPTION);
        EXPECT_TRUE(capture.Contains("WARNING: Run - Thread exits because an exception is thrown"));
        EXPECT_TRUE(capture.Contains("  thread name: Once"));
    }
    {
        TraceCapture capture;
        std::atomic<int> calls{0};
        Thread loop;
        loop.StartLoop(
            "Loop",
            [&] {
                ++calls;
                throw std::runtime_error("again");
            },
            1);
        // Three calls mean that at least two exceptions were passed over. The loop then still
        // needs Abort to end, and its state is aborted, not stopped by exception.
        EXPECT_TRUE(Eventually([&] { return calls.load() >= 3; }));
        EXPECT_TRUE(loop.IsAlive());
        loop.Abort();
        EXPECT_TRUE(loop.TimedJoin(20000));
        EXPECT_EQ(loop.GetState(), ThreadImpl::STATE_ABORTED);
        EXPECT_TRUE(capture.Contains("WARNING: Run - Thread throws an exception and is ignored"));
    }
}

TEST(ThreadTest, InterruptEndsABlockedThreadAsInterrupted)
{
    TraceCapture capture;
    std::atomic<bool> entered{false};
    Thread thread;
    thread.StartLoop(
        "Blocked",
        [&] {
            // Set just before the sleep, so the interrupt may arrive before the sleep has begun
            // and must end it all the same.
            entered = true;
            ThisThread::Sleep(3600 * 1000);
        },
        0);
    ASSERT_TRUE(Eventually([&] { return entered.load(); }));
    thread.Interrupt();
    EXPECT_TRUE(thread.TimedJoin(20000));
    EXPECT_EQ(thread.GetState(), ThreadImpl::STATE_INTERRUPTED);
    EXPECT_TRUE(capture.Contains("INFO: DoRun - Thead is interrupted and would exit."));
}

TEST(ThreadTest, JoiningItselfThrows)
{
    Thread thread;
    std::atomic<bool> threw{false};
    std::string message;
    thread.StartOnce("SelfJoin", [&] {
        try {
            thread.Join();
        } catch (const boost::thread_resource_error& error) {
            // A plain string is enough, because the test reads it only after the join.
            message = error.what();
            threw = true;
        }
    });
    EXPECT_TRUE(thread.TimedJoin(20000));
    EXPECT_TRUE(threw.load());
    EXPECT_NE(message.find("boost thread: trying joining itself"), std::string::npos);
}

TEST(ThreadTest, DestroyingARunningThreadIsSafeEvenWhenItDoesNotStop)
{
    TraceCapture capture;
    // These flags and the counter live outside the inner block, because the thread goes on using
    // them after its Thread object is destroyed.
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    {
        Thread thread;
        thread.StartLoop(
            "Stubborn",
            [&] {
                ++calls;
                // Ignores abort and interrupt until the test lets it go.
                boost::this_thread::disable_interruption noInterrupt;
                while (!release) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                finished = true;
            },
            0);
        ASSERT_TRUE(Eventually([&] { return calls.load() == 1; }));
    } // destroyed while still running its function
    EXPECT_TRUE(capture.Contains("WARNING: ~ThreadImpl - Destroy a thread before it exited"));
    // The thread still runs on its own reference and ends normally.
    release = true;
    // Waiting for finished alone would not do: a loop thread could call the function again. Once
    // it has left the registry, the locals it refers to can go out of scope.
    EXPECT_TRUE(Eventually([&] { return finished.load() && !IsRegistered("Stubborn"); }));
}

TEST(ThreadTest, ExecutableNamesTheThread)
{
    // Execute uses the same return codes as a function given to Start: the first call asks for
    // another and the second stops.
    struct Body : Executable {
        std::atomic<int> calls{0};
        std::string GetName() const override { return "Executable body"; }
        Sint32 Execute() override { return ++calls == 2 ? EXECUTE_STOP : EXECUTE_AGAIN; }
    } body;
    Thread thread;
    // The body is passed by address and lives on the stack, so the thread must be joined before
    // the test returns.
    thread.Start(&body, 1);
    EXPECT_EQ(thread.GetName(), "Executable body");
    EXPECT_TRUE(thread.TimedJoin(20000));
    EXPECT_EQ(body.calls.load(), 2);
}

TEST(ThreadTest, StatusTextAndBusyRegionsOfTheRunningThread)
{
    // A handshake: the thread sets the odd values and the test sets the even ones. Each side waits
    // for the other, so the status is read while the thread stands still at a known point.
    std::atomic<int> step{0};
    Thread thread;
    thread.StartOnce("Busy", [&] {
        ThisThread::SetStatusText("waiting");
        step = 1;
        while (step != 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ThisThread::BeginBusyRegion("outer");
        ThisThread::BeginBusyRegion("inner");
        step = 3;
        while (step != 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ThisThread::EndBusyRegion("inner");
        ThisThread::EndBusyRegion("outer");
        step = 5;
        while (step != 6) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Taken once, possibly before the thread has set anything, yet the later checks see its
    // changes: the status is a live view and not a snapshot.
    ThreadStatus status = thread.GetStatus();
    ASSERT_TRUE(Eventually([&] { return step.load() == 1; }));
    EXPECT_EQ(status.Text(), "waiting");
    EXPECT_FALSE(status.IsBusy());
    step = 2;
    ASSERT_TRUE(Eventually([&] { return step.load() == 3; }));
    EXPECT_TRUE(status.IsBusy());
    EXPECT_EQ(status.Text(), "inner");
    // A marker value; a different number afterwards shows that TakeBusyElapsed wrote to the
    // variable.
    Uint32 elapsed = 12345;
    EXPECT_TRUE(status.TakeBusyElapsed(elapsed));
    EXPECT_NE(elapsed, 12345u);
    step = 4;
    ASSERT_TRUE(Eventually([&] { return step.load() == 5; }));
    EXPECT_FALSE(status.IsBusy());
    EXPECT_EQ(status.TotalBusyCount(), 1u); // nested regions count once
    EXPECT_EQ(status.Text(), "");
    step = 6;
    EXPECT_TRUE(thread.TimedJoin(20000));
}

TEST(ThreadTest, StatusFunctionsDoNothingOnForeignThreads)
{
    std::string text = "unset";
    // A plain std::thread, not started through Thread, so the status calls have to cope with a
    // thread they do not manage.
    std::thread foreign([&] {
        ThisThread::SetStatusText("ignored");
        ThisThread::BeginBusyRegion("ignored");
        ThisThread::EndBusyRegion("ignored");
        text = ThisThread::GetStatusText();
    });
    foreign.join();
    EXPECT_EQ(text, "");
    EXPECT_GE(ThisThread::GetHardwareConcurrency(), 1u);
}
