#include "Engine/ParticleRuntime.h"

#include <utility>

namespace Engine {
namespace {

ParticleRuntime::LuaRegistrar& Registrar()
{
    static ParticleRuntime::LuaRegistrar registrar;
    return registrar;
}

} // namespace

void ParticleRuntime::SetLuaRegistrar(LuaRegistrar registrar)
{
    Registrar() = std::move(registrar);
}

bool ParticleRuntime::HasLuaRegistrar()
{
    return static_cast<bool>(Registrar());
}

void ParticleRuntime::RegisterLua(lua_State* L)
{
    if (L && Registrar()) {
        Registrar()(L);
    }
}

} // namespace Engine
