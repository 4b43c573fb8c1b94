/*
 * Words argument errors for bound functions and cleans up binding userdata. PushArgErrorMessage
 * turns an ArgError into one string on the stack, and PushBindingMetatable leaves a per-state
 * metatable there whose __gc is DestroyBinding. RethrowIfLuaError belongs inside a catch-all
 * handler, where it lets Lua's own unwinding continue.
 */
#include "LuaBind/Binding.h"

#include <cxxabi.h>

#include "Registry.h"

namespace LuaBind {
namespace Detail {

void RethrowIfLuaError()
{
    // A foreign exception has no C++ type: with LuaJIT that is a Lua error unwinding.
    if (abi::__cxa_current_exception_type() == nullptr) throw;
}

void PushArgErrorMessage(lua_State* L, const BindingBase& binding, const ArgError& error)
{
    int index = error.StackIndex();
    std::string message;
    if (binding.IsMethod()) {
        if (index == 1) {
            message = "calling '" + binding.Name() + "' on bad self (" + error.what() + ")";
        } else {
            // Slot 1 holds self, so a bad value in slot 3 is reported as argument #2.
            message =
                "bad argument #" + std::to_string(index - 1) + " to '" + binding.Name() + "' (" + error.what() + ")";
        }
    } else {
        message = "bad argument #" + std::to_string(index) + " to '" + binding.Name() + "' (" + error.what() + ")";
    }
    // Where the error happened, as luaL_argerror would say it.
    luaL_where(L, 1);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
}

static int DestroyBinding(lua_State* L)
{
    auto* header = static_cast<BindingBase**>(lua_touserdata(L, 1));
    // Clearing the pointer makes a second __gc on the same userdata do nothing.
    if (header && *header) {
        (*header)->~BindingBase();
        *header = nullptr;
    }
    return 0;
}

void PushBindingMetatable(lua_State* L)
{
    RawGetKey(L, LUA_REGISTRYINDEX, kBindingMetaKey);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &DestroyBinding);
    lua_setfield(L, -2, "__gc");
    PushKey(L, kBindingMetaKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace Detail
} // namespace LuaBind
