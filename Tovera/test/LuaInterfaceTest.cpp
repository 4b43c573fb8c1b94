#include "support/FrameworkRun.h"

#include "Tovera/core/Baal.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/Processor.h"
#include "Tovera/utils/MD5Checksum.h"

#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace TestSupport;

namespace {

typedef std::vector<std::string> Lines;

// The framework's Lua interface, through the real start-up on the "files"
// scripts (main.lua only).
class LuaInterfaceTest : public ::testing::Test {
protected:
    LuaInterfaceTest() : run("files")
    {
        run.Start();
        run.Frame(); // the file manager puts the writable folder first in the search paths
    }

    // Runs Lua code that ends with TestLog(...) and answers the logged text.
    std::string Eval(const std::string& expression)
    {
        run.log->Clear();
        if (!run.Lua("TestLog(tostring(" + expression + "))")) {
            return "<error: " + Engine::LuaEngine::GetInstance()->GetLastError() + ">";
        }
        return run.log->lines.empty() ? "<nothing>" : run.log->lines.back().substr(4);
    }

    FrameworkRun run;
};

TEST_F(LuaInterfaceTest, ParseXMLBuildsTheDocumentTable)
{
    ASSERT_TRUE(run.Lua("doc = ParseXML([[<a x=\"1\"><b/>hi</a>]])"));
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"doc.n", "1"},
        {"doc.name", "nil"},
        {"doc.attr", "nil"},
        {"doc[1].name", "a"},
        {"doc[1].attr.x", "1"},
        {"type(doc[1].attr.x)", "string"},
        {"doc[1].n", "2"},
        {"doc[1][1].name", "b"},
        {"doc[1][1].n", "nil"},
        {"doc[1][1].attr", "nil"},
        {"doc[1][2]", "hi"},
        {"next(ParseXML(''))", "nil"},
        {"next(ParseXML('<a><b></a>'))", "nil"},
        // Entities expanded, white space of texts kept, comments skipped.
        {"ParseXML('<t>&lt; x  y &amp;</t>')[1][1]", "< x  y &"},
        {"ParseXML('<t><!-- c --><u/></t>')[1].n", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }
}

TEST_F(LuaInterfaceTest, JsonLibraryIsPreloaded)
{
    EXPECT_EQ(Eval("require('cjson').encode({1, 2})"), "[1,2]");
    EXPECT_EQ(Eval("require('cjson').decode('{\"a\":5}').a"), "5");
}

TEST_F(LuaInterfaceTest, RootClassMethods)
{
    ASSERT_TRUE(run.Lua("root = Tovera.Baal.GetInstance()"));
    std::ofstream(run.writable + "two.txt") << "a\nb\n";
    struct Case {
        const char* expression;
        std::string expected;
    } cases[] = {
        {"root:GetOrvantixVersion()", std::to_string(0x31700)},
        {"root:IsDebugMode()", "false"},
        {"root:IsPackLocaleAssets()", "false"},
        {"root:GetMD5('two.txt', true)", Tovera::CMD5Checksum::GetMD5OfString("ab")},
        {"root:GetMD5('two.txt', false)", Tovera::CMD5Checksum::GetMD5OfString("a\nb\n")},
        {"root:GetMD5('missing.txt', false)", ""},
        {"root:GetCompMgr():IsContain(6)", "true"},
        {"root:GetCompMgr():IsContain(42)", "false"},
        {"Tovera.GetCompMgr():IsContain(1)", "true"},
        {"Tovera.GetCore():GetCurrentSceneId()", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }
    ASSERT_TRUE(run.Lua("root:SetSchemesData('orvantix://open?room=3')"));
    EXPECT_EQ(Eval("root:GetSchemesData()"), "orvantix://open?room=3");
    EXPECT_EQ(Tovera::Baal::GetInstance()->GetSchemesData(), "orvantix://open?room=3");
    // No vibrator without the Java side: the call does nothing.
    EXPECT_TRUE(run.Lua("root:Vibrate(100)"));
}

TEST_F(LuaInterfaceTest, ManagersSeenFromLuaDoNotOutliveTheRoot)
{
    ASSERT_TRUE(run.Lua("keptCompMgr = Tovera.GetCompMgr()"));
    std::weak_ptr<Tovera::CompMgr> compMgr = Tovera::Baal::GetInstance()->GetCompMgr();
    Tovera::Baal::GetInstance()->Finalize();
    EXPECT_TRUE(compMgr.expired());
}

TEST_F(LuaInterfaceTest, OtherThreadsMayLookComponentsUpWhileTheRootGoesDown)
{
    // A session or file thread asks the root for a component while the main
    // thread finalises: it sees the manager or nothing, never a torn pointer
    // (the sanitizer build checks the race).
    std::atomic<bool> sawManager{false};
    std::atomic<bool> sawNothing{false};
    std::thread lookup([&] {
        while (!sawNothing) {
            if (std::shared_ptr<Tovera::CompMgr> compMgr = Tovera::Baal::GetInstance()->GetCompMgr()) {
                compMgr->GetComp(1);
                sawManager = true;
            } else {
                sawNothing = true;
            }
        }
    });
    while (!sawManager) {
        std::this_thread::yield();
    }
    Tovera::Baal::GetInstance()->Finalize();
    lookup.join();
    EXPECT_TRUE(sawNothing);
}

TEST_F(LuaInterfaceTest, ShutdownReleasesEveryLuaReferenceBeforeTheStateCloses)
{
    // Tables that say when they are collected: the module callback table,
    // a scene bundle and one held in static storage by native code.
    ASSERT_TRUE(run.Lua("local function watched(name)"
                        "  local t = {proxy = newproxy(true)}"
                        "  getmetatable(t.proxy).__gc = function() TestLog(name .. ' collected') end"
                        "  return t"
                        " end"
                        " Tovera.GetModuleMgr():RegisterCallback(watched('callbacks'))"
                        " Tovera.GetCore():ChangeScene(3, watched('bundle'))"
                        " staticSlot = watched('static')"));
    run.Frames(12);
    lua_State* L = Engine::LuaEngine::GetInstance()->GetLuaState();
    static LuaBind::LuaRef slot;
    slot = LuaBind::LuaRef::Global(L, "staticSlot");
    ASSERT_TRUE(run.Lua("staticSlot = nil"));
    auto log = run.log;
    Tovera::Baal* root = Tovera::Baal::GetInstance();
    root->AddLuaReleaseHook([] { slot = LuaBind::LuaRef(); });
    // A last hook collects garbage while the state is still open: whatever
    // the framework still held would survive it.
    root->AddLuaReleaseHook([log, L] {
        lua_gc(L, LUA_GCCOLLECT, 0);
        log->Add("collected while open");
    });
    run.log->Clear();
    run.Finalize();
    std::vector<std::string> lines = run.log->lines;
    std::sort(lines.begin(), lines.end() - 1);
    EXPECT_EQ(lines, (Lines{"lua bundle collected", "lua callbacks collected", "lua static collected",
                            "collected while open"}));
}

TEST_F(LuaInterfaceTest, LuaModulesOfTheDispatcherRunAfterTheCppProcesses)
{
    ASSERT_TRUE(run.Lua("good = {Process = function(self, dt) TestLog('good ' .. (dt > 0 and 'dt' or 'no dt')) end}"
                        " bad = {Process = function(self) error('module failed') end}"
                        " plain = {}"));
    lua_State* L = Engine::LuaEngine::GetInstance()->GetLuaState();
    auto processor = Tovera::Baal::GetInstance()->GetProcessor();
    processor->AddProcessorModule(1, LuaBind::LuaRef::Global(L, "bad"));
    processor->AddProcessorModule(2, LuaBind::LuaRef::Global(L, "plain"));
    processor->AddProcessorModule(3, LuaBind::LuaRef::Global(L, "good"));
    run.log->Clear();
    run.Frame();
    run.Frame();
    EXPECT_EQ(run.log->With("lua good"), (Lines{"lua good dt", "lua good dt"}));
    processor->RemoveProcessorModule(3);
    processor->AddProcessorModule(3, LuaBind::LuaRef::Global(L, "bad"));
    run.log->Clear();
    run.Frame();
    EXPECT_TRUE(run.log->With("lua good").empty()) << "replaced in the order asked";
}

TEST(StartUpScriptsTest, MissingStartUpScriptIsReportedAsAFailure)
{
    FrameworkRun run("files");
    // A second listener that hears warnings only: the header is a warning,
    // its detail line information.
    auto* warnings = new Nodrik::Trace::BufferQueueListener();
    Nodrik::Trace::ListenerHolder warningHolder(warnings, Nodrik::Trace::LEVEL_WARNING);
    run.Start();
    run.Frame();
    EXPECT_EQ(run.log->lines, (Lines{"lua packaged main"}));
    Lines trace = run.TakeTrace();
    auto at = std::find(trace.begin(), trace.end(), "FAIL: ModuleMgr::LoadScript - Script not found");
    ASSERT_NE(at, trace.end());
    ASSERT_NE(at + 1, trace.end());
    EXPECT_EQ(*(at + 1), "  path: ToveraLua/PreLoad.lua");

    Lines warned;
    auto messages = warnings->ReadMessages();
    while (messages.MoveNext()) {
        warned.push_back(messages.Current());
    }
    EXPECT_NE(std::find(warned.begin(), warned.end(), "FAIL: ModuleMgr::LoadScript - Script not found"), warned.end());
    EXPECT_EQ(std::find(warned.begin(), warned.end(), "  path: ToveraLua/PreLoad.lua"), warned.end());
}

TEST(StartUpScriptsTest, TheWritableFolderCopyOfAScriptWins)
{
    FrameworkRun run("files");
    std::filesystem::create_directories(run.writable + "ToveraLua");
    std::ofstream(run.writable + "ToveraLua/main.lua") << "TestLog('writable main')\n";
    run.Start();
    run.Frame();
    EXPECT_EQ(run.log->lines, (Lines{"lua writable main"}));
}

} // namespace
