#include "support/FrameworkRun.h"

#include "Tovera/core/Baal.h"

#include "Engine/Director.h"
#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "Engine/LuaEngine.h"
#include "Engine/ParticleRuntime.h"
#include "Engine/ScriptEngineManager.h"
#include "Engine/UserDefault.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace TestSupport;

namespace {

bool Logged(const CallLog& log, const std::string& line)
{
    return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
}

class BaalStartupTest : public ::testing::Test {
protected:
    ~BaalStartupTest() override
    {
        Engine::ParticleRuntime::SetLuaRegistrar(nullptr);
        Engine::HttpClient::DestroyInstance();
    }
};

TEST_F(BaalStartupTest, StartUpSetsUpTheEngineAndShutdownTakesItDown)
{
    FrameworkRun run("startup");
    Engine::HttpClient::DestroyInstance();
    ASSERT_EQ(nullptr, Engine::ScriptEngineManager::GetScriptEngine());

    run.Start();
    ASSERT_TRUE(Engine::HttpClient::HasInstance());
    EXPECT_EQ(5, Engine::HttpClient::GetInstance()->GetTimeoutForConnect());
    ASSERT_TRUE(Engine::LuaEngine::HasInstance());
    EXPECT_EQ(Engine::LuaEngine::GetInstance(), Engine::ScriptEngineManager::GetScriptEngine());
    EXPECT_TRUE(run.Lua("assert(type(Engine) == 'table' and type(Engine.GetWritablePath) == 'function')"));

    // Left-overs on the Lua stack do not survive shutdown, nor does anything
    // the engine was given at start-up.
    lua_pushnumber(Engine::LuaEngine::GetInstance()->GetLuaState(), 7);
    run.Finalize();
    EXPECT_FALSE(Tovera::Baal::GetInstance()->IsInitialized());
    EXPECT_EQ(nullptr, Engine::ScriptEngineManager::GetScriptEngine());
    EXPECT_FALSE(Engine::LuaEngine::HasInstance());
    EXPECT_FALSE(Engine::HttpClient::HasInstance());

    // A second run sets it all up again.
    run.Start();
    EXPECT_EQ(5, Engine::HttpClient::GetInstance()->GetTimeoutForConnect());
    EXPECT_EQ(Engine::LuaEngine::GetInstance(), Engine::ScriptEngineManager::GetScriptEngine());
    run.Finalize();
    EXPECT_FALSE(Engine::HttpClient::HasInstance());
}

TEST_F(BaalStartupTest, ParticleRuntimeRegistersLastIntoTheFrameworkState)
{
    FrameworkRun run("startup");
    int calls = 0;
    bool sawFramework = false;
    lua_State* seen = nullptr;
    Engine::ParticleRuntime::SetLuaRegistrar([&](lua_State* L) {
        ++calls;
        seen = L;
        // By now the root's and the managers' Lua interfaces are in place.
        luaL_dostring(L, "return Tovera ~= nil and Tovera.Baal ~= nil and Tovera.GetCompMgr ~= nil "
                         "and Engine ~= nil and ParseXML ~= nil");
        sawFramework = lua_toboolean(L, -1) != 0;
        lua_settop(L, 0);
    });
    run.Start();
    EXPECT_EQ(1, calls);
    EXPECT_EQ(Engine::LuaEngine::GetInstance()->GetLuaState(), seen);
    EXPECT_TRUE(sawFramework);
    EXPECT_TRUE(Tovera::Baal::GetInstance()->IsInitialized());

    run.Start(); // already initialized: nothing is registered twice
    EXPECT_EQ(1, calls);
}

TEST_F(BaalStartupTest, StartUpScriptsUseTheEngineInterface)
{
    FrameworkRun run("enginelua");
    run.Start();
    ASSERT_TRUE(run.FramesUntil("lua main"));

    const std::string mainPath = Engine::FileUtils::GetInstance().FullPathForFilename("ToveraLua/main.lua");
    ASSERT_FALSE(mainPath.empty());
    const std::string expected[] = {
        "lua writable " + run.writable, "lua main found true", "lua missing found false",
        "lua main at " + mainPath,      "lua interval 0.5",    "lua stored hello true",
    };
    for (const std::string& line : expected) {
        EXPECT_TRUE(Logged(*run.log, line)) << line;
    }
    EXPECT_DOUBLE_EQ(0.5, Engine::Director::GetInstance().GetAnimationInterval());
    EXPECT_TRUE(Engine::Director::GetInstance().IsEnding());

    // The values went to the store on disk, not only into memory.
    Engine::UserDefault::GetInstance().Purge();
    EXPECT_EQ("hello", Engine::UserDefault::GetInstance().GetStringForKey("greeting"));
    EXPECT_TRUE(Engine::UserDefault::GetInstance().GetBoolForKey("seen", false));
}

} // namespace
