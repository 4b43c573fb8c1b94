// The robot belongs to the thread that drives it: checking builds trap a
// table event or a decision asked from another thread.
#include "AI/RobotAI.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace Pelanbo {
namespace {

struct OffThreadCase {
    const char* name;
    std::function<void()> call;
    const char* message;
};

TEST(RobotThreadCheckDeathTest, CallsFromAnotherThreadAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RobotAI robot;
    robot.InitVariable();
    PB_DESERT_MJ_OR_ACTION act = {0, 13};
    const OffThreadCase cases[] = {
        {"new hand", [&] { robot.InitVariable(); }, "FAIL: InitVariable - Called off its thread"},
        {"table event", [&] { robot.SetDolaCard(1); }, "FAIL: SetDolaCard - Called off its thread"},
        {"decision", [&] { robot.CountPlayerDesert1MJ(&act); }, "FAIL: CountPlayerDesert1MJ - Called off its thread"},
        {"discard search", [&] { robot.SearchDesertCard(); }, "FAIL: SearchDesertCard - Called off its thread"},
    };
    for (const OffThreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(std::thread(c.call).join(), c.message);
    }
}

// Neither construction nor a copy binds: a robot made on one thread, or a
// copy of a bound one, is driven by another; a stopped component binds anew.
TEST(RobotThreadCheckTest, FreshCopiedAndStoppedRobotsBindToTheNextThread)
{
    RobotAI robot;
    RobotCore copied;
    std::thread([&] {
        robot.InitVariable();
        robot.SetDolaCard(1);
        copied = robot;
    }).join();
    RobotCore copy(robot);
    copy.SetDolaCard(2);
    robot.OnStop();
    robot.SetDolaCard(3);
    copied.SetDolaCard(4);
    EXPECT_EQ(robot.GetDolaCardPoint(), 2);
    EXPECT_EQ(copy.GetDolaCardPoint(), 2);
    EXPECT_EQ(copied.GetDolaCardPoint(), 2);
}

} // namespace
} // namespace Pelanbo
