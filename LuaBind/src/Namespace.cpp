#include "LuaBind/Namespace.h"

#include <cstdio>

#include <lua.hpp>

#include "Registry.h"

namespace LuaBind {
namespace Detail {

const char kStateLifeKey = 0;
const char kBindingMetaKey = 0;
const char kEqualsKey = 0;
const char kClassKey = 0;
const char kClassTableKey = 0;
const char kGettersKey = 0;
const char kSettersKey = 0;

namespace {

const ClassInfo* ClassOf(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    RawGetKey(L, -1, kClassKey);
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return cls;
}

// __index(object, key): methods and static functions of the class and its bases,
// then property getters.
int InstanceIndex(lua_State* L)
{
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (lua_isnil(L, -1)) return 1;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// __newindex(object, key, value): property setters only; objects take no new fields.
int InstanceNewIndex(lua_State* L)
{
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1)) {
        const ClassInfo* cls = ClassOf(L, 1);
        const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2);
        return luaL_error(L, "no writable member '%s' in class '%s'", key, cls ? cls->name.c_str() : "?");
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
}

int InstanceGc(lua_State* L)
{
    auto* header = static_cast<UserdataHeader*>(lua_touserdata(L, 1));
    if (header && header->holder) {
        ObjectHolder* holder = header->holder;
        header->holder = nullptr;
        // A destructor that throws must not unwind into the collector.
        try {
            holder->~ObjectHolder();
        } catch (...) {
            RethrowIfLuaError();
        }
    }
    return 0;
}

int InstanceToString(lua_State* L)
{
    const ClassInfo* cls = ClassOf(L, 1);
    auto* header = static_cast<UserdataHeader*>(lua_touserdata(L, 1));
    void* object = nullptr;
    if (header && header->holder) {
        try {
            object = header->holder->Get(nullptr);
        } catch (...) {
            RethrowIfLuaError();
        }
    }
    lua_pushfstring(L, "%s: %p", cls ? cls->name.c_str() : "object", object);
    return 1;
}

// Two userdata are equal when they show the same C++ object, also when one was
// pushed as a base class of the other.
int InstanceEquals(lua_State* L)
{
    const ClassInfo* a = ClassOf(L, 1);
    const ClassInfo* b = ClassOf(L, 2);
    auto* ha = static_cast<UserdataHeader*>(lua_touserdata(L, 1));
    auto* hb = static_cast<UserdataHeader*>(lua_touserdata(L, 2));
    bool equal = false;
    if (a && b && ha->holder && hb->holder) {
        void* pa = ha->holder->Get(nullptr);
        void* pb = hb->holder->Get(nullptr);
        if (pa && pb) {
            void* aAsB = CastTo(pa, a, b);
            void* bAsA = CastTo(pb, b, a);
            equal = (aAsB && aAsB == pb) || (bAsA && bAsA == pa);
        }
    }
    lua_pushboolean(L, equal ? 1 : 0);
    return 1;
}

void PushPropertyIndex(lua_State* L, int classTable, int getters)
{
    lua_pushvalue(L, classTable);
    lua_pushvalue(L, getters);
    lua_pushcclosure(L, &InstanceIndex, 2);
}

void PushEqualsFunction(lua_State* L)
{
    // One function object for every class: Lua 5.1 calls __eq only when both operands
    // have the same handler.
    RawGetKey(L, LUA_REGISTRYINDEX, kEqualsKey);
    if (lua_isfunction(L, -1)) return;
    lua_pop(L, 1);
    lua_pushcfunction(L, &InstanceEquals);
    PushKey(L, kEqualsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// A new table whose lookups fall through to the table of the same kind of base.
void NewChainedTable(lua_State* L, int baseMetatable, const char& key)
{
    lua_newtable(L);
    if (baseMetatable == 0) return;
    lua_newtable(L);
    RawGetKey(L, baseMetatable, key);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
}

} // namespace

void OpenClass(lua_State* L, const ClassInfo* cls, const ClassInfo* base)
{
    StateLife::Of(L);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) { // registered before in this state
        RawGetKey(L, -1, kClassTableKey);
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);

    int baseMeta = 0;
    if (base) {
        PushInstanceMetatable(L, base); // BindError when the base is not registered
        baseMeta = lua_gettop(L);
    }

    lua_newtable(L); // instance metatable
    int meta = lua_gettop(L);
    PushKey(L, kClassKey);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_rawset(L, meta);

    // Class table: methods and static functions; calling it constructs.
    NewChainedTable(L, baseMeta, kClassTableKey);
    int classTable = lua_gettop(L);
    if (!base) { // the chained table has one already; __call goes there
        lua_newtable(L);
        lua_setmetatable(L, classTable);
    }
    NewChainedTable(L, baseMeta, kGettersKey);
    int getters = lua_gettop(L);
    NewChainedTable(L, baseMeta, kSettersKey);
    int setters = lua_gettop(L);

    PushKey(L, kClassTableKey);
    lua_pushvalue(L, classTable);
    lua_rawset(L, meta);
    PushKey(L, kGettersKey);
    lua_pushvalue(L, getters);
    lua_rawset(L, meta);
    PushKey(L, kSettersKey);
    lua_pushvalue(L, setters);
    lua_rawset(L, meta);

    // Without properties the class table itself is __index, which the VM follows
    // without calling out to C; the first property (here or in a base) switches to
    // the function that also looks at getters.
    bool baseHasProperties = false;
    if (base) {
        lua_getfield(L, baseMeta, "__index");
        baseHasProperties = lua_isfunction(L, -1);
        lua_pop(L, 1);
    }
    if (baseHasProperties) {
        PushPropertyIndex(L, classTable, getters);
    } else {
        lua_pushvalue(L, classTable);
    }
    lua_setfield(L, meta, "__index");
    lua_pushvalue(L, setters);
    lua_pushcclosure(L, &InstanceNewIndex, 1);
    lua_setfield(L, meta, "__newindex");
    lua_pushcfunction(L, &InstanceGc);
    lua_setfield(L, meta, "__gc");
    lua_pushcfunction(L, &InstanceToString);
    lua_setfield(L, meta, "__tostring");
    PushEqualsFunction(L);
    lua_setfield(L, meta, "__eq");
    // Scripts see no metatable, so they cannot swap one object's type for another's.
    lua_pushboolean(L, 0);
    lua_setfield(L, meta, "__metatable");

    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_pushvalue(L, meta);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushvalue(L, classTable);
    lua_replace(L, base ? baseMeta : meta);
    lua_settop(L, base ? baseMeta : meta);
}

static void PushMetatableField(lua_State* L, const ClassInfo* cls, const char& key)
{
    PushInstanceMetatable(L, cls);
    RawGetKey(L, -1, key);
    lua_remove(L, -2);
}

void PushClassTable(lua_State* L, const ClassInfo* cls)
{
    PushMetatableField(L, cls, kClassTableKey);
}
void PushGetterTable(lua_State* L, const ClassInfo* cls)
{
    PushInstanceMetatable(L, cls);
    int meta = lua_gettop(L);
    lua_getfield(L, meta, "__index");
    bool hasProperties = lua_isfunction(L, -1);
    lua_pop(L, 1);
    RawGetKey(L, meta, kGettersKey);
    if (!hasProperties) { // the class gets its first property: see OpenClass
        RawGetKey(L, meta, kClassTableKey);
        PushPropertyIndex(L, lua_gettop(L), meta + 1);
        lua_setfield(L, meta, "__index");
        lua_pop(L, 1);
    }
    lua_remove(L, meta);
}
void PushSetterTable(lua_State* L, const ClassInfo* cls)
{
    PushMetatableField(L, cls, kSettersKey);
}

void SetConstructor(lua_State* L, const ClassInfo* cls)
{
    PushClassTable(L, cls);
    lua_getmetatable(L, -1);
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "__call");
    lua_pop(L, 3);
}

} // namespace Detail

Namespace GetGlobalNamespace(lua_State* L)
{
    StateLife::Of(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    return Namespace({LuaRef::Pop(L)});
}

Namespace Namespace::BeginNamespace(const char* name) const
{
    lua_State* L = State();
    Table().Push(L);
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, name);
    } else if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        throw BindError(std::string("LuaBind: '") + name + "' is taken by something that is no table");
    }
    std::vector<LuaRef> path = path_;
    path.push_back(LuaRef::Pop(L));
    lua_pop(L, 1);
    return Namespace(std::move(path));
}

Namespace Namespace::EndNamespace() const
{
    if (path_.size() < 2) throw BindError("LuaBind: EndNamespace at the global level");
    return Namespace(std::vector<LuaRef>(path_.begin(), path_.end() - 1));
}

} // namespace LuaBind
