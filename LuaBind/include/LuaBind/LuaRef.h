#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include <lua.hpp>

#include "LuaBind/LuaException.h"
#include "LuaBind/Stack.h"
#include "LuaBind/StateLife.h"

namespace LuaBind {

// A reference to any Lua value (typically a table or a function handed to C++).
//
//   LuaRef callbacks = LuaRef::FromStack(L, 2);
//   ...
//   callbacks.CallMethod("OnCommand", type, json);   // callbacks:OnCommand(type, json)
//
// Copies refer to the same value; the value is released when the last copy goes. A
// reference that outlives its state releases nothing and reads as nil; calls through
// it throw LuaException. Use and copy it on the main thread only (the one Lua runs
// on); the last copy may go on another thread, and the value is then released by the
// next LuaBind use on the main thread.
//
// Calls and Get/Set are protected: a Lua error, a missing function included, throws
// LuaException with the Lua message. Raw access never runs metamethods.
class LuaRef {
public:
    LuaRef() = default;            // nil, bound to no state
    explicit LuaRef(lua_State* L); // nil of L's state

    static LuaRef FromStack(lua_State* L, int index = -1); // leaves the stack as it is
    static LuaRef Pop(lua_State* L);                       // takes the top value
    static LuaRef Global(lua_State* L, const char* name);  // raw read of a global
    static LuaRef NewTable(lua_State* L);
    template <class T>
    static LuaRef Make(lua_State* L, const T& value)
    {
        LuaBind::Push(L, value);
        return Pop(L);
    }

    LuaRef(const LuaRef& other);
    LuaRef(LuaRef&& other) noexcept;
    LuaRef& operator=(const LuaRef& other);
    LuaRef& operator=(LuaRef&& other) noexcept;
    ~LuaRef();

    // The main thread of the referenced state; nullptr when none or closed.
    lua_State* State() const;
    bool IsStateOpen() const;

    // Pushes the value onto L (any thread of the same state); nil when the state is gone.
    void Push(lua_State* L) const;

    int Type() const; // LUA_TNIL when unbound or closed
    bool IsNil() const { return Type() == LUA_TNIL; }
    bool IsTable() const { return Type() == LUA_TTABLE; }
    bool IsFunction() const { return Type() == LUA_TFUNCTION; }
    bool IsString() const { return Type() == LUA_TSTRING; }
    bool IsNumber() const { return Type() == LUA_TNUMBER; }
    bool IsBool() const { return Type() == LUA_TBOOLEAN; }
    bool IsUserdata() const { return Type() == LUA_TUSERDATA; }

    // The value as T; throws TypeError when it is not one.
    template <class T>
    T Cast() const
    {
        lua_State* L = Require();
        Push(L);
        try {
            T value = Stack<T>::Get(L, lua_gettop(L));
            lua_pop(L, 1);
            return value;
        } catch (const TypeError& e) {
            lua_pop(L, 1);
            throw TypeError(e.what()); // the stack index means nothing to the caller
        }
    }

    // tostring(value); "nil" for an unbound reference.
    std::string ToString() const;
    bool RawEquals(const LuaRef& other) const;

    // value[key], metamethods applied, in a protected call.
    template <class K>
    LuaRef Get(const K& key) const
    {
        lua_State* L = Require();
        StackGuard guard(L);
        LuaBind::Push(L, key);
        return ProtectedGet(L);
    }
    template <class K>
    LuaRef operator[](const K& key) const
    {
        return Get(key);
    }

    // value[key] = v, metamethods applied, in a protected call.
    template <class K, class V>
    void Set(const K& key, const V& value) const
    {
        lua_State* L = Require();
        StackGuard guard(L);
        LuaBind::Push(L, key);
        LuaBind::Push(L, value);
        ProtectedSet(L);
    }

    // Raw table access (lua_rawget/lua_rawset); TypeError when the value is no table.
    template <class K>
    LuaRef RawGet(const K& key) const
    {
        lua_State* L = RequireTable();
        StackGuard guard(L);
        Push(L);
        LuaBind::Push(L, key);
        lua_rawget(L, -2);
        return Pop(L);
    }
    template <class K, class V>
    void RawSet(const K& key, const V& value) const
    {
        lua_State* L = RequireTable();
        StackGuard guard(L);
        Push(L);
        LuaBind::Push(L, key);
        LuaBind::Push(L, value);
        lua_rawset(L, -3);
    }

    // The raw length (#t without metamethods); 0 for values without one.
    size_t Length() const;

    // Protected call: value(args...), answering the first result (nil when none).
    template <class... Args>
    LuaRef operator()(const Args&... args) const
    {
        lua_State* L = Require();
        StackGuard guard(L, StackGuard::kRoom + static_cast<int>(sizeof...(Args)));
        Push(L);
        (LuaBind::Push(L, args), ...);
        return ProtectedCall(L, static_cast<int>(sizeof...(Args)));
    }
    template <class... Args>
    LuaRef Call(const Args&... args) const
    {
        return (*this)(args...);
    }

    // Protected method call: value[name](value, args...), the first result.
    template <class... Args>
    LuaRef CallMethod(const char* name, const Args&... args) const
    {
        lua_State* L = Require();
        StackGuard guard(L, StackGuard::kRoom + static_cast<int>(sizeof...(Args)));
        LuaBind::Push(L, name);
        LuaRef method = ProtectedGet(L);
        method.Push(L);
        Push(L);
        (LuaBind::Push(L, args), ...);
        return ProtectedCall(L, static_cast<int>(sizeof...(Args)) + 1);
    }

private:
    // Puts the stack back where it was when C++ leaves early (a throwing Push).
    class StackGuard {
    public:
        // Also makes room for the values a call pushes (C++ may call from any depth).
        StackGuard(lua_State* L, int room = kRoom) : L_(L), top_(lua_gettop(L))
        {
            if (!lua_checkstack(L, room)) throw LuaException("Lua stack overflow");
        }
        static constexpr int kRoom = 8;
        ~StackGuard() { lua_settop(L_, top_); }
        StackGuard(const StackGuard&) = delete;
        StackGuard& operator=(const StackGuard&) = delete;

    private:
        lua_State* L_;
        int top_;
    };

    LuaRef(std::shared_ptr<StateLife> life, int ref) : life_(std::move(life)), ref_(ref) {}
    lua_State* Require() const;                          // the open state, or LuaException
    lua_State* RequireTable() const;                     // Require() and a table, or TypeError
    LuaRef ProtectedGet(lua_State* L) const;             // key on top
    void ProtectedSet(lua_State* L) const;               // key, value on top
    LuaRef ProtectedCall(lua_State* L, int nargs) const; // function and args on top

    std::shared_ptr<StateLife> life_;
    int ref_ = LUA_REFNIL;
};

template <>
struct Stack<LuaRef> {
    static void Push(lua_State* L, const LuaRef& value) { value.Push(L); }
    static LuaRef Get(lua_State* L, int index) { return LuaRef::FromStack(L, index); }
};

} // namespace LuaBind
