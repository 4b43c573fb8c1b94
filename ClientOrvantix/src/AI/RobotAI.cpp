#include "AI/RobotAI.h"

#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/LuaState.h"

namespace Pelanbo {

void RobotAI::RegisterLua()
{
    if (lua_State* L = Tovera::LuaEngineState()) RegisterRobotLua(L);
}

std::weak_ptr<RobotAI> RobotAI::GetRobotAI()
{
    Tovera::Baal* root = Tovera::Baal::GetInstance();
    std::shared_ptr<Tovera::CompMgr> compMgr = root ? root->GetCompMgr() : nullptr;
    if (!compMgr) return {};
    return std::dynamic_pointer_cast<RobotAI>(compMgr->GetComp(Tovera::COMP_ID_ROBOT_AI));
}

} // namespace Pelanbo
