#pragma once

namespace Engine {

class LuaEngine;

// The engine's script-engine slot: the engine hands script work (scene and
// event callbacks written in script) to whichever engine is set here. The
// stand-in's only script engine is the Lua engine.
//
//   ScriptEngineManager::SetScriptEngine(LuaEngine::GetInstance());   // start-up
//   ...
//   LuaEngine::GetInstance()->CleanStack();
//   ScriptEngineManager::RemoveScriptEngine();                        // shutdown
//
// The slot does not own the engine. An engine destroyed while still set is
// never handed out again: GetScriptEngine() answers null then, instead of a
// dangling pointer. Main thread only.
class ScriptEngineManager {
public:
    static void SetScriptEngine(LuaEngine* engine);
    // The engine set, or null when none is set or it has been destroyed.
    static LuaEngine* GetScriptEngine();
    static void RemoveScriptEngine();
};

} // namespace Engine
