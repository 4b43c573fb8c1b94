#include "Tovera/components/Counter.h"

#include "LuaBind/LuaBind.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/cross/IEnvironmentForJava.h"

namespace Tovera {

const std::string& Counter::VIEW_PATCH = Tovera::VIEW_PATCH;
const std::string& Counter::VIEW_LOGIN = Tovera::VIEW_LOGIN;
const std::string& Counter::VIEW_LOBBY = Tovera::VIEW_LOBBY;
const std::string& Counter::VIEW_GAME = Tovera::VIEW_GAME;
const std::string& Counter::VIEW_TF_GAME_SERVER = Tovera::VIEW_TF_GAME_SERVER;
const std::string& Counter::VIEW_TH_GAME_SERVER = Tovera::VIEW_TH_GAME_SERVER;
const std::string& Counter::VIEW_FPK_GAME_SERVER = Tovera::VIEW_FPK_GAME_SERVER;
const std::string& Counter::VIEW_BJ_GAME_SERVER = Tovera::VIEW_BJ_GAME_SERVER;
const std::string& Counter::VIEW_SLOT_GAME_SERVER = Tovera::VIEW_SLOT_GAME_SERVER;
const std::string& Counter::EVENT_TF_GAME_LOBBY = Tovera::EVENT_TF_GAME_LOBBY;
const std::string& Counter::EVENT_TH_GAME_LOBBY = Tovera::EVENT_TH_GAME_LOBBY;
const std::string& Counter::EVENT_FPK_GAME_LOBBY = Tovera::EVENT_FPK_GAME_LOBBY;
const std::string& Counter::EVENT_BJ_GAME_LOBBY = Tovera::EVENT_BJ_GAME_LOBBY;
const std::string& Counter::EVENT_SLOT_GAME_LOBBY = Tovera::EVENT_SLOT_GAME_LOBBY;
const std::string& Counter::EVENT_MONEY_TREE = Tovera::EVENT_MONEY_TREE;
const std::string& Counter::EVENT_RETURN_BONUS = Tovera::EVENT_RETURN_BONUS;
const std::string& Counter::EVENT_AC_GAME_LOBBY = Tovera::EVENT_AC_GAME_LOBBY;
const std::string& Counter::EVENT_AC_GAME_1_SERVER = Tovera::EVENT_AC_GAME_1_SERVER;
const std::string& Counter::EVENT_AC_GAME_2_SERVER = Tovera::EVENT_AC_GAME_2_SERVER;

void Counter::SendCounter(const std::string& name)
{
    if (!IsProductionEnvironment()) return;
    if (!m_counted.emplace(name, true).second) return;
    m_names.push_back(name);
}

void Counter::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) return;
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .BeginClass<Counter>("Counter")
        .AddConstructor<>()
        .AddFunction("SendCounter", &Counter::SendCounter)
        .AddFunction("SendEvent", &Counter::SendEvent)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
