#include "Nodrik/Barrier.h"
#include "Nodrik/Exception.h"
#include "Nodrik/ThreadPool.h"

#include "TestSupport/Eventually.h"
#include "TestSupport/Gate.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using namespace Nodrik;
using namespace Nodrik::ThreadPool;
using TestSupport::Eventually;
using TestSupport::TraceCapture;

namespace {

class BarrierTest : public ::testing::Test {
protected:
    void SetUp() override { Startup(4); }
    void TearDown() override { Shutdown(); }

    std::function<void()> Record(const std::string& name)
    {
        return [this, name] {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_order.push_back(name);
        };
    }
    std::vector<std::string> Order()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_order;
    }

    static bool WaitAll(const std::vector<WorkPtr>& works)
    {
        for (const WorkPtr& work : works) {
            if (!work->WaitForComplete(20000)) {
                return false;
            }
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_order;
};

// Holds its token's first slot until opened.
using TestSupport::Gate;

template <class T, class... Args>
Barriers One(Args&&... args)
{
    return Barriers{std::make_shared<T>(std::forward<Args>(args)...)};
}

} // namespace

TEST_F(BarrierTest, OrderedWorksRunOneAtATimeInSubmissionOrder)
{
    Schedulable token;
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    std::vector<WorkPtr> works;
    for (int i = 0; i < 30; ++i) {
        auto record = Record(std::to_string(i));
        works.push_back(SubmitWork(
            "Step", "Test",
            [&, record] {
                if (++running > 1) {
                    ++overlap;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                record();
                --running;
            },
            One<OrderBarrier>(token)));
    }
    ASSERT_TRUE(WaitAll(works));
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i) {
        expected.push_back(std::to_string(i));
    }
    EXPECT_EQ(Order(), expected);
    EXPECT_EQ(overlap.load(), 0);
    EXPECT_TRUE(token.GetScheduleData()->WaitForEmpty(20000));
}

TEST_F(BarrierTest, CancelingABlockedWorkLetsTheNextOneMoveUp)
{
    Schedulable token;
    Gate gate;
    WorkPtr first = SubmitWork("first", "Test", gate.Work(), One<OrderBarrier>(token));
    WorkPtr second = SubmitWork("second", "Test", Record("second"), One<OrderBarrier>(token));
    WorkPtr third = SubmitWork("third", "Test", Record("third"), One<OrderBarrier>(token));
    ASSERT_TRUE(Eventually([&] { return gate.entered.load(); }));
    EXPECT_TRUE(second->IsBlocked());
    second->Cancel();
    EXPECT_TRUE(second->IsCanceled());
    EXPECT_EQ(GetNumBlockedWorks(), 1u);
    gate.open = true;
    ASSERT_TRUE(third->WaitForComplete(20000));
    EXPECT_EQ(Order(), (std::vector<std::string>{"third"}));
}

TEST_F(BarrierTest, CancelingTheFirstWorkReleasesItsToken)
{
    Schedulable token;
    // A long delay keeps the first work blocked while it holds the slot.
    Barriers firstBarriers{std::make_shared<OrderBarrier>(token), std::make_shared<DelayBarrier>(3600u * 1000u)};
    WorkPtr first = SubmitWork("first", "Test", Record("first"), firstBarriers);
    WorkPtr second = SubmitWork("second", "Test", Record("second"), One<OrderBarrier>(token));
    EXPECT_TRUE(first->IsBlocked());
    first->Cancel();
    ASSERT_TRUE(second->WaitForComplete(20000));
    EXPECT_EQ(Order(), (std::vector<std::string>{"second"}));
}

TEST_F(BarrierTest, AnEngagedWorkRunsBeforeTheQueuedOnesAndOnlyOnceAWork)
{
    Schedulable token;
    std::atomic<bool> secondThrew{false};
    std::atomic<bool> release{false};
    WorkPtr engaged;
    WorkPtr first = SubmitWork(
        "first", "Test",
        [&] {
            Record("first")();
            engaged = SubmitWork("engaged", "Test", Record("engaged"), One<EngageBarrier>(token));
            try {
                SubmitWork("engaged twice", "Test", Record("never"), One<EngageBarrier>(token));
            } catch (const Exception& e) {
                secondThrew = e.GetText() == "Invalid operation";
            }
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        One<OrderBarrier>(token));
    ASSERT_TRUE(Eventually([&] { return Order().size() == 1; }));
    WorkPtr queued = SubmitWork("queued", "Test", Record("queued"), One<OrderBarrier>(token));
    release = true;
    ASSERT_TRUE(queued->WaitForComplete(20000));
    EXPECT_EQ(Order(), (std::vector<std::string>{"first", "engaged", "queued"}));
    EXPECT_TRUE(secondThrew.load());
    EXPECT_EQ(token.GetNumTotalWorks(), 0u);
}

TEST_F(BarrierTest, EngagingFromOutsideARunningWorkThrows)
{
    struct Case {
        const char* name;
        bool withRunningWork;
        const char* failure;
    };
    for (const Case& c : {Case{"no work", false, "FAIL: AddEngagingWork - No work is running"},
                          Case{"other thread", true, "FAIL: AddEngagingWork - Not the current running work"}}) {
        SCOPED_TRACE(c.name);
        Schedulable token;
        Gate gate;
        WorkPtr running;
        if (c.withRunningWork) {
            running = SubmitWork("running", "Test", gate.Work(), One<OrderBarrier>(token));
            ASSERT_TRUE(Eventually([&] { return gate.entered.load(); }));
        }
        TraceCapture capture;
        EXPECT_THROW(SubmitWork(
                         "engage", "Test", [] {}, One<EngageBarrier>(token)),
                     Exception);
        EXPECT_TRUE(capture.Contains(c.failure));
        EXPECT_TRUE(capture.Contains("FAIL: SubmitWork"));
        EXPECT_TRUE(capture.Contains("  name: engage, callerName: Test"));
        gate.open = true;
        if (running) {
            EXPECT_TRUE(running->WaitForComplete(20000));
        }
    }
}

TEST_F(BarrierTest, AFailedSetupCancelsTheWorkAndReleasesEarlierBarriers)
{
    Schedulable token;
    TraceCapture capture;
    // The order barrier is set up first; the empty multiple-order barrier refuses.
    Barriers barriers{std::make_shared<OrderBarrier>(token),
                      std::make_shared<MultipleOrderBarrier>(std::vector<const Schedulable*>{})};
    WorkPtr refused = SubmitWork("refused", "Test", Record("refused"), barriers);
    EXPECT_TRUE(refused->IsCanceled());
    EXPECT_TRUE(capture.Contains("WARNING: Submit - Cannot setup a barrier, submit failed"));
    EXPECT_TRUE(capture.Contains("  name: refused, callerName: Test"));
    // The token is not left waiting for the refused work.
    WorkPtr next = SubmitWork("next", "Test", Record("next"), One<OrderBarrier>(token));
    ASSERT_TRUE(next->WaitForComplete(20000));
    EXPECT_EQ(Order(), (std::vector<std::string>{"next"}));
}

TEST_F(BarrierTest, HighOrderWorksGoBeforeTheNormalQueue)
{
    Schedulable token;
    Gate gate;
    WorkPtr first = SubmitWork("first", "Test", gate.Work(), One<OrderBarrier>(token));
    ASSERT_TRUE(Eventually([&] { return gate.entered.load(); }));
    WorkPtr normal = SubmitWork("normal", "Test", Record("normal"), One<OrderBarrier>(token));
    WorkPtr high = SubmitWork("high", "Test", Record("high"), One<HighOrderBarrier>(token));
    gate.open = true;
    ASSERT_TRUE(WaitAll({normal, high}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"high", "normal"}));
}

TEST_F(BarrierTest, EngageAndHighOrderPreemptsAPendingWorkOrderedOnTheEngageToken)
{
    Schedulable engageToken;
    Schedulable highToken;
    std::atomic<bool> release{false};
    WorkPtr engagedHigh;
    std::atomic<bool> submitted{false};
    // The high token's first work is also ordered on the engage token and
    // waits behind the running work there.
    WorkPtr running = SubmitWork(
        "running", "Test",
        [&] {
            engagedHigh = SubmitWork("engaged-high", "Test", Record("engaged-high"),
                                     One<EngageAndHighOrderBarrier>(engageToken, highToken));
            submitted = true;
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        One<OrderBarrier>(engageToken));
    WorkPtr pending = SubmitWork("pending", "Test", Record("pending"),
                                 One<MultipleOrderBarrier>(std::vector<const Schedulable*>{&engageToken, &highToken}));
    ASSERT_TRUE(Eventually([&] { return submitted.load(); }));
    EXPECT_TRUE(pending->IsBlocked());
    release = true;
    ASSERT_TRUE(WaitAll({running, pending}));
    ASSERT_TRUE(engagedHigh->WaitForComplete(20000));
    EXPECT_EQ(Order(), (std::vector<std::string>{"engaged-high", "pending"}));
    EXPECT_EQ(engageToken.GetNumTotalWorks(), 0u);
    EXPECT_EQ(highToken.GetNumTotalWorks(), 0u);
}

TEST_F(BarrierTest, MultipleOrderWaitsForEveryToken)
{
    Schedulable a;
    Schedulable b;
    Gate gateA;
    WorkPtr holdA = SubmitWork("holdA", "Test", gateA.Work(), One<OrderBarrier>(a));
    ASSERT_TRUE(Eventually([&] { return gateA.entered.load(); }));
    WorkPtr both =
        SubmitWork("both", "Test", Record("both"), One<MultipleOrderBarrier>(std::vector<const Schedulable*>{&a, &b}));
    WorkPtr onlyB = SubmitWork("onlyB", "Test", Record("onlyB"), One<OrderBarrier>(b));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(both->IsBlocked());
    EXPECT_TRUE(onlyB->IsBlocked()); // behind "both" on b
    gateA.open = true;
    ASSERT_TRUE(WaitAll({both, onlyB}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"both", "onlyB"}));
}

TEST_F(BarrierTest, DelaysHoldWorksBack)
{
    struct Case {
        const char* name;
        BarrierPtr barrier;
    };
    std::vector<Case> cases{
        {"0 ms", std::make_shared<DelayBarrier>(0u)},
        {"20 ms", std::make_shared<DelayBarrier>(20u)},
        {"time span", std::make_shared<DelayBarrier>(TimeSpan::FromMilliseconds(10))},
        {"past date", std::make_shared<DelayBarrier>(DateTime::Now() - TimeSpan(1, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> ran{false};
        WorkPtr work = SubmitWork(
            "Delayed", "Test", [&] { ran = true; }, Barriers{c.barrier});
        EXPECT_TRUE(work->WaitForComplete(20000));
        EXPECT_TRUE(ran.load());
        EXPECT_EQ(c.barrier->MakeDescription(work.get()), "Delay()");
    }
}

TEST_F(BarrierTest, DelayedOrderWorksRunInTheOrderTheirDelaysEnd)
{
    Schedulable token;
    WorkPtr late = SubmitWork("late", "Test", Record("late"), One<DelayedOrderBarrier>(token, 300u));
    WorkPtr early = SubmitWork("early", "Test", Record("early"), One<DelayedOrderBarrier>(token, 1u));
    ASSERT_TRUE(WaitAll({late, early}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(token.GetNumTotalWorks(), 0u);
}

TEST_F(BarrierTest, CancelingADelayedOrderWorkLeavesNothingBehind)
{
    Schedulable token;
    WorkPtr waiting = SubmitWork("waiting", "Test", Record("waiting"), One<DelayedOrderBarrier>(token, 3600u * 1000u));
    EXPECT_EQ(token.GetNumTotalWorks(), 1u);
    waiting->Cancel();
    EXPECT_EQ(token.GetNumTotalWorks(), 0u);
    EXPECT_TRUE(Order().empty());
}

TEST_F(BarrierTest, BlockedWorksDescribeTheirBarriers)
{
    Schedulable token;
    Schedulable other;
    Gate gate;
    WorkPtr first = SubmitWork("head", "Test", gate.Work(), One<OrderBarrier>(token));
    ASSERT_TRUE(Eventually([&] { return gate.entered.load(); }));
    struct Case {
        const char* name;
        Barriers barriers;
        const char* description;
    };
    std::vector<Case> cases{
        {"order", One<OrderBarrier>(token), "Order(head)"},
        {"high", One<HighOrderBarrier>(token), "HighOrder(head)"},
        {"multiple", One<MultipleOrderBarrier>(std::vector<const Schedulable*>{&token}), "MultipleOrder((head))"},
        {"delay", One<DelayBarrier>(3600u * 1000u), "Delay(3600000)"},
        {"span", One<DelayBarrier>(TimeSpan(1, 2, 3)), "Delay(01:02:03)"},
        {"date", One<DelayBarrier>(DateTime::FromDate(2999, 3, 7) + TimeSpan(9, 5, 0)), "Delay(2999-03-07 09:05:00)"},
        {"delayed order", One<DelayedOrderBarrier>(token, 3600u * 1000u), "DelayedOrder(3600000)"},
        {"two", Barriers{std::make_shared<OrderBarrier>(other), std::make_shared<DelayBarrier>(3600u * 1000u)},
         "Order(me),Delay(3600000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkPtr work = SubmitWork(
            c.name, "Test", [] {}, c.barriers);
        bool found = false;
        for (const WorkStatus& status : GetBlockedWorksSnapshot()) {
            if (status.name == c.name) {
                EXPECT_EQ(status.barriers, c.description);
                found = true;
            }
        }
        EXPECT_TRUE(found);
        work->Cancel();
    }
    std::vector<std::string> names;
    GetAllBlockedWorkNames(names);
    EXPECT_TRUE(names.empty());
    gate.open = true;
    EXPECT_TRUE(first->WaitForComplete(20000));
}

TEST_F(BarrierTest, DestroyingATokenWithPendingWorksReportsAndKeepsThemOrdered)
{
    Gate gate;
    TraceCapture capture;
    auto* token = new Schedulable;
    WorkPtr head = SubmitWork("head", "Test", gate.Work(), One<OrderBarrier>(*token));
    WorkPtr tail = SubmitWork("tail", "Test", Record("tail"), One<OrderBarrier>(*token));
    ASSERT_TRUE(Eventually([&] { return gate.entered.load(); }));
    Uint32 registered = ThreadPool::Detail::GetNumRegisteredSchedules();
    delete token;
    EXPECT_TRUE(capture.Contains("FAIL: UnregisterScheduling - More then 1 works are not complete, unregister failed"));
    EXPECT_TRUE(capture.Contains("WARNING: ~Schedulable - ThreadPool::UnregisterScheduling() failed"));
    EXPECT_TRUE(capture.Contains("  numWorks: 2"));
    EXPECT_EQ(ThreadPool::Detail::GetNumRegisteredSchedules(), registered); // left registered
    // The works keep their record and still run in order.
    gate.open = true;
    ASSERT_TRUE(tail->WaitForComplete(20000));
    EXPECT_EQ(Order(), (std::vector<std::string>{"tail"}));
}

TEST_F(BarrierTest, DestroyingATokenWithOneWaitingWorkNamesIt)
{
    Gate gate;
    Schedulable other;
    WorkPtr hold = SubmitWork("hold", "Test", gate.Work(), One<OrderBarrier>(other));
    ASSERT_TRUE(Eventually([&] { return gate.entered.load(); }));
    TraceCapture capture;
    auto* token = new Schedulable;
    // First on the token, but blocked behind "hold" on the other token.
    WorkPtr waiting = SubmitWork(
        "waiting", "Test", [] {}, One<MultipleOrderBarrier>(std::vector<const Schedulable*>{token, &other}));
    delete token;
    EXPECT_TRUE(capture.Contains("FAIL: UnregisterScheduling -  The last work is not complete, unregister failed"));
    EXPECT_TRUE(capture.Contains("  nextWork: waiting"));
    gate.open = true;
    EXPECT_TRUE(waiting->WaitForComplete(20000));
}

TEST_F(BarrierTest, ATokenMayGoAsSoonAsItsLastWorkIsComplete)
{
    // The barriers are released before the work reads as complete, so the
    // waiter never finds its token still held.
    TraceCapture capture;
    for (int i = 0; i < 50; ++i) {
        auto* token = new Schedulable;
        WorkPtr work = SubmitWork(
            "last", "Test", [] {}, One<OrderBarrier>(*token));
        ASSERT_TRUE(work->WaitForComplete(20000));
        EXPECT_EQ(token->GetNumTotalWorks(), 0u);
        delete token;
    }
    EXPECT_FALSE(capture.ContainsFragment("UnregisterScheduling"));
}

TEST_F(BarrierTest, AWorkMayDestroyItsOwnToken)
{
    TraceCapture capture;
    auto* token = new Schedulable;
    WorkPtr work = SubmitWork(
        "owner", "Test", [token] { delete token; }, One<OrderBarrier>(*token));
    ASSERT_TRUE(work->WaitForComplete(20000));
    EXPECT_FALSE(capture.ContainsFragment("UnregisterScheduling"));
}
