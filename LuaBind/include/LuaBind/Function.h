#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "LuaBind/Binding.h"
#include "LuaBind/LuaRef.h"

namespace LuaBind {

// std::function both ways.
// - From Lua: a function (or nil, giving an empty std::function). Calling it makes a
//   protected call through a LuaRef: a Lua error throws LuaException. Call it on the
//   main thread only; to call it from elsewhere, post it to the main thread first.
// - To Lua: a C++ callable pushed as a Lua function.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    static void Push(lua_State* L, const std::function<R(A...)>& fn)
    {
        if (!fn) {
            lua_pushnil(L);
            return;
        }
        Detail::PushFunction(L, "function", fn);
    }
    static std::function<R(A...)> Get(lua_State* L, int index)
    {
        if (lua_isnoneornil(L, index)) return nullptr;
        if (lua_type(L, index) != LUA_TFUNCTION) throw ArgError(index, Detail::Mismatch(L, index, "function"));
        LuaRef ref = LuaRef::FromStack(L, index);
        return [ref](A... args) -> R {
            LuaRef result = ref(args...);
            if constexpr (!std::is_void_v<R>) return result.template Cast<std::decay_t<R>>();
        };
    }
};

} // namespace LuaBind
