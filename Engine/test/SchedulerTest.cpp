/*
 * Drives a Scheduler by hand with chosen frame times and checks which callbacks run, in what order
 * and with what time. The fixture's callbacks append their key to one list, so a whole run can be
 * compared at once. The lifetime tests watch a flag that the target's destructor raises, which
 * shows when the last reference goes. The two main-thread tests post functions from a second
 * thread and look at what Update has run by the end.
 */
#include "Engine/Scheduler.h"
#include "Engine/Ref.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Engine::Ref;
using Engine::Scheduler;

namespace {

// A target that tells when it dies.
class Target : public Ref {
public:
    // The flag may be null, as in the fixture. A test that passes one must keep it alive longer
    // than the target, because the destructor writes to it.
    explicit Target(bool* destroyed = nullptr) : m_destroyed(destroyed) {}

private:
    // Private, so a target can't live on the stack or be deleted directly; it goes when Release()
    // drops the last reference.
    ~Target() override
    {
        if (m_destroyed) *m_destroyed = true;
    }
    bool* m_destroyed;
};

struct SchedulerTest : ::testing::Test {
    Scheduler scheduler;
    // Starts with one reference, which belongs to the fixture and is given back in its destructor.
    Target* target = new Target();
    std::vector<std::string> calls;

    ~SchedulerTest() override
    {
        // Drops the references held for the callbacks first, so that the Release() below gives up
        // the last one and the target dies here.
        scheduler.UnscheduleAll();
        target->Release();
    }

    void Record(const std::string& key, Ref* on)
    {
        // The key is captured by value: the callers pass literals, so the string behind the
        // reference is gone before the first Update.
        scheduler.Schedule([this, key](float) { calls.push_back(key); }, on, 0.0f, false, key);
    }
};

TEST_F(SchedulerTest, CallsEveryFrameInScheduleOrderWithTheFrameTime)
{
    std::vector<float> times;
    // "b" goes in before "a", so an order sorted by key would fail the test.
    scheduler.Schedule(
        [&](float dt) {
            times.push_back(dt);
            calls.push_back("b");
        },
        target, 0.0f, false, "b");
    Record("a", target);

    scheduler.Update(0.25f);
    scheduler.Update(0.5f);

    EXPECT_EQ((std::vector<std::string>{"b", "a", "b", "a"}), calls);
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f}), times);
}

TEST_F(SchedulerTest, IntervalGathersFrameTimeBeforeEachCall)
{
    std::vector<float> times;
    scheduler.Schedule([&](float dt) { times.push_back(dt); }, target, 1.0f, false, "slow");

    // The gathered time reaches 1.0 in the second and fourth frames, and each call gets that sum,
    // not the 0.5 of the frame. The fifth frame leaves 0.5 waiting. These values are exact in
    // binary, so they can be compared with ==.
    for (int i = 0; i < 5; ++i) scheduler.Update(0.5f);

    EXPECT_EQ((std::vector<float>{1.0f, 1.0f}), times);
}

TEST_F(SchedulerTest, SchedulingAKeyAgainKeepsOneCallback)
{
    Record("a", target);
    // Both callbacks would record the same text, so the test fixes how many remain, not which of
    // the two.
    Record("a", target);
    scheduler.Update(0.1f);
    EXPECT_EQ(1u, scheduler.GetCallbackCount());
    EXPECT_EQ(1u, calls.size());
}

TEST_F(SchedulerTest, CallbackScheduledDuringUpdateRunsFromTheNextUpdate)
{
    scheduler.Schedule(
        [&](float) {
            calls.push_back("first");
            // Adds to the scheduler while Update is going through its callbacks. The check keeps
            // the second frame from scheduling "late" again.
            if (!scheduler.IsScheduled("late", target)) Record("late", target);
        },
        target, 0.0f, false, "first");

    scheduler.Update(0.1f);
    EXPECT_EQ((std::vector<std::string>{"first"}), calls);
    scheduler.Update(0.1f);
    EXPECT_EQ((std::vector<std::string>{"first", "first", "late"}), calls);
}

TEST_F(SchedulerTest, UnscheduledDuringUpdateIsNotCalledAgain)
{
    // "self" removes itself and the later "victim" in its first call.
    scheduler.Schedule(
        [&](float) {
            calls.push_back("self");
            // Removes the callback that is running at this moment. The lambda still uses its
            // captures on the next line, so it has to stay alive until it returns.
            scheduler.Unschedule("self", target);
            scheduler.Unschedule("victim", target);
        },
        target, 0.0f, false, "self");
    Record("victim", target);
    // Comes after both removed callbacks, so it also shows that removing them mid-update makes the
    // scheduler neither skip nor repeat a survivor.
    Record("other", target);

    scheduler.Update(0.1f);
    scheduler.Update(0.1f);

    EXPECT_EQ((std::vector<std::string>{"self", "other", "other"}), calls);
    EXPECT_FALSE(scheduler.IsScheduled("self", target));
    EXPECT_EQ(1u, scheduler.GetCallbackCount());
}

TEST_F(SchedulerTest, PausedTargetIsSkippedUntilResumed)
{
    Record("a", target);
    // Paused from the start by the fourth argument, while "a" is paused later through its target.
    // ResumeTarget has to wake both kinds.
    scheduler.Schedule([&](float) { calls.push_back("paused"); }, target, 0.0f, true, "paused");

    scheduler.PauseTarget(target);
    scheduler.Update(0.1f);
    EXPECT_TRUE(calls.empty());

    scheduler.ResumeTarget(target);
    scheduler.Update(0.1f);
    EXPECT_EQ((std::vector<std::string>{"a", "paused"}), calls);
}

TEST(SchedulerTargetLifetime, ScheduledTargetLivesUntilItsLastCallbackGoes)
{
    Scheduler scheduler;
    bool destroyed = false;
    auto* target = new Target(&destroyed);
    scheduler.Schedule([](float) {}, target, 0.0f, false, "a");
    scheduler.Schedule([](float) {}, target, 0.0f, false, "b");
    EXPECT_EQ(3u, target->GetReferenceCount()) << "one reference per callback";

    target->Release(); // the creator lets go; the scheduler still holds it
    EXPECT_FALSE(destroyed);
    // The callbacks hold the target's only references here, and a frame must run without giving
    // them up.
    scheduler.Update(0.1f);

    scheduler.Unschedule("a", target);
    EXPECT_FALSE(destroyed);
    scheduler.Unschedule("b", target);
    EXPECT_TRUE(destroyed);
}

TEST(SchedulerTargetLifetime, TargetUnscheduledInsideItsCallbackDiesAfterTheCall)
{
    Scheduler scheduler;
    bool destroyed = false;
    bool aliveDuringCall = false;
    auto* target = new Target(&destroyed);
    scheduler.Schedule(
        [&](float) {
            // The creator's reference is already gone, so this removes the last callback that
            // holds the target. The flag is read right after it, still inside the call.
            scheduler.UnscheduleAllForTarget(target);
            aliveDuringCall = !destroyed;
        },
        target, 0.0f, false, "once");
    target->Release();

    scheduler.Update(0.1f);

    EXPECT_TRUE(aliveDuringCall);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(0u, scheduler.GetCallbackCount());
}

TEST(SchedulerTargetLifetime, DestroyingTheSchedulerReleasesItsTargets)
{
    // Declared outside the block, because the target writes to it while the scheduler is destroyed
    // at the closing brace.
    bool destroyed = false;
    {
        Scheduler scheduler;
        auto* target = new Target(&destroyed);
        scheduler.Schedule([](float) {}, target, 0.0f, false, "a");
        target->Release();
    }
    EXPECT_TRUE(destroyed);
}

TEST(SchedulerMainThread, FunctionsFromOtherThreadsRunInOrderAtTheNextUpdate)
{
    Scheduler scheduler;
    std::vector<int> seen;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) scheduler.PerformFunctionInMainThread([&seen, i] { seen.push_back(i); });
    });
    // After the join all 100 functions are queued, and since none may run on the posting thread,
    // the plain vector can be read here without a lock.
    poster.join();
    EXPECT_TRUE(seen.empty());

    scheduler.Update(0.1f);

    ASSERT_EQ(100u, seen.size());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(i, seen[static_cast<std::size_t>(i)]);
}

TEST(SchedulerMainThread, PostingWhileTheMainThreadUpdatesLosesNothing)
{
    Scheduler scheduler;
    std::atomic<int> ran{0};
    std::atomic<bool> done{false};
    std::thread poster([&] {
        for (int i = 0; i < 2000; ++i) scheduler.PerformFunctionInMainThread([&ran] { ++ran; });
        done = true;
    });
    while (!done) scheduler.Update(0.0f);
    poster.join();
    // The loop can see the flag right after an Update that missed the last posts. This call runs
    // whatever was still queued.
    scheduler.Update(0.0f);
    EXPECT_EQ(2000, ran.load());
}

} // namespace
