/*
 * Drives the process-wide thread pool through its free functions: submitting, ordering, cancelling
 * and waiting for works, and starting and stopping the pool itself. Gates keep threads busy so
 * that later works stay queued, barriers on a shared token put works in order, and Eventually
 * polls for states that pooled threads reach a moment later. The pool's total of completed works
 * is compared with a baseline. The later tests run at two sizes, with one thread and with eight.
 */
#include "Nodrik/ThreadPool.h"
#include "Nodrik/Barrier.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/ThreadManager.h"

#include "TestSupport/Eventually.h"
#include "TestSupport/Gate.h"
#include "TestSupport/ThreadNames.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Nodrik;
using namespace Nodrik::ThreadPool;
using TestSupport::Eventually;
using TestSupport::TraceCapture;

namespace {

// TearDown runs after the test body has returned and its locals are gone, so works that capture
// locals by reference must be finished or cancelled before that. It also runs after tests that
// have shut the pool down themselves, which relies on a second Shutdown doing nothing.
class ThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override { Startup(3); }
    void TearDown() override { Shutdown(); }
};

using TestSupport::Gate;
using TestSupport::HasThreadNamed;

} // namespace

TEST_F(ThreadPoolTest, RunsSubmittedWorksOnNamedPooledThreads)
{
    EXPECT_TRUE(IsRunning());
    EXPECT_EQ(GetNumThreads(), 3u);
    for (const char* name : {"Pooled 0", "Pooled 1", "Pooled 2"}) {
        EXPECT_TRUE(HasThreadNamed(name)) << name;
    }
    // The total may already include works from earlier tests, so only the increase of 50 is
    // checked.
    Uint64 before = GetNumCompleteWorks();
    std::atomic<int> ran{0};
    std::vector<WorkPtr> works;
    for (int i = 0; i < 50; ++i) {
        works.push_back(SubmitWork("Count", "ThreadPoolTest", [&] { ++ran; }));
    }
    for (const WorkPtr& work : works) {
        // 20 s is an upper bound for a slow machine; the call returns as soon as the work is done.
        EXPECT_TRUE(work->WaitForComplete(20000));
        EXPECT_TRUE(work->IsComplete());
        EXPECT_TRUE(work->IsInvoked());
        EXPECT_FALSE(work->IsWorking());
        EXPECT_NE(work->GetWorkingThreadId(), 0u);
    }
    EXPECT_EQ(ran.load(), 50);
    // Polled, because a released waiter does not prove that the pool has already raised its total.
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
    // No idle thread means that all three blockers have been taken. Before that, a thread could
    // still pick up the next work and run it.
    ASSERT_TRUE(Eventually([&] { return GetNumIdleThreads() == 0; }));
    std::atomic<bool> ran{false};
    WorkPtr ready = SubmitWork("Dropped", "Test", [&] { ran = true; });
    EXPECT_TRUE(ready->IsReady());
    ready->Cancel();
    EXPECT_TRUE(ready->IsCanceled());
    EXPECT_FALSE(ready->WaitForComplete(20000)); // returns at once: it never runs

    blockers[0]->Cancel(); // invoked: runs on
    // The gate is still closed, so the blocker cannot have finished and must show as working
    // despite the Cancel.
    EXPECT_TRUE(blockers[0]->IsWorking());
    gate.open = true;
    for (const WorkPtr& work : blockers) {
        EXPECT_TRUE(work->WaitForComplete(20000));
    }
    // Polled, because the cancelled work may still sit in the queue until a thread comes round to
    // drop it.
    EXPECT_TRUE(Eventually([] { return GetNumReadyWorks() == 0; }));
    EXPECT_FALSE(ran.load());
}

TEST_F(ThreadPoolTest, AThrowingWorkIsReportedAndStillCompletes)
{
    TraceCapture capture;
    Schedulable token;
    // Gives each work its own barrier on the same token, so "After" cannot start until "Thrower"
    // has released it. Its completion proves that an exception does not leave the token held.
    auto order = [&] { return Barriers{std::make_shared<OrderBarrier>(token)}; };
    WorkPtr thrower = SubmitWork(
        "Thrower", "Caller", [] { throw std::runtime_error("bad work"); }, order());
    std::atomic<bool> next{false};
    WorkPtr after = SubmitWork(
        "After", "Caller", [&] { next = true; }, order());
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
    // Holds the token while the gate is closed, so the second work is blocked although two threads
    // are free.
    WorkPtr first = SubmitWork("First", "Test", gate.Work(), Barriers{std::make_shared<OrderBarrier>(token)});
    WorkPtr second = SubmitWork(
        "Second", "Test", [] {}, Barriers{std::make_shared<OrderBarrier>(token)});
    EXPECT_TRUE(second->IsBlocked());
    // The timeout ends the wait, not the work: the same work completes once the gate opens.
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
    // Occupies the three threads, so none of the works submitted below can start before the
    // shutdown.
    for (int i = 0; i < 3; ++i) {
        holders.push_back(SubmitWork("Holder", "Test", gate.Work()));
    }
    ASSERT_TRUE(Eventually([&] { return GetNumIdleThreads() == 0; }));
    std::atomic<int> ran{0};
    WorkPtr ready = SubmitWork("Ready", "Test", [&] { ++ran; });
    WorkPtr blockedFirst = SubmitWork(
        "Ordered 1", "Test", [&] { ++ran; }, Barriers{std::make_shared<OrderBarrier>(token)});
    WorkPtr blocked = SubmitWork(
        "Ordered 2", "Test", [&] { ++ran; }, Barriers{std::make_shared<OrderBarrier>(token)});
    WorkPtr delayed = SubmitWork(
        "Delayed", "Test", [&] { ++ran; }, Barriers{std::make_shared<DelayBarrier>(3600u * 1000u)});
    // Two of the four are ready: the plain one and "Ordered 1", which is first on the token.
    // "Ordered 2" and "Delayed" are blocked, which gives the 2 in the report checked below.
    EXPECT_EQ(GetNumWaitingWorks(), 4u);

    std::atomic<bool> waiterReturned{false};
    std::thread waiter([&] {
        // With a limit of an hour, the waiter can return in time for the join below only if the
        // cancellation wakes it.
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
        // Blocks this thread while it joins the pool, so the gate has to be opened from another
        // one.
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
    EXPECT_EQ(token.GetNumTotalWorks(), 0u); // the token was released too
    EXPECT_EQ(ran.load(), 0);

    // A second shutdown does nothing; a new start gives a working pool.
    Shutdown();
    Startup(2);
    EXPECT_TRUE(IsRunning());
    EXPECT_EQ(GetNumThreads(), 2u);
    // Uses the same token again: an entry left over from the cancelled works would block this one.
    // The count of 1 also shows that none of those works ran after the restart.
    WorkPtr again = SubmitWork(
        "Again", "Test", [&] { ++ran; }, Barriers{std::make_shared<OrderBarrier>(token)});
    EXPECT_TRUE(again->WaitForComplete(20000));
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(ThreadPoolTest, ShutdownInterruptsAWorkThatDoesNotEnd)
{
    std::atomic<bool> started{false};
    std::atomic<bool> interrupted{false};
    Schedulable token;
    WorkPtr stuck = SubmitWork(
        "Stuck", "Test",
        [&] {
            // Set before the sleep, so the test shuts down only once the work is really running.
            started = true;
            try {
                ThisThread::Sleep(3600 * 1000);
            } catch (const boost::thread_interrupted&) {
                interrupted = true;
                throw;
            }
        },
        Barriers{std::make_shared<OrderBarrier>(token)});
    ASSERT_TRUE(Eventually([&] { return started.load(); }));
    Shutdown(); // joins for 10 s, then interrupts
    EXPECT_TRUE(interrupted.load());
    // An interrupted work counts as complete, not as cancelled, and it gives back its token.
    EXPECT_TRUE(stuck->IsComplete());
    EXPECT_EQ(token.GetNumTotalWorks(), 0u);
}

TEST_F(ThreadPoolTest, AWorkSubmittedBeforeStartupRunsAfterIt)
{
    // SetUp has already started the pool, so it is stopped first to get a submission with no
    // threads.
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
    // Waits until the work is inside the gate, so the snapshot below is taken while exactly one
    // thread is busy.
    ASSERT_TRUE(Eventually([&] { return gate.entered.load(); }));
    std::vector<ThreadPool::ThreadStatus> statuses = GetThreadsStatus();
    ASSERT_EQ(statuses.size(), 3u);
    int busyCount = 0;
    int idleCount = 0;
    for (const auto& status : statuses) {
        // The comparison adds 1 or 0, so the two counters count the matching threads.
        busyCount += status.workName == "Busy work";
        idleCount += status.workName == "(idle)";
    }
    EXPECT_EQ(busyCount, 1);
    EXPECT_EQ(idleCount, 2);
    std::map<std::string, Uint32> names;
    GetAllWorkName(names);
    // If the name were missing, the map would insert it with 0 and the comparison would fail.
    EXPECT_EQ(names["Busy work"], 1u);
    gate.open = true;
    EXPECT_TRUE(busy->WaitForComplete(20000));
}

TEST_F(ThreadPoolTest, AddThreadGrowsThePool)
{
    // Three threads plus two make five. Numbering starts at 0, so the last one is "Pooled 4".
    AddThread(2);
    EXPECT_EQ(GetNumThreads(), 5u);
    EXPECT_TRUE(HasThreadNamed("Pooled 4"));
    Gate gate;
    std::vector<WorkPtr> works;
    // A gate holds a thread until it opens, so the idle count can reach 0 only when five threads
    // hold one work each.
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
        // Waits for each work before the next round, so the thread has run out of work whenever a
        // new one arrives.
        EXPECT_TRUE(SubmitWork("Lone", "Test", [&] { ++ran; })->WaitForComplete(20000));
    }
    EXPECT_EQ(ran.load(), 5);
    Shutdown();
}

namespace {

// The same behaviour on a lone thread (it never waits on the idle condition,
// only sleeps between polls) and on many (most wait, a few look for work
// before they sleep).
class ThreadPoolAtSizeTest : public ::testing::TestWithParam<Uint32> {
protected:
    // The parameter is the number of threads, 1 or 8.
    void SetUp() override { Startup(GetParam()); }
    void TearDown() override { Shutdown(); }
};

INSTANTIATE_TEST_SUITE_P(Sizes, ThreadPoolAtSizeTest, ::testing::Values(1u, 8u),
                         [](const ::testing::TestParamInfo<Uint32>& info) {
                             // Names the instances "1Threads" and "8Threads"; the name may not
                             // contain spaces or punctuation.
                             return std::to_string(info.param) + "Threads";
                         });

} // namespace

// Ordered works interleaved with plain ones: one at a time, in submission
// order, each seeing what the one before it wrote (the sanitizer build checks
// that the pool hands that over).
TEST_P(ThreadPoolAtSizeTest, OrderedWorksRunOneAtATimeInSubmissionOrder)
{
    Schedulable token;
    // A plain vector without a lock on purpose: the token must keep the pushes apart and the pool
    // must pass on the writes, so a mistake in either shows up here as well.
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> plain{0};
    WorkPtr last;
    for (int i = 0; i < 400; ++i) {
        last = SubmitWork(
            "Ordered", "Test",
            [&, i] {
                // fetch_add returns the value before the addition, so anything but 0 means that
                // another ordered work is still inside.
                if (running.fetch_add(1) != 0) {
                    overlapped = true;
                }
                order.push_back(i);
                running.fetch_sub(1);
            },
            Barriers{std::make_shared<OrderBarrier>(token)});
        SubmitWork("Plain", "Test", [&] { ++plain; });
    }
    // The ordered works run in submission order, so waiting for the last one covers all 400. The
    // plain works have no such order and are polled at the end.
    ASSERT_TRUE(last->WaitForComplete(20000));
    EXPECT_FALSE(overlapped.load());
    ASSERT_EQ(order.size(), 400u);
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(order[i], i);
    }
    EXPECT_TRUE(Eventually([&] { return plain.load() == 400; }));
}

// Bursts with gaps between them, so threads go idle, sleep and are woken
// again; several threads wait for completions at once. Every work runs once
// and is counted once, in the pool's total and in the threads' statuses.
TEST_P(ThreadPoolAtSizeTest, BurstsAfterIdleGapsAllRunAndAreCounted)
{
    const int rounds = 4;
    const int perRound = 300;
    Uint64 before = GetNumCompleteWorks();
    std::atomic<int> ran{0};
    for (int round = 0; round < rounds; ++round) {
        std::vector<WorkPtr> works;
        for (int i = 0; i < perRound; ++i) {
            works.push_back(SubmitWork("Burst", "Test", [&] { ++ran; }));
        }
        std::vector<std::thread> waiters;
        // Declared inside the round, so the count starts from 0 for each burst.
        std::atomic<int> completed{0};
        for (int w = 0; w < 4; ++w) {
            waiters.emplace_back([&, w] {
                // Waiter w takes the works w, w + 4, w + 8 and so on, which is 75 for each of the
                // four waiters and 300 together, with no work waited for twice.
                for (std::size_t i = std::size_t(w); i < works.size(); i += 4) {
                    completed += works[i]->WaitForComplete(20000) ? 1 : 0;
                }
            });
        }
        for (std::thread& waiter : waiters) {
            // Joined within the round, because the waiters use the vector of works that goes away
            // at its end.
            waiter.join();
        }
        EXPECT_EQ(completed.load(), perRound);
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // every thread idle
    }
    EXPECT_EQ(ran.load(), rounds * perRound);
    // Four rounds of 300 make 1200 works above the baseline.
    EXPECT_TRUE(Eventually([&] { return GetNumCompleteWorks() == before + rounds * perRound; }));
    // Unlike the total above, this sum has no baseline: it relies on the threads started in SetUp
    // counting from 0.
    EXPECT_TRUE(Eventually([&] {
        Uint32 counted = 0;
        for (const ThreadPool::ThreadStatus& status : GetThreadsStatus()) {
            counted += status.completedCount;
        }
        return counted == Uint32(rounds * perRound);
    }));
}

// A shutdown that meets a full queue: every work either ran or was canceled,
// none is left behind, waiters return, and the token is free again.
TEST_P(ThreadPoolAtSizeTest, ShutdownWithAFullQueueLeavesNoWorkBehind)
{
    Schedulable token;
    Gate gate;
    std::vector<WorkPtr> holders;
    // One holder for each thread, so the pool is fully occupied at either size and the works below
    // pile up.
    for (Uint32 i = 0; i < GetParam(); ++i) {
        holders.push_back(SubmitWork("Holder", "Test", gate.Work()));
    }
    ASSERT_TRUE(Eventually([&] { return GetNumIdleThreads() == 0; }));
    std::atomic<int> ran{0};
    std::vector<WorkPtr> queued;
    // Queues 200 works, with the plain ones at even positions and the ordered ones at odd
    // positions.
    for (int i = 0; i < 100; ++i) {
        queued.push_back(SubmitWork("Queued", "Test", [&] { ++ran; }));
        queued.push_back(SubmitWork(
            "Queued ordered", "Test", [&] { ++ran; }, Barriers{std::make_shared<OrderBarrier>(token)}));
    }
    std::atomic<int> waitersReturned{0};
    std::vector<std::thread> waiters;
    // Starts four waiters, at positions 0, 50, 100 and 150. The index is captured by value because
    // the loop changes it while they run.
    for (std::size_t i = 0; i < queued.size(); i += 50) {
        waiters.emplace_back([&, i] {
            queued[i]->WaitForComplete(3600 * 1000);
            ++waitersReturned;
        });
    }
    std::thread opener([&] {
        // The delay gives Shutdown time to begin. The checks below do not depend on the timing,
        // since a queued work may end either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gate.open = true;
    });
    {
        TraceCapture capture; // the blocked works' report
        Shutdown();
    }
    opener.join();
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(waitersReturned.load(), int(waiters.size()));
    int canceled = 0;
    for (const WorkPtr& work : queued) {
        EXPECT_TRUE(work->IsComplete() || work->IsCanceled()) << work->Name();
        canceled += work->IsCanceled() ? 1 : 0;
    }
    // The two outcomes must add up to 200. If 30 works ran, for example, 170 must be cancelled; a
    // work that ran twice, or ran and was also cancelled, breaks the sum.
    EXPECT_EQ(ran.load() + canceled, int(queued.size()));
    EXPECT_EQ(GetNumWaitingWorks(), 0u);
    EXPECT_EQ(token.GetNumTotalWorks(), 0u);
    for (const WorkPtr& holder : holders) {
        // The holders were already running when the shutdown came, so they must finish rather than
        // be cancelled.
        EXPECT_TRUE(holder->IsComplete());
    }
}

// One round of the race; gives how many works the cancel won.
static int RaceCancelsAgainstTheStart()
{
    const int count = 600;
    Schedulable token;
    // Both vectors get their full size at once. Atomics cannot be moved when a vector grows, and
    // the canceler reads slots of the other vector while this thread fills later ones.
    std::vector<std::atomic<int>> runs(count);
    std::vector<WorkPtr> works(count);
    std::atomic<int> submitted{0};
    std::thread canceler([&] {
        for (int i = 0; i < count; ++i) {
            // Slot i may be read once the counter has passed i. Spinning keeps the cancel close
            // behind the submission, which is what makes the race tight.
            while (submitted.load() <= i) {
                std::this_thread::yield();
            }
            works[i]->Cancel();
        }
    });
    for (int i = 0; i < count; ++i) {
        auto work = [&runs, i] { ++runs[i]; };
        // Even numbers go in as plain works and odd ones with the token, so the cancel races both
        // kinds.
        works[i] = i % 2 == 0
                       ? SubmitWork("Racing", "Test", work)
                       : SubmitWork("Racing ordered", "Test", work, Barriers{std::make_shared<OrderBarrier>(token)});
        // Stored after the handle is in its slot, which publishes it to the canceler. Raised
        // earlier, the counter would let the canceler read the slot while it is being written.
        submitted.store(i + 1);
    }
    // After the join no Cancel is still to come, so a work found complete or cancelled below keeps
    // that state.
    canceler.join();
    int canceled = 0;
    for (int i = 0; i < count; ++i) {
        // Returns false for a cancelled work, so false is accepted only together with IsCanceled.
        bool done = works[i]->WaitForComplete(20000);
        EXPECT_TRUE(done || works[i]->IsCanceled()) << i;
        EXPECT_EQ(runs[i].load(), works[i]->IsCanceled() ? 0 : 1) << i;
        // The two states must differ: exactly one of them holds for each work.
        EXPECT_NE(works[i]->IsCanceled(), works[i]->IsComplete()) << i;
        canceled += works[i]->IsCanceled() ? 1 : 0;
    }
    // Polled, because the token may be released slightly after the last waiter returns. The token
    // is a local, so its works should be through with it before the function ends.
    EXPECT_TRUE(Eventually([&] { return token.GetNumTotalWorks() == 0u; }));
    return canceled;
}

// Cancels that race the pooled threads taking the same works, plain and
// ordered: each work either ran to completion or was canceled and never ran,
// its waiter returns, and the token is free once all are through.
TEST_P(ThreadPoolAtSizeTest, ACancelRacingTheStartEitherWinsOrDoesNothing)
{
    // The pool may win every race of a round; rounds go on until a cancel
    // has won at least once, so both outcomes are seen.
    int canceled = 0;
    // Stops at the first round in which a cancel wins, or as soon as a check has failed. With 600
    // works a round there are up to 30000 chances.
    for (int round = 0; round < 50 && canceled == 0 && !HasFailure(); ++round) {
        canceled = RaceCancelsAgainstTheStart();
    }
    EXPECT_GT(canceled, 0);
}
