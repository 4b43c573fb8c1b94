#include "Engine/ParticleRuntime.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Engine::ParticleRuntime;

struct LuaState {
    LuaState() : L(luaL_newstate()) {}
    ~LuaState() { lua_close(L); }
    lua_State* L;
};

class ParticleRuntimeTest : public ::testing::Test {
protected:
    ~ParticleRuntimeTest() override { ParticleRuntime::SetLuaRegistrar(nullptr); }
};

TEST_F(ParticleRuntimeTest, RegistersThroughTheInstalledRegistrarOnly)
{
    LuaState state;
    ASSERT_FALSE(ParticleRuntime::HasLuaRegistrar());
    ParticleRuntime::RegisterLua(state.L); // nothing installed: nothing happens
    EXPECT_EQ(0, lua_gettop(state.L));

    int calls = 0;
    lua_State* seen = nullptr;
    ParticleRuntime::SetLuaRegistrar([&](lua_State* L) {
        ++calls;
        seen = L;
        lua_pushboolean(L, 1);
        lua_setglobal(L, "ParticlesHere");
    });
    EXPECT_TRUE(ParticleRuntime::HasLuaRegistrar());
    ParticleRuntime::RegisterLua(nullptr);
    EXPECT_EQ(0, calls);
    ParticleRuntime::RegisterLua(state.L);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(state.L, seen);
    lua_getglobal(state.L, "ParticlesHere");
    EXPECT_TRUE(lua_toboolean(state.L, -1));
    lua_pop(state.L, 1);

    ParticleRuntime::SetLuaRegistrar(nullptr);
    EXPECT_FALSE(ParticleRuntime::HasLuaRegistrar());
    ParticleRuntime::RegisterLua(state.L);
    EXPECT_EQ(1, calls);
}

} // namespace
