/*
 * Finds the C++ object behind a Lua argument and checks its class. CheckObject reads the ClassInfo
 * from the userdata's metatable, asks the holder for the object and lets CastTo walk up the base
 * classes to the requested one. Its failures leave as ArgError carrying the stack index.
 */
#include "LuaBind/ObjectHolder.h"

#include <lua.hpp>

#include "LuaBind/Stack.h"
#include "Registry.h"

namespace LuaBind {
namespace Detail {

void PushInstanceMetatable(lua_State* L, const ClassInfo* cls)
{
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        throw BindError("LuaBind: class " + (cls->name.empty() ? std::string("(unnamed)") : cls->name) +
                        " is not registered in this Lua state");
    }
}

// The ClassInfo of a LuaBind userdata, nullptr for any other value.
static const ClassInfo* ClassOfUserdata(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    RawGetKey(L, -1, kClassKey);
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return cls;
}

ObjectHolder* ToHolder(lua_State* L, int index)
{
    // The class key is tested before the memory is read, since another library's userdata holds no
    // UserdataHeader.
    if (!ClassOfUserdata(L, index)) return nullptr;
    auto* header = static_cast<UserdataHeader*>(lua_touserdata(L, index));
    if (!header->holder) throw ArgError(index, "object has been collected");
    return header->holder;
}

void* CastTo(void* p, const ClassInfo* from, const ClassInfo* to)
{
    // Each step may shift the pointer, as a base part can start past the object's address. Derived
    // to direct base takes one step; base to derived runs out of castToBase and gives null.
    while (from && from != to) {
        if (!from->castToBase) return nullptr;
        p = from->castToBase(p);
        from = from->base;
    }
    return from ? p : nullptr;
}

void* CheckObject(lua_State* L, int index, const ClassInfo* cls, bool allowNil, std::shared_ptr<void>* keepAlive)
{
    if (lua_isnoneornil(L, index)) {
        // Null comes back for an allowed nil only; a missing or mismatched object throws.
        if (allowNil) return nullptr;
        throw ArgError(index, Mismatch(L, index, cls->name.c_str()));
    }
    ObjectHolder* holder = ToHolder(L, index);
    if (!holder) throw ArgError(index, Mismatch(L, index, cls->name.c_str()));
    void* raw = holder->Get(keepAlive);
    if (!raw) throw ArgError(index, holder->Class()->name + " object has expired");
    void* object = CastTo(raw, holder->Class(), cls);
    if (!object) throw ArgError(index, Mismatch(L, index, cls->name.c_str()));
    return object;
}

} // namespace Detail
} // namespace LuaBind
