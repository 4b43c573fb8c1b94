#include "Engine/EngineLua.h"

#include "Engine/Director.h"
#include "Engine/FileUtils.h"
#include "Engine/LuaEngine.h"
#include "Engine/UserDefault.h"
#include "TestSupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Engine::Director;
using Engine::FileUtils;
using Engine::UserDefault;

// A real Lua engine with the bindings, over a temporary resource and
// writable folder holding "scripts/a.lua".
class EngineLuaTest : public ::testing::Test {
protected:
    EngineLuaTest()
    {
        folder.Write("scripts/a.lua", "return 1");
        FileUtils& files = FileUtils::GetInstance();
        files.Reset();
        files.SetResourceRoot(folder.Path());
        files.SetWritablePath(folder.Path());
        UserDefault::GetInstance().Purge();
        Director::GetInstance().Reset();
        Engine::RegisterEngineLua(lua.GetLuaState());
    }
    ~EngineLuaTest() override
    {
        Director::GetInstance().Reset();
        UserDefault::GetInstance().Purge();
        FileUtils::GetInstance().Reset();
    }

    // Runs `return <expression>` and answers tostring of the result, or the
    // error text prefixed with "error: ".
    std::string Eval(const std::string& expression)
    {
        std::string code = "local ok, v = pcall(function() return " + expression +
                           " end) Result = ok and tostring(v) or ('error: ' .. tostring(v))";
        EXPECT_EQ(0, lua.ExecuteString(code)) << lua.GetLastError();
        lua_getglobal(lua.GetLuaState(), "Result");
        const char* text = lua_tostring(lua.GetLuaState(), -1);
        std::string result = text ? text : "(none)";
        lua_pop(lua.GetLuaState(), 1);
        return result;
    }

    TestSupport::TempFolder folder;
    Engine::LuaEngine lua;
};

TEST_F(EngineLuaTest, ScriptsReachFramesFilesAndUserDefaults)
{
    struct Case {
        const char* expression;
        std::string expected;
    };
    const Case cases[] = {
        {"Engine.GetFrameInterval() == 1 / 60", "true"},
        {"(function() Engine.SetFrameInterval(0.25) return Engine.GetFrameInterval() end)()", "0.25"},
        {"Engine.GetWritablePath()", folder.Path()},
        {"Engine.GetFullPath('scripts/a.lua')", FileUtils::GetInstance().FullPathForFilename("scripts/a.lua")},
        {"Engine.GetFullPath('scripts/none.lua')", ""},
        {"Engine.FileExists('scripts/a.lua')", "true"},
        {"Engine.FileExists('scripts/none.lua')", "false"},
        {"Engine.GetText('name')", ""},
        {"Engine.GetText('name', 'fallback')", "fallback"},
        {"(function() Engine.SetText('name', 'Mei') return Engine.GetText('name', 'x') end)()", "Mei"},
        {"Engine.GetFlag('sound')", "false"},
        {"Engine.GetFlag('sound', true)", "true"},
        {"(function() Engine.SetFlag('sound', true) return Engine.GetFlag('sound', false) end)()", "true"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    }
    ASSERT_FALSE(folder.Path().empty());
    EXPECT_NE("", Eval("Engine.GetFullPath('scripts/a.lua')"));

    // What scripts set is in the store and on disk at once.
    UserDefault::GetInstance().Purge();
    EXPECT_EQ("Mei", UserDefault::GetInstance().GetStringForKey("name"));
    EXPECT_TRUE(UserDefault::GetInstance().GetBoolForKey("sound", false));
    EXPECT_DOUBLE_EQ(0.25, Director::GetInstance().GetAnimationInterval());
}

TEST_F(EngineLuaTest, EndFrameLoopAsksTheLoopToEnd)
{
    ASSERT_FALSE(Director::GetInstance().IsEnding());
    EXPECT_EQ("nil", Eval("Engine.EndFrameLoop()"));
    EXPECT_TRUE(Director::GetInstance().IsEnding());
}

TEST_F(EngineLuaTest, BadArgumentsRaiseLuaErrorsAndChangeNothing)
{
    const char* const calls[] = {
        "Engine.SetFrameInterval(0)", "Engine.SetFrameInterval(-1)",    "Engine.SetFrameInterval('soon')",
        "Engine.GetFullPath()",       "Engine.FileExists({})",          "Engine.SetText('name')",
        "Engine.SetText(nil, 'v')",   "Engine.SetFlag('sound', 'yes')", "Engine.GetText({})",
    };
    for (const char* call : calls) {
        EXPECT_EQ(0u, Eval(call).rfind("error: ", 0)) << call;
    }
    EXPECT_DOUBLE_EQ(1.0 / 60, Director::GetInstance().GetAnimationInterval());
    EXPECT_FALSE(UserDefault::GetInstance().HasKey("name"));
    EXPECT_FALSE(UserDefault::GetInstance().HasKey("sound"));
}

} // namespace
