#pragma once

struct lua_State;

namespace Tovera {

// The Lua state the framework registers into and runs scripts on: the
// engine's Lua engine once the root has set it up, null before.
lua_State* LuaEngineState();

} // namespace Tovera

#include <string>

namespace Tovera {

// Runs a script file through the engine's Lua engine, which picks the
// compiled, plain or encrypted form; false (after a FAIL trace) when the
// script could not be loaded or raised an error.
bool RunScriptFile(const std::string& path);

} // namespace Tovera
