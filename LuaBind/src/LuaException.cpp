/*
 * Wraps Lua errors as C++ exceptions; FromStack takes the error value off the top of the stack.
 */
#include "LuaBind/LuaException.h"

#include <lua.hpp>

namespace LuaBind {

LuaException::LuaException(const std::string& message) : std::runtime_error(message) {}

LuaException LuaException::FromStack(lua_State* L)
{
    std::string message = "missing error";
    if (lua_gettop(L) > 0) {
        int type = lua_type(L, -1);
        // An error value such as a table gives no text here, so the default message stands.
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            message.assign(text, length);
        }
        lua_pop(L, 1);
    }
    return LuaException(message);
}

} // namespace LuaBind
