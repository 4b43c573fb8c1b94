#include "Engine/Director.h"
#include "Engine/Event.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Frames, scene changes and events belong to the thread that drives the
// engine; the checking builds (every test build) trap any other thread.
TEST(MainThreadCheckDeathTest, FramesAndEventsFromAnotherThreadAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Engine::Director& director = Engine::Director::GetInstance();
    director.Reset();
    director.StepFrame(0);
    Engine::EventCustom event("Ping");
    director.GetEventDispatcher().DispatchEvent(event);

    EXPECT_DEATH(std::thread([&] { director.StepFrame(0); }).join(), "FAIL: StepFrame - Called off its thread");
    EXPECT_DEATH(std::thread([&] { director.GetEventDispatcher().DispatchEvent(event); }).join(),
                 "FAIL: DispatchEvent - Called off its thread");
    director.Reset();
}

TEST(MainThreadCheckTest, ResetLetsAnotherThreadDriveAFreshEngine)
{
    Engine::Director& director = Engine::Director::GetInstance();
    director.Reset();
    director.StepFrame(0);
    director.Reset();
    std::thread([&] {
        director.StepFrame(0);
        director.Reset();
    }).join();
    director.StepFrame(0);
    EXPECT_EQ(director.GetFrameCount(), 1u);
    director.Reset();
}

} // namespace
