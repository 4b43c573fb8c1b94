#include "Engine/ScriptEngineManager.h"

#include "Engine/LuaEngine.h"
#include "Nodrik/ThreadChecker.h"

namespace Engine {
namespace {

LuaEngine* g_scriptEngine = nullptr;

Nodrik::ThreadChecker& Checker()
{
    static Nodrik::ThreadChecker checker;
    return checker;
}

} // namespace

void ScriptEngineManager::SetScriptEngine(LuaEngine* engine)
{
    NODRIK_CHECK_THREAD(Checker());
    g_scriptEngine = engine;
}

LuaEngine* ScriptEngineManager::GetScriptEngine()
{
    NODRIK_CHECK_THREAD(Checker());
    // The Lua engine lives in its own process-wide slot; only the live
    // instance counts, so a destroyed engine is never handed out.
    if (!g_scriptEngine || !LuaEngine::HasInstance() || LuaEngine::GetInstance() != g_scriptEngine) {
        return nullptr;
    }
    return g_scriptEngine;
}

void ScriptEngineManager::RemoveScriptEngine()
{
    NODRIK_CHECK_THREAD(Checker());
    g_scriptEngine = nullptr;
    // An empty slot may be filled by an engine on another thread.
    Checker().Detach();
}

} // namespace Engine
