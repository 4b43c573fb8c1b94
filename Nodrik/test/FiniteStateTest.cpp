#include "Nodrik/FiniteState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

enum TestState { STATE_IDLE = 0, STATE_CONNECTING = 3, STATE_READY = 7 };

typedef Nodrik::FiniteState<TestState, STATE_IDLE> Machine;

TEST(FiniteStateTest, FirstTickEntersTheInitialState)
{
    Machine machine;
    EXPECT_EQ(STATE_IDLE, machine.GetState());
    EXPECT_FALSE(machine.IsStateEntered());
    EXPECT_EQ(STATE_IDLE, machine.Tick());
    EXPECT_TRUE(machine.IsStateEntered());
    EXPECT_EQ(STATE_IDLE, machine.Tick());
    EXPECT_FALSE(machine.IsStateEntered());
}

TEST(FiniteStateTest, RequestsApplyOnTheNextTickAndTheLastWins)
{
    // Each step: requests made before the tick, then what the tick reports.
    struct Step {
        std::vector<TestState> requests;
        TestState state;
        bool entered;
    };
    const std::vector<Step> steps = {
        {{}, STATE_IDLE, true},
        {{STATE_CONNECTING, STATE_READY}, STATE_READY, true}, // CONNECTING is never entered
        {{}, STATE_READY, false},
        {{STATE_READY}, STATE_READY, true}, // the state in force is entered again
        {{STATE_CONNECTING}, STATE_CONNECTING, true},
        {{}, STATE_CONNECTING, false},
    };
    Machine machine;
    TestState previous = STATE_IDLE;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        for (TestState request : steps[i].requests) {
            machine.ChangeState(request);
        }
        EXPECT_EQ(previous, machine.GetState()); // nothing changes before the tick
        EXPECT_EQ(steps[i].state, machine.Tick());
        EXPECT_EQ(steps[i].state, machine.GetState());
        EXPECT_EQ(steps[i].entered, machine.IsStateEntered());
        EXPECT_FALSE(machine.IsChangePending());
        previous = steps[i].state;
    }
}

TEST(FiniteStateTest, ReEnteringRenewsTheEntryTick)
{
    Machine machine;
    machine.Tick();
    const Nodrik::Uint64 firstEntry = machine.GetEntryTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    machine.Tick();
    EXPECT_EQ(firstEntry, machine.GetEntryTick()); // no change: the entry stays
    machine.ChangeState(STATE_IDLE);
    EXPECT_EQ(firstEntry, machine.GetEntryTick()); // a request alone changes nothing
    machine.Tick();
    EXPECT_GE(machine.GetEntryTick(), firstEntry + 20);
}

TEST(FiniteStateTest, RequestsFromOtherThreadsReachTheOwner)
{
    Machine machine;
    machine.Tick();
    std::thread requester([&machine] {
        for (int i = 0; i < 1000; ++i) {
            machine.ChangeState(i % 2 ? STATE_CONNECTING : STATE_READY);
        }
        machine.ChangeState(STATE_READY);
    });
    while (requester.joinable()) {
        const TestState state = machine.Tick();
        ASSERT_TRUE(state == STATE_IDLE || state == STATE_CONNECTING || state == STATE_READY);
        if (machine.GetState() == STATE_READY && !machine.IsChangePending()) {
            requester.join();
        }
    }
    machine.Tick();
    EXPECT_EQ(STATE_READY, machine.GetState());
}

} // namespace
