#pragma once

#include <lua.hpp>

// Keys that LuaBind keeps in the registry and in instance metatables: the addresses
// of these objects, pushed as light userdata, so they cannot clash with script keys.
namespace LuaBind {
namespace Detail {

extern const char kStateLifeKey;   // registry: the StateLife sentinel userdata
extern const char kBindingMetaKey; // registry: metatable of binding userdata
extern const char kEqualsKey;      // registry: the one __eq function of all classes
extern const char kClassKey;       // instance metatable: light userdata ClassInfo*
extern const char kClassTableKey;  // instance metatable: the class table
extern const char kGettersKey;     // instance metatable: property getters
extern const char kSettersKey;     // instance metatable: property setters

inline void PushKey(lua_State* L, const char& key)
{
    lua_pushlightuserdata(L, const_cast<char*>(&key));
}

// t[key] with t at index (absolute or relative), raw.
inline void RawGetKey(lua_State* L, int index, const char& key)
{
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    PushKey(L, key);
    lua_rawget(L, index);
}

} // namespace Detail
} // namespace LuaBind
