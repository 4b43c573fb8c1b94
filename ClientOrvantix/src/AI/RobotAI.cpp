/*
 * Connects the robot to the engine: RegisterLua binds PB when a Lua state exists, and GetRobotAI
 * looks up component 200.
 */
#include "AI/RobotAI.h"

#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

namespace Pelanbo {

void RobotAI::RegisterLua()
{
    if (lua_State* L = Tovera::LuaEngineState()) RegisterRobotLua(L);
}

std::weak_ptr<RobotAI> RobotAI::GetRobotAI()
{
    return Tovera::FindComp<RobotAI>(Tovera::COMP_ID_ROBOT_AI);
}

} // namespace Pelanbo
