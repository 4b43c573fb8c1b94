#pragma once
// One Lua state for a harness's whole run, closed at exit so that what its
// bindings hold is freed before the leak check runs.
//
//   lua_State* L = FuzzLuaState([](lua_State* L) { luaL_openlibs(L); RegisterParseXML(L); });
#include <lua.hpp>

#include <cstdlib>

template <class Setup>
lua_State* FuzzLuaState(Setup setup)
{
    static lua_State* state = nullptr;
    if (!state) {
        state = luaL_newstate();
        setup(state);
        // Registered after the setup, so it runs before the statics that the
        // bindings made during the setup are destroyed.
        std::atexit([] { lua_close(state); });
    }
    return state;
}
