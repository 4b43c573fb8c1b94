// The robot as the running app sees it: component 200 of the sample app's
// table scene, found through PB.GetRobotAI(), playing whole hands.
#include "Wistmoor/AppDelegate.h"

#include "Tovera/components/Environment.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"

#include "Engine/Director.h"
#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"
#include "TestSupport/FreshEngine.h"

#include "support/RefusingSettings.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

namespace {

using TestSupport::PointSettingsAtARefusingServer;
using TestSupport::StepUntilSettingsLoaded;

// Fixture that brings up a fresh engine and app for each test and steps frames until the sample
// script calls HostQuit, so a test body starts with the hands already played.
class RobotTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.reset(new TestSupport::FreshEngine(ORVANTIX_SAMPLE_APP));
        PointSettingsAtARefusingServer(engine->Writable());
        app.reset(new Wistmoor::AppDelegate());
        ASSERT_TRUE(app->Launch());
        ASSERT_TRUE(StepUntilSettingsLoaded());
        // Keep the run alive after the sample's last scene, to look at it.
        LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState()).AddFunction("HostQuit", [this] {
            quitAsked = true;
        });
        Engine::Director& director = Engine::Director::GetInstance();
        // At most 300 steps of 1/60 s, 5 seconds of stepped time; a script that never calls
        // HostQuit fails the assertion below instead of looping forever.
        for (int frame = 0; frame < 300 && !quitAsked; ++frame) director.StepFrame(1.0f / 60);
        ASSERT_TRUE(quitAsked);
    }

    void TearDown() override
    {
        // The app goes first, while the engine it was launched on still exists. This also runs
        // after a failed assertion in SetUp, when app may still be null.
        app.reset();
        engine.reset();
    }

    // Answers the value as text, so nil comes back as "nil"; a load or run error comes back as
    // "error: ..." and shows up in the failed comparison.
    std::string Eval(const std::string& expression)
    {
        lua_State* L = Engine::LuaEngine::GetInstance()->GetLuaState();
        const int top = lua_gettop(L);
        const std::string code = "return tostring(" + expression + ")";
        std::string result;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        else
            result = lua_tostring(L, -1);
        // Drops the result or the error message; result already holds its own copy of the text.
        lua_settop(L, top);
        return result;
    }

    std::unique_ptr<TestSupport::FreshEngine> engine;
    std::unique_ptr<Wistmoor::AppDelegate> app;
    bool quitAsked = false;
};

TEST_F(RobotTable, TableSceneRunsTheRobotComponent)
{
    auto compMgr = Tovera::Baal::GetInstance()->GetCompMgr();
    ASSERT_NE(compMgr, nullptr);
    EXPECT_TRUE(compMgr->IsStartUp(Tovera::COMP_ID_ROBOT_AI));
    EXPECT_EQ(Eval("PB.GetRobotAI() ~= nil"), "true");
    EXPECT_EQ(Eval("PB.GetRobotAI():GetUserCard(0).m_ucSeaCardPoint > 0"), "true") << "hands were played";
    // Another whole hand, from the script, without a Lua error.
    EXPECT_EQ(Eval("(pcall(require('ToveraLua.RobotTable').PlayMatch, 1))"), "true");
}

TEST_F(RobotTable, ScriptsLoseTheRobotWhenTheComponentStops)
{
    // held is deliberately not local: as a Lua global it outlives this chunk, and the last check
    // uses it again.
    ASSERT_EQ(Eval("(function() held = PB.GetRobotAI() return held ~= nil end)()"), "true");
    auto compMgr = Tovera::Baal::GetInstance()->GetCompMgr();
    compMgr->RemoveComp(Tovera::COMP_ID_ROBOT_AI);
    compMgr->Process(0);
    ASSERT_FALSE(compMgr->IsContain(Tovera::COMP_ID_ROBOT_AI));
    EXPECT_EQ(Eval("PB.GetRobotAI()"), "nil");
    // The outer parentheses keep only pcall's first result. Since held was not nil above, false
    // means the call on the old reference raised an error.
    EXPECT_EQ(Eval("(pcall(function() held:InitVariable() end))"), "false");
}

} // namespace
