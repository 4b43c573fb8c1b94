#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <lua.hpp>

#include "LuaBind/LuaException.h"
#include "LuaBind/ObjectHolder.h"

namespace LuaBind {

// Stack<T> moves a T between C++ and the Lua stack:
//   static void Push(lua_State*, const T&)
//   static T Get(lua_State*, int index)   // throws ArgError(index, ...) on a wrong type
//
// The primary template is for registered classes: Push copies the value into a
// Lua-owned userdata, Get copies the object out. Specialisations cover numbers,
// booleans, strings (binary safe), pointers and smart pointers to registered classes;
// LuaRef.h adds LuaRef, Function.h adds std::function.
template <class T, class Enable = void>
struct Stack {
    static_assert(std::is_class_v<T>, "LuaBind: no Stack<T> for this type");
    static constexpr bool kIsObject = true;

    static void Push(lua_State* L, const T& value)
    {
        Detail::NewUserdata<LuaOwnedHolder<T>>(L, &ClassInfoOf<T>(), value);
    }
    static T Get(lua_State* L, int index)
    {
        return *static_cast<T*>(Detail::CheckObject(L, index, &ClassInfoOf<T>(), false, nullptr));
    }
};

namespace Detail {

template <class T, class = void>
struct IsObjectType : std::false_type {
};
template <class T>
struct IsObjectType<T, std::void_t<decltype(Stack<T>::kIsObject)>> : std::true_type {
};

// "number expected, got nil" and the like; names LuaBind classes by their own name.
std::string Mismatch(lua_State* L, int index, const char* expected);

// luaL_checkinteger without the longjmp: a number or a numeric string, truncated
// towards zero; NaN, infinities and values beyond 64 bits are refused.
int64_t CheckInteger(lua_State* L, int index);

// CheckInteger with the common case inline: a number other than zero within
// 64 bits (NaN fails both comparisons). Zero, strings and the refusals go the
// long way, which tells a zero from a value that is no number.
inline int64_t ToInteger(lua_State* L, int index)
{
    constexpr lua_Number kLimit = 9223372036854775808.0; // 2^63
    lua_Number n = lua_tonumber(L, index);
    if (n != 0 && n < kLimit && n >= -kLimit) return static_cast<int64_t>(n);
    return CheckInteger(L, index);
}
lua_Number CheckNumber(lua_State* L, int index);
std::string_view CheckString(lua_State* L, int index);

} // namespace Detail

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
    // Lua truth: everything but nil and false.
    static bool Get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
};

// Integers are read like luaL_checkinteger and then cut to the width of T.
template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    static T Get(lua_State* L, int index) { return static_cast<T>(static_cast<uint64_t>(Detail::ToInteger(L, index))); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Underlying = std::underlying_type_t<T>;
    static void Push(lua_State* L, T value) { Stack<Underlying>::Push(L, static_cast<Underlying>(value)); }
    static T Get(lua_State* L, int index) { return static_cast<T>(Stack<Underlying>::Get(L, index)); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    static T Get(lua_State* L, int index) { return static_cast<T>(Detail::CheckNumber(L, index)); }
};

// Strings keep embedded zero bytes both ways. A number is accepted where a string is
// expected, as the Lua library does.
template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
    static std::string Get(lua_State* L, int index)
    {
        std::string_view view = Detail::CheckString(L, index);
        return std::string(view.data(), view.size());
    }
};

// A view into the Lua string; valid while that value stays on the stack (for an
// argument: during the call).
template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
    static std::string_view Get(lua_State* L, int index) { return Detail::CheckString(L, index); }
};

template <>
struct Stack<const char*> {
    static void Push(lua_State* L, const char* value)
    {
        if (value)
            lua_pushstring(L, value);
        else
            lua_pushnil(L);
    }
    static const char* Get(lua_State* L, int index)
    {
        return lua_isnil(L, index) ? nullptr : Detail::CheckString(L, index).data();
    }
};

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct Stack<lua_CFunction> {
    static void Push(lua_State* L, lua_CFunction value) { lua_pushcfunction(L, value); }
    static lua_CFunction Get(lua_State* L, int index)
    {
        lua_CFunction f = lua_tocfunction(L, index);
        if (!f) throw ArgError(index, Detail::Mismatch(L, index, "C function"));
        return f;
    }
};

// A pointer gives Lua an object it does not own: C++ must keep it alive for as long
// as Lua may use it. nullptr is nil both ways.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
    using Plain = std::remove_const_t<T>;
    static void Push(lua_State* L, T* value)
    {
        if (!value) {
            lua_pushnil(L);
            return;
        }
        Detail::NewUserdata<UnownedHolder<T>>(L, &ClassInfoOf<Plain>(), value);
    }
    static T* Get(lua_State* L, int index)
    {
        return static_cast<T*>(Detail::CheckObject(L, index, &ClassInfoOf<Plain>(), true, nullptr));
    }
};

// Lua shares ownership: the object lives at least as long as the userdata.
template <class T>
struct Stack<std::shared_ptr<T>> {
    using Plain = std::remove_const_t<T>;
    static void Push(lua_State* L, const std::shared_ptr<T>& value)
    {
        if (!value) {
            lua_pushnil(L);
            return;
        }
        Detail::NewUserdata<SharedHolder<T>>(L, &ClassInfoOf<Plain>(), value);
    }
    // Only objects that Lua holds through a shared or live weak pointer can be handed
    // out as shared pointers; nil gives an empty one.
    static std::shared_ptr<T> Get(lua_State* L, int index)
    {
        if (lua_isnoneornil(L, index)) return nullptr;
        void* p = Detail::CheckObject(L, index, &ClassInfoOf<Plain>(), false, nullptr);
        std::shared_ptr<void> owner = Detail::ToHolder(L, index)->Owner();
        if (!owner) throw ArgError(index, ClassInfoOf<Plain>().name + " is not held by a shared pointer");
        return std::shared_ptr<T>(owner, static_cast<T*>(p));
    }
};

// Lua watches an object that C++ owns: calls on it after it has gone raise a Lua
// error instead of touching freed memory. Pushing an expired pointer pushes nil.
template <class T>
struct Stack<std::weak_ptr<T>> {
    using Plain = std::remove_const_t<T>;
    static void Push(lua_State* L, const std::weak_ptr<T>& value)
    {
        if (value.expired()) {
            lua_pushnil(L);
            return;
        }
        Detail::NewUserdata<WeakHolder<T>>(L, &ClassInfoOf<Plain>(), value);
    }
    static std::weak_ptr<T> Get(lua_State* L, int index) { return Stack<std::shared_ptr<T>>::Get(L, index); }
};

// Pushes any value with the Stack specialisation of its decayed type
// (string literals become const char*).
namespace Detail {
template <class T>
using PushedType = std::conditional_t<std::is_same_v<std::decay_t<T>, char*>, const char*, std::decay_t<T>>;
} // namespace Detail

template <class T>
void Push(lua_State* L, const T& value)
{
    Stack<Detail::PushedType<T>>::Push(L, value);
}

} // namespace LuaBind
