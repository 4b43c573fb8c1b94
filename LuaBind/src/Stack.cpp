#include "LuaBind/Stack.h"

#include <cmath>

#include <lua.hpp>

#include "Registry.h"

namespace LuaBind {
namespace Detail {

std::string Mismatch(lua_State* L, int index, const char* expected)
{
    std::string got;
    if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        RawGetKey(L, -1, kClassKey);
        if (auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1))) got = cls->name;
        lua_pop(L, 2);
    }
    if (got.empty()) got = lua_typename(L, lua_type(L, index));
    return std::string(expected) + " expected, got " + got;
}

lua_Number CheckNumber(lua_State* L, int index)
{
    // lua_isnumber also accepts numeric strings, like luaL_checknumber.
    if (!lua_isnumber(L, index)) throw ArgError(index, Mismatch(L, index, "number"));
    return lua_tonumber(L, index);
}

int64_t CheckInteger(lua_State* L, int index)
{
    // One call for a number: only a zero can be a value that is no number.
    lua_Number n = lua_tonumber(L, index);
    if (n == 0 && !lua_isnumber(L, index)) throw ArgError(index, Mismatch(L, index, "number"));
    // 2^63 as a double; anything at or beyond it has no int64 value.
    constexpr lua_Number kLimit = 9223372036854775808.0;
    if (!std::isfinite(n) || n >= kLimit || n < -kLimit) throw ArgError(index, "number has no integer representation");
    return static_cast<int64_t>(n);
}

std::string_view CheckString(lua_State* L, int index)
{
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) throw ArgError(index, Mismatch(L, index, "string"));
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string_view(text, length);
}

} // namespace Detail
} // namespace LuaBind
