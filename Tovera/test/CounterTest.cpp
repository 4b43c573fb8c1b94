// Component 9: names counted once per counter object, in production only.
#include <gtest/gtest.h>

#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"
#include "Tovera/components/Counter.h"
#include "jvm/support/JavaFakes.h"
#include "support/FrameworkRun.h"

using namespace Tovera;
typedef std::vector<std::string> Lines;

namespace {

class CounterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::AddJavaFacingComps(run);
        run.Start();
    }

    TestSupport::FrameworkRun run{"startup"};
};

TEST_F(CounterTest, CounterCountsEachNameOnceInProductionOnly)
{
    auto environment = TestSupport::Made<TestSupport::FakeEnvironment>(run, 4);
    ASSERT_TRUE(environment);
    Counter counter;
    environment->Set("testing");
    counter.SendCounter("Lobby");
    EXPECT_TRUE(counter.GetCountedNames().empty());
    environment->Set("production");
    for (const char* name : {"Lobby", "Game", "Lobby"}) counter.SendCounter(name);
    EXPECT_EQ(Lines({"Lobby", "Game"}), counter.GetCountedNames());
    EXPECT_EQ("Game_Lobby_TF", Counter::EVENT_TF_GAME_LOBBY);
}

TEST_F(CounterTest, LuaCountersAreIndependentObjects)
{
    auto environment = TestSupport::Made<TestSupport::FakeEnvironment>(run, 4);
    ASSERT_TRUE(environment);
    environment->Set("production");
    run.Frames(3); // component 9 starts and registers its class
    ASSERT_TRUE(run.Lua(R"(
        first = Tovera.Counter()
        second = Tovera.Counter()
        first:SendCounter("Lobby")
        first:SendCounter("Lobby")
        second:SendCounter("Game")
        second:SendEvent("a", "b", "c", 1)
    )"));
    lua_State* L = Engine::LuaEngine::GetInstance()->GetLuaState();
    Counter* first = LuaBind::LuaRef::Global(L, "first").Cast<Counter*>();
    Counter* second = LuaBind::LuaRef::Global(L, "second").Cast<Counter*>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(Lines({"Lobby"}), first->GetCountedNames());
    EXPECT_EQ(Lines({"Game"}), second->GetCountedNames());
}

} // namespace
