/*
 * Creates and finds the one StateLife of a Lua state through a sentinel userdata in the registry.
 * Of also releases the references that other threads queued with DeferRelease. When the state
 * closes, the sentinel's __gc runs OnClose, after which ReleaseDeferred no longer touches the
 * registry.
 */
#include "LuaBind/StateLife.h"

#include <new>

#include <lua.hpp>

#include "Registry.h"

namespace LuaBind {
namespace {

struct Sentinel {
    std::shared_ptr<StateLife> life;
};

} // namespace

int StateLife::OnClose(lua_State* L)
{
    auto* sentinel = static_cast<Sentinel*>(lua_touserdata(L, 1));
    if (sentinel->life) {
        sentinel->life->open_.store(false, std::memory_order_release);
        sentinel->life.reset(); // an empty shared_ptr owns nothing, so no destructor is due
    }
    return 0;
}

void StateLife::DeferRelease(int ref)
{
    std::lock_guard<std::mutex> lock(deferredMutex_);
    deferred_.push_back(ref);
}

void StateLife::ReleaseDeferred()
{
    std::vector<int> refs;
    {
        std::lock_guard<std::mutex> lock(deferredMutex_);
        // Swapping under the lock keeps luaL_unref outside it, so other threads wait only for the
        // swap.
        refs.swap(deferred_);
    }
    if (!IsOpen()) return;
    for (int ref : refs) luaL_unref(main_, LUA_REGISTRYINDEX, ref);
}

std::shared_ptr<StateLife> StateLife::Of(lua_State* L)
{
    Detail::RawGetKey(L, LUA_REGISTRYINDEX, Detail::kStateLifeKey);
    if (auto* sentinel = static_cast<Sentinel*>(lua_touserdata(L, -1))) {
        std::shared_ptr<StateLife> life = sentinel->life;
        lua_pop(L, 1);
        // After OnClose the sentinel's life is empty, and Of returns null.
        if (life) life->ReleaseDeferred();
        return life;
    }
    lua_pop(L, 1);

    std::shared_ptr<StateLife> life(new StateLife(L));
    Detail::PushKey(L, Detail::kStateLifeKey);
    void* raw = lua_newuserdata(L, sizeof(Sentinel));
    // Constructed before __gc is attached, so OnClose finds a valid Sentinel.
    new (raw) Sentinel{life};
    lua_newtable(L);
    lua_pushcfunction(L, &StateLife::OnClose);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return life;
}

} // namespace LuaBind
