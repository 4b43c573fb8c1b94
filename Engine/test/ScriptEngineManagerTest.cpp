/*
 * Checks that the manager's one static slot returns the engine that was set, and null once that
 * engine is removed or destroyed. The slot and the shared LuaEngine outlive a test, so the fixture
 * clears both after each one.
 */
#include "Engine/ScriptEngineManager.h"

#include "Engine/LuaEngine.h"

#include <gtest/gtest.h>

namespace {

using Engine::LuaEngine;
using Engine::ScriptEngineManager;

class ScriptEngineManagerTest : public ::testing::Test {
protected:
    ~ScriptEngineManagerTest() override
    {
        ScriptEngineManager::RemoveScriptEngine();
        LuaEngine::DestroyInstance();
    }
};

TEST_F(ScriptEngineManagerTest, HoldsTheLuaEngineUntilRemoved)
{
    // Holds only because no earlier test leaves an engine in the slot.
    EXPECT_EQ(nullptr, ScriptEngineManager::GetScriptEngine());

    LuaEngine* lua = LuaEngine::GetInstance();
    ScriptEngineManager::SetScriptEngine(lua);
    EXPECT_EQ(lua, ScriptEngineManager::GetScriptEngine());

    // Removing the script engine leaves the Lua engine itself alone.
    ScriptEngineManager::RemoveScriptEngine();
    EXPECT_EQ(nullptr, ScriptEngineManager::GetScriptEngine());
    EXPECT_TRUE(LuaEngine::HasInstance());
    // Running a script shows that the engine is still usable, not just still there.
    EXPECT_EQ(0, lua->ExecuteString("x = 1"));
}

TEST_F(ScriptEngineManagerTest, ADestroyedEngineIsNeverHandedOut)
{
    ScriptEngineManager::SetScriptEngine(LuaEngine::GetInstance());
    LuaEngine::DestroyInstance();
    EXPECT_EQ(nullptr, ScriptEngineManager::GetScriptEngine());

    // Nor does a later engine take the slot without being set.
    LuaEngine* second = LuaEngine::GetInstance();
    LuaEngine standalone;
    ScriptEngineManager::SetScriptEngine(&standalone);
    // An engine that is not the shared instance is not handed out, even after it was set.
    EXPECT_EQ(nullptr, ScriptEngineManager::GetScriptEngine());
    ScriptEngineManager::SetScriptEngine(second);
    EXPECT_EQ(second, ScriptEngineManager::GetScriptEngine());
}

} // namespace
