#include "Engine/ParticleRuntime.h"

#include "Nodrik/ThreadChecker.h"

#include <utility>

namespace Engine {
namespace {

ParticleRuntime::LuaRegistrar& Registrar()
{
    static ParticleRuntime::LuaRegistrar registrar;
    return registrar;
}

Nodrik::ThreadChecker& Checker()
{
    static Nodrik::ThreadChecker checker;
    return checker;
}

} // namespace

void ParticleRuntime::SetLuaRegistrar(LuaRegistrar registrar)
{
    NODRIK_CHECK_THREAD(Checker());
    Registrar() = std::move(registrar);
    // Without a registrar another thread may install one.
    if (!Registrar()) Checker().Detach();
}

bool ParticleRuntime::HasLuaRegistrar()
{
    NODRIK_CHECK_THREAD(Checker());
    return static_cast<bool>(Registrar());
}

void ParticleRuntime::RegisterLua(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    if (L && Registrar()) {
        Registrar()(L);
    }
}

} // namespace Engine
