#pragma once

#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "LuaBind/LuaException.h"

// A fresh LuaJIT state per test, with helpers to run a chunk and read its result.
class LuaTestState : public ::testing::Test {
protected:
    LuaTestState() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~LuaTestState() override { Close(); }

    void Close()
    {
        if (L) lua_close(L);
        L = nullptr;
    }

    // Runs code; answers the Lua error message, or "" on success. The stack is left as
    // it was.
    std::string Run(const std::string& code)
    {
        int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        }
        lua_settop(L, top);
        return error;
    }

    // Evaluates "return <expression>" and answers tostring() of the result.
    std::string Eval(const std::string& expression)
    {
        int top = lua_gettop(L);
        std::string code = "return tostring(" + expression + ")";
        std::string result;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        } else {
            result = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    lua_State* L;
};
