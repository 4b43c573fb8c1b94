#include "Engine/Director.h"
#include "Engine/EngineLua.h"
#include "Engine/Event.h"
#include "Engine/ParticleRuntime.h"
#include "Engine/Ref.h"
#include "Engine/ReleasePool.h"
#include "Engine/ScriptEngineManager.h"
#include "Engine/View.h"
#include "TestSupport/ThreadCheckCases.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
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

// The engine's other main-thread pieces: each is bound by a first call on
// the main thread, and a call from another thread aborts naming the call.
struct Pooled : Engine::Ref {};

// A Lua state that closes with the test.
struct LuaState {
    LuaState() : L(luaL_newstate()) {}
    ~LuaState() { lua_close(L); }
    lua_State* L;
};

// Calls Engine.<name>() in L.
void CallEngineLua(lua_State* L, const char* name)
{
    lua_getglobal(L, "Engine");
    lua_getfield(L, -1, name);
    lua_call(L, 0, 1);
    lua_pop(L, 2);
}

TEST(MainThreadCheckDeathTest, EnginePiecesCalledFromAnotherThreadAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::shared_ptr<Engine::View> view = Engine::View::Create("Checked");
    Engine::ReleasePool& pool = Engine::ReleasePool::GetInstance();
    LuaState lua;
    const TestSupport::OffThreadCase cases[] = {
        {"view frame", [&] { view->SetFrameSize(640, 1136); }, [&] { view->SetFrameSize(10, 10); },
         "FAIL: SetFrameSize - Called off its thread"},
        {"view design", [&] { view->SetFrameSize(640, 1136); },
         [&] { view->SetDesignResolutionSize(10, 10, Engine::ResolutionPolicy::ShowAll); },
         "FAIL: SetDesignResolutionSize - Called off its thread"},
        {"pool add", [&] { pool.Clear(); }, [] { (new Pooled())->Autorelease(); },
         "FAIL: AddObject - Called off its thread"},
        {"pool clear", [&] { pool.Clear(); }, [&] { pool.Clear(); }, "FAIL: Clear - Called off its thread"},
        {"script slot", [] { Engine::ScriptEngineManager::GetScriptEngine(); },
         [] { Engine::ScriptEngineManager::SetScriptEngine(nullptr); },
         "FAIL: SetScriptEngine - Called off its thread"},
        {"particles", [] { Engine::ParticleRuntime::HasLuaRegistrar(); },
         [] { Engine::ParticleRuntime::RegisterLua(nullptr); }, "FAIL: RegisterLua - Called off its thread"},
        {"lua interface", [&] { Engine::RegisterEngineLua(lua.L); }, [&] { Engine::RegisterEngineLua(lua.L); },
         "FAIL: RegisterEngineLua - Called off its thread"},
        {"lua function", [&] { Engine::RegisterEngineLua(lua.L); }, [&] { CallEngineLua(lua.L, "GetFrameInterval"); },
         "FAIL: GetFrameInterval - Called off its thread"},
    };
    TestSupport::ExpectOffThreadCallsAbort(cases);
}

// What hands a piece over lets another thread bind it: a reset engine's pool,
// an emptied script slot, the particle runtime without a registrar, the Lua
// interface of a reset engine.
TEST(MainThreadCheckTest, HandedOverPiecesBindToTheNextThread)
{
    Engine::ReleasePool& pool = Engine::ReleasePool::GetInstance();
    LuaState lua;
    const TestSupport::HandOverCase cases[] = {
        {"pool", [&] { pool.Clear(); }, [] { Engine::Director::GetInstance().Reset(); }},
        {"script slot", [] { Engine::ScriptEngineManager::GetScriptEngine(); },
         [] { Engine::ScriptEngineManager::RemoveScriptEngine(); }},
        {"particles", [] { Engine::ParticleRuntime::SetLuaRegistrar([](lua_State*) {}); },
         [] { Engine::ParticleRuntime::SetLuaRegistrar(nullptr); }},
        {"lua interface",
         [&] {
             Engine::RegisterEngineLua(lua.L);
             CallEngineLua(lua.L, "GetFrameInterval");
         },
         [] { Engine::Director::GetInstance().Reset(); }},
    };
    TestSupport::ExpectHandOversRebind(cases);
    EXPECT_FALSE(Engine::ParticleRuntime::HasLuaRegistrar());
    EXPECT_EQ(pool.GetObjectCount(), 0u);
}

} // namespace
