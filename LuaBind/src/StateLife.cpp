#include "LuaBind/StateLife.h"

#include <new>

#include <lua.hpp>

#include "Registry.h"

namespace LuaBind {
namespace {

struct Sentinel {
  std::shared_ptr<StateLife> life;
};

}  // namespace

int StateLife::OnClose(lua_State* L) {
  auto* sentinel = static_cast<Sentinel*>(lua_touserdata(L, 1));
  if (sentinel->life) {
    sentinel->life->open_ = false;
    sentinel->life.reset();  // an empty shared_ptr owns nothing, so no destructor is due
  }
  return 0;
}

std::shared_ptr<StateLife> StateLife::Of(lua_State* L) {
  Detail::RawGetKey(L, LUA_REGISTRYINDEX, Detail::kStateLifeKey);
  if (auto* sentinel = static_cast<Sentinel*>(lua_touserdata(L, -1))) {
    std::shared_ptr<StateLife> life = sentinel->life;
    lua_pop(L, 1);
    return life;
  }
  lua_pop(L, 1);

  std::shared_ptr<StateLife> life(new StateLife(L));
  Detail::PushKey(L, Detail::kStateLifeKey);
  void* raw = lua_newuserdata(L, sizeof(Sentinel));
  new (raw) Sentinel{life};
  lua_newtable(L);
  lua_pushcfunction(L, &StateLife::OnClose);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return life;
}

}  // namespace LuaBind
