#pragma once

#include <functional>

#include <lua.hpp>

namespace Engine {

// Where the particle-effect runtime plugs its Lua interface in. The runtime
// itself is a platform piece that this build does not carry: a build that
// has it installs its registrar once, and the app calls RegisterLua at
// start-up. Without a registrar RegisterLua does nothing.
//
//   ParticleRuntime::SetLuaRegistrar([](lua_State* L) { ... });   // the runtime
//   ParticleRuntime::RegisterLua(L);                              // the app
//
// Main thread only.
class ParticleRuntime {
public:
    using LuaRegistrar = std::function<void(lua_State*)>;

    // An empty registrar removes the one installed.
    static void SetLuaRegistrar(LuaRegistrar registrar);
    static bool HasLuaRegistrar();
    // Runs the registrar on the state; nothing for a null state.
    static void RegisterLua(lua_State* L);
};

} // namespace Engine
