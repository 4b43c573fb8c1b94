#include "Engine/ScriptEngineManager.h"

#include "Engine/LuaEngine.h"

namespace Engine {
namespace {

LuaEngine* g_scriptEngine = nullptr;

} // namespace

void ScriptEngineManager::SetScriptEngine(LuaEngine* engine)
{
    g_scriptEngine = engine;
}

LuaEngine* ScriptEngineManager::GetScriptEngine()
{
    // The Lua engine lives in its own process-wide slot; only the live
    // instance counts, so a destroyed engine is never handed out.
    if (!g_scriptEngine || !LuaEngine::HasInstance() || LuaEngine::GetInstance() != g_scriptEngine) {
        return nullptr;
    }
    return g_scriptEngine;
}

void ScriptEngineManager::RemoveScriptEngine()
{
    g_scriptEngine = nullptr;
}

} // namespace Engine
