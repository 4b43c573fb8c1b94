#include "Tovera/core/LuaState.h"

#include "Engine/LuaEngine.h"

namespace Tovera {

lua_State* LuaEngineState()
{
    return Engine::LuaEngine::HasInstance() ? Engine::LuaEngine::GetInstance()->GetLuaState() : nullptr;
}

bool RunScriptFile(const std::string& path)
{
    if (!Engine::LuaEngine::HasInstance()) {
        return false;
    }
    // The engine traces a failing script itself.
    return Engine::LuaEngine::GetInstance()->ExecuteScriptFile(path) == 0;
}

} // namespace Tovera
