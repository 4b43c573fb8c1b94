#include "Nodrik/Barrier.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/ThreadManager.h"
#include "Nodrik/ThreadPool.h"

#include "TestSupport/Eventually.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace Nodrik;
using namespace Nodrik::ThreadPool;
using TestSupport::Eventually;
using TestSupport::TraceCapture;

namespace {

class ThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override { Startup(3); }
    void TearDown() override { Shutdown(); }
};

// A work that runs until the test lets it go.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    std::function<void()> Work()
    {
        return [this] {
            entered = true;
            while (!open) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
    }
};

bool HasThreadNamed(const std::string& name)
{
    for (const Nodrik::ThreadStatus& status : ThreadManaging::GetThreadsStatus()) {
        if (status.Name() == name) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST_F(ThreadPoolTest, RunsSubmittedWorksOnNamedPooledThreads)
{
    EXPECT_TRUE(IsRunning());
    EXPECT_EQ(GetNumThreads(), 3u);
    for (const char* name : {"Pooled 0", "Pooled 1", "Pooled 2"}) {
        EXPECT_TRUE(HasThreadNamed(name)) << name;
    }
    Uint64 before = GetNumCompleteWorks();
    std::atomic<int> ran{0};
    std::vector<WorkPtr> works;
    for (int i = 0; i < 50; ++i) {
        works.push_back(SubmitWork("Count", "ThreadPoolTest", [&] { ++ran; }));
    }
    for (const WorkPtr& work : works) {
        EXPECT_TRUE(work->WaitForComplete(20000));
        EXPECT_TRUE(work->IsComplete());
        EXPECT_TRUE(work->IsInvoked());
        EXPECT_FALSE(work->IsWorking());
        EXPECT_NE(work->GetWorkingThreadId(), 0u);
    }
    EXPECT_EQ(ran.load(), 50);
    EXPECT_TRUE(Eventually([&] { return GetNumCompleteWorks() == before + 50; }));
    EXPECT_EQ(works.front()->Name(), "Count");
    EXPECT_EQ(works.front()->CallerName(), "ThreadPoolTest");
}

TEST_F(ThreadPoolTest, CancelingAReadyWorkDropsItAndCancelingAnInvokedWorkDoesNothing)
{
    // Hold every thread so the next work stays ready.
    Gate gate;
    std::vector<WorkPtr> blockers;
    for (int i = 0; i < 3; ++i) {
        blockers.push_back(SubmitWork("Blocker", "Test", gate.Work()));
    }
    ASSERT_TRUE(Eventually([&] { return GetNumIdleThreads() == 0; }));
    std::atomic<bool> ran{false};
    WorkPtr ready = SubmitWork("Dropped", "Test", [&] { ran = true; });
    EXPECT_TRUE(ready->IsReady());
    ready->Cancel();
    EXPECT_TRUE(ready->IsCanceled());
    EXPECT_FALSE(ready->WaitForComplete(20000));  // returns at once: it never runs

    blockers[0]->Cancel();  // invoked: runs on
    EXPECT_TRUE(blockers[0]->IsWorking());
    gate.open = true;
    for (const WorkPtr& work : blockers) {
        EXPECT_TRUE(work->WaitForComplete(20000));
    }
    EXPECT_TRUE(Eventually([] { return GetNumReadyWorks() == 0; }));
    EXPECT_FALSE(ran.load());
}

TEST_F(ThreadPoolTest, AThrowingWorkIsReportedAndStillCompletes)
{
    TraceCapture capture;
    Schedulable token;
    auto order = [&] { return Barriers{std::make_shared<OrderBarrier>(token)}; };
    WorkPtr thrower = SubmitWork("Thrower", "Caller", [] { throw std::runtime_error("bad work"); }, order());
    std::atomic<bool> next{false};
    WorkPtr after = SubmitWork("After", "Caller", [&] { next = true; }, order());
    EXPECT_TRUE(thrower->WaitForComplete(20000));
    EXPECT_TRUE(after->WaitForComplete(20000));
    EXPECT_TRUE(next.load());
    EXPECT_TRUE(capture.Contains("FAIL: Invoke"));
    EXPECT_TRUE(capture.Contains("  work:   Thrower"));
    EXPECT_TRUE(capture.Contains("  caller: Caller"));
    EXPECT_TRUE(capture.Contains("  what: bad work"));
}

TEST_F(ThreadPoolTest, WaitForCompleteTimesOutWithAWarning)
{
    TraceCapture capture;
    Schedulable token;
    Gate gate;
    WorkPtr first = SubmitWork("First", "Test", gate.Work(), Barriers{std::make_shared<OrderBarrier>(token)});
    WorkPtr second = SubmitWork("Second", "Test", [] {}, Barriers{std::make_shared<OrderBarrier>(token)});
    EXPECT_TRUE(second->IsBlocked());
    EXPECT_FALSE(second->WaitForComplete(50));
    EXPECT_TRUE(capture.Contains("WARNING: WaitForComplete - Timeout"));
    gate.open = true;
    EXPECT_TRUE(second->WaitForComplete(20000));
}

TEST_F(ThreadPoolTest, ShutdownCancelsWaitingWorksReleasesWaitersAndCanStartAgain)
{
    Schedulable token;
    Gate gate;
    std::vector<WorkPtr> holders;
    for (int i = 0; i < 3; ++i) {
        holders.push_back(SubmitWork("Holder", "Test", gate.Work()));
    }
    ASSERT_TRUE(Eventually([&] { return GetNumIdleThreads() == 0; }));
    std::atomic<int> ran{0};
    WorkPtr ready = SubmitWork("Ready", "Test", [&] { ++ran; });
    WorkPtr blockedFirst = SubmitWork("Ordered 1", "Test", [&] { ++ran; }, Barriers{std::make_shared<OrderBarrier>(token)});
    WorkPtr blocked = SubmitWork("Ordered 2", "Test", [&] { ++ran; }, Barriers{std::make_shared<OrderBarrier>(token)});
    WorkPtr delayed = SubmitWork("Delayed", "Test", [&] { ++ran; }, Barriers{std::make_shared<DelayBarrier>(3600u * 1000u)});
    EXPECT_EQ(GetNumWaitingWorks(), 4u);

    std::atomic<bool> waiterReturned{false};
    std::thread waiter([&] {
        blocked->WaitForComplete(3600 * 1000);
        waiterReturned = true;
    });
    std::thread opener([&] {
        // The holders end while the shutdown joins the threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.open = true;
    });
    {
        TraceCapture capture;
        Shutdown();
        EXPECT_TRUE(capture.Contains("There are still 2 blocked works in Thread Pool"));
        EXPECT_TRUE(capture.ContainsFragment("WorkItem instance count: "));
    }
    opener.join();
    waiter.join();
    EXPECT_TRUE(waiterReturned.load());
    EXPECT_FALSE(IsRunning());
    for (const WorkPtr& work : {ready, blockedFirst, blocked, delayed}) {
        EXPECT_TRUE(work->IsCanceled()) << work->Name();
    }
    EXPECT_EQ(GetNumWaitingWorks(), 0u);
    EXPECT_EQ(token.GetNumTotalWorks(), 0u);  // the token was released too
    EXPECT_EQ(ran.load(), 0);

    // A second shutdown does nothing; a new start gives a working pool.
    Shutdown();
    Startup(2);
    EXPECT_TRUE(IsRunning());
    EXPECT_EQ(GetNumThreads(), 2u);
    WorkPtr again = SubmitWork("Again", "Test", [&] { ++ran; }, Barriers{std::make_shared<OrderBarrier>(token)});
    EXPECT_TRUE(again->WaitForComplete(20000));
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(ThreadPoolTest, ShutdownInterruptsAWorkThatDoesNotEnd)
{
    std::atomic<bool> started{false};
    std::atomic<bool> interrupted{false};
    Schedulable token;
    WorkPtr stuck = SubmitWork("Stuck", "Test", [&] {
        started = true;
        try {
            ThisThread::Sleep(3600 * 1000);
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
            throw;
        }
    }, Barriers{std::make_shared<OrderBarrier>(token)});
    ASSERT_TRUE(Eventually([&] { return started.load(); }));
    Shutdown();  // joins for 10 s, then interrupts
    EXPECT_TRUE(interrupted.load());
    EXPECT_TRUE(stuck->IsComplete());
    EXPECT_EQ(token.GetNumTotalWorks(), 0u);
}

TEST_F(ThreadPoolTest, AWorkSubmittedBeforeStartupRunsAfterIt)
{
    Shutdown();
    std::atomic<bool> ran{false};
    WorkPtr early = SubmitWork("Early", "Test", [&] { ran = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ran.load());
    Startup(1);
    EXPECT_TRUE(early->WaitForComplete(20000));
    EXPECT_TRUE(ran.load());
}

TEST_F(ThreadPoolTest, ThreadStatusesNameTheCurrentWork)
{
    Gate gate;
    WorkPtr busy = SubmitWork("Busy work", "Test", gate.Work());
    ASSERT_TRUE(Eventually([&] { return gate.entered.load(); }));
    std::vector<ThreadPool::ThreadStatus> statuses = GetThreadsStatus();
    ASSERT_EQ(statuses.size(), 3u);
    int busyCount = 0;
    int idleCount = 0;
    for (const auto& status : statuses) {
        busyCount += status.workName == "Busy work";
        idleCount += status.workName == "(idle)";
    }
    EXPECT_EQ(busyCount, 1);
    EXPECT_EQ(idleCount, 2);
    std::map<std::string, Uint32> names;
    GetAllWorkName(names);
    EXPECT_EQ(names["Busy work"], 1u);
    gate.open = true;
    EXPECT_TRUE(busy->WaitForComplete(20000));
}

TEST_F(ThreadPoolTest, AddThreadGrowsThePool)
{
    AddThread(2);
    EXPECT_EQ(GetNumThreads(), 5u);
    EXPECT_TRUE(HasThreadNamed("Pooled 4"));
    Gate gate;
    std::vector<WorkPtr> works;
    for (int i = 0; i < 5; ++i) {
        works.push_back(SubmitWork("Parallel", "Test", gate.Work()));
    }
    // All five run at once.
    EXPECT_TRUE(Eventually([&] { return GetNumIdleThreads() == 0; }));
    gate.open = true;
    for (const WorkPtr& work : works) {
        EXPECT_TRUE(work->WaitForComplete(20000));
    }
}

TEST(ThreadPoolSingleThreadTest, OneThreadNeverBlocksAndStillTakesEveryWork)
{
    Startup(1);
    std::atomic<int> ran{0};
    for (int round = 0; round < 5; ++round) {
        // Gaps between submissions: the lone thread polls rather than sleeps.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(SubmitWork("Lone", "Test", [&] { ++ran; })->WaitForComplete(20000));
    }
    EXPECT_EQ(ran.load(), 5);
    Shutdown();
}
