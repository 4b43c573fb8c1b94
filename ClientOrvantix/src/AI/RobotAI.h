#pragma once
// The robot as component 200: the table mirror and decisions of RobotCore,
// offered to the scripts as the Lua namespace PB.
//
//   local robot = PB.GetRobotAI()          -- the component, nil when absent
//   robot:InitVariable()
//   local act = {iPlayerAction = 0, play = 13}
//   robot:CountPlayerDesert1MJ(act)        -- writes act.iPlayerAction, act.play
//
// The component manager owns the object; Lua holds it only weakly, so a
// call after a scene change removed component 200 raises a Lua error
// instead of reaching a freed object. PB.RobotAI() makes a free-standing
// robot that Lua owns. Main thread only.

#include "AI/Core/RobotCore.h"

#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"

#include <memory>

struct lua_State;

namespace Pelanbo {

class RobotAI : public Tovera::IComp, public Tovera::ILuaBridge, public RobotCore {
public:
    RobotAI() = default;
    ~RobotAI() override = default;

    void OnStart() override {}
    void OnEntry() override {}
    // A stopped robot may be driven again from another thread.
    void OnStop() override { m_threadChecker.Detach(); }
    void RegisterLua() override;

    // Component 200 through the root's component manager; empty when there is
    // no manager, no component 200, or it is of another class.
    static std::weak_ptr<RobotAI> GetRobotAI();
};

// Registers PB (GetRobotAI and the class RobotAI) in a Lua state.
void RegisterRobotLua(lua_State* L);

} // namespace Pelanbo
