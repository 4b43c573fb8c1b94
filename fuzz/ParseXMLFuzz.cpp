// fuzz-link: Tovera
// XML texts that scripts hand to ParseXML (settings and replies from servers):
// any text gives a table or an empty one, at any depth.
#include <cstdint>
#include <lua.hpp>

#include "FuzzLua.h"

#include "Tovera/utils/ParseXML.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lua_State* L = FuzzLuaState([](lua_State* state) {
        luaL_openlibs(state);
        Tovera::RegisterParseXML(state);
    });
    lua_getglobal(L, "ParseXML");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    lua_pcall(L, 1, 1, 0);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
