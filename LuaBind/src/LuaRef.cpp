/*
 * Holds Lua values from C++ by keeping each in a registry slot together with the state's
 * StateLife. The factories put a value on the stack and hand it to Pop, which trades it for a
 * slot; the destructor gives the slot back, directly on the owner thread or through DeferRelease
 * elsewhere. The Protected helpers run table access and calls under lua_pcall, so Lua errors
 * surface as LuaException.
 */
#include "LuaBind/LuaRef.h"

#include <cassert>

#include <lua.hpp>

namespace LuaBind {
namespace {

int GetField(lua_State* L)
{ // (t, k) -> t[k]
    lua_gettable(L, 1);
    return 1;
}

int SetField(lua_State* L)
{ // (t, k, v) -> t[k] = v
    lua_settable(L, 1);
    return 0;
}

} // namespace

LuaRef::LuaRef(lua_State* L) : life_(StateLife::Of(L)) {}

LuaRef LuaRef::FromStack(lua_State* L, int index)
{
    lua_pushvalue(L, index);
    return Pop(L);
}

LuaRef LuaRef::Pop(lua_State* L)
{
    // Of leaves the stack as it found it, so the value is still on top for luaL_ref, which pops
    // it. A nil takes no slot and yields LUA_REFNIL.
    std::shared_ptr<StateLife> life = StateLife::Of(L);
    return LuaRef(std::move(life), luaL_ref(L, LUA_REGISTRYINDEX));
}

LuaRef LuaRef::Global(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    // A raw read runs no metamethod of the globals table; an undefined name gives a nil reference.
    lua_rawget(L, LUA_GLOBALSINDEX);
    return Pop(L);
}

LuaRef LuaRef::NewTable(lua_State* L)
{
    lua_newtable(L);
    return Pop(L);
}

LuaRef::LuaRef(const LuaRef& other) : life_(other.life_)
{
    if (IsStateOpen() && other.ref_ != LUA_REFNIL) {
        assert(life_->OnOwnerThread() && "LuaRef copied off the Lua thread");
        lua_State* L = life_->MainThread();
        // The copy gets a slot of its own, so releasing one reference leaves the other valid.
        lua_rawgeti(L, LUA_REGISTRYINDEX, other.ref_);
        ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

LuaRef::LuaRef(LuaRef&& other) noexcept : life_(std::move(other.life_)), ref_(other.ref_)
{
    // With life_ moved out and the slot cleared, the source's destructor releases nothing.
    other.ref_ = LUA_REFNIL;
}

LuaRef& LuaRef::operator=(const LuaRef& other)
{
    if (this != &other) *this = LuaRef(other);
    return *this;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept
{
    if (this != &other) {
        LuaRef released(std::move(*this)); // releases the old value the way ~LuaRef does
        life_ = std::move(other.life_);
        ref_ = other.ref_;
        other.ref_ = LUA_REFNIL;
    }
    return *this;
}

LuaRef::~LuaRef()
{
    if (!IsStateOpen() || ref_ == LUA_REFNIL) return;
    if (life_->OnOwnerThread()) {
        luaL_unref(life_->MainThread(), LUA_REGISTRYINDEX, ref_);
    } else {
        life_->DeferRelease(ref_);
    }
}

lua_State* LuaRef::State() const
{
    return IsStateOpen() ? life_->MainThread() : nullptr;
}

bool LuaRef::IsStateOpen() const
{
    return life_ && life_->IsOpen();
}

void LuaRef::Push(lua_State* L) const
{
    if (IsStateOpen())
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    else
        lua_pushnil(L);
}

int LuaRef::Type() const
{
    if (!IsStateOpen() || ref_ == LUA_REFNIL) return LUA_TNIL;
    lua_State* L = life_->MainThread();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    int type = lua_type(L, -1);
    lua_pop(L, 1);
    return type;
}

std::string LuaRef::ToString() const
{
    lua_State* L = State();
    if (!L) return "nil";
    StackGuard guard(L);
    lua_getglobal(L, "tostring");
    Push(L);
    if (lua_pcall(L, 1, 1, 0) != 0) throw LuaException::FromStack(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // A __tostring may return a value that is no string, which gives null here and an empty
    // result.
    return text ? std::string(text, length) : std::string();
}

bool LuaRef::RawEquals(const LuaRef& other) const
{
    lua_State* L = State();
    if (!L || !other.IsStateOpen()) return IsNil() && other.IsNil();
    StackGuard guard(L);
    Push(L);
    other.Push(L);
    return lua_rawequal(L, -1, -2) != 0;
}

size_t LuaRef::Length() const
{
    lua_State* L = State();
    if (!L) return 0;
    StackGuard guard(L);
    Push(L);
    return lua_objlen(L, -1);
}

lua_State* LuaRef::Require() const
{
    if (!life_) throw LuaException("LuaRef is not bound to a Lua state");
    assert(life_->OnOwnerThread() && "LuaRef used off the Lua thread");
    if (!life_->IsOpen()) throw LuaException("Lua state is closed");
    return life_->MainThread();
}

lua_State* LuaRef::RequireTable() const
{
    lua_State* L = Require();
    if (Type() != LUA_TTABLE) throw TypeError("table expected, got " + std::string(lua_typename(L, Type())));
    return L;
}

LuaRef LuaRef::ProtectedGet(lua_State* L) const
{
    lua_pushcfunction(L, &GetField);
    Push(L);
    // The function and the table now sit above the key, which puts it at -3; the original stays
    // for the caller to remove.
    lua_pushvalue(L, -3); // the key
    if (lua_pcall(L, 2, 1, 0) != 0) throw LuaException::FromStack(L);
    return Pop(L);
}

void LuaRef::ProtectedSet(lua_State* L) const
{
    lua_pushcfunction(L, &SetField);
    Push(L);
    // With key, value, function, table on the stack, -4 is the key; once its copy is pushed, -4 is
    // the value.
    lua_pushvalue(L, -4); // the key
    lua_pushvalue(L, -4); // the value
    if (lua_pcall(L, 3, 0, 0) != 0) throw LuaException::FromStack(L);
}

LuaRef LuaRef::ProtectedCall(lua_State* L, int nargs) const
{
    // Expects the function and its nargs arguments on top; a call without results yields a nil
    // reference.
    if (lua_pcall(L, nargs, 1, 0) != 0) throw LuaException::FromStack(L);
    return Pop(L);
}

} // namespace LuaBind
