#pragma once

#include <lua.hpp>

namespace Engine {

// The engine's own Lua interface: one global table `Engine` with what the
// stand-in has to offer scripts.
//
//   Engine.SetFrameInterval(1 / 30)       Engine.GetFrameInterval()
//   Engine.EndFrameLoop()                 -- the host's loop ends after this frame
//   Engine.GetWritablePath()
//   Engine.GetFullPath("a.lua")           -- "" when no search path has it
//   Engine.FileExists("a.lua")
//   Engine.GetText(key [, default])       Engine.SetText(key, value)
//   Engine.GetFlag(key [, default])       Engine.SetFlag(key, value)
//
// The setters of the user defaults write the store through at once, so a
// value a script set survives the app being killed. Wrong argument types
// raise a Lua error. Registering again replaces the table. Main thread only
// (checking builds trap another thread; the engine's Reset() unbinds).
void RegisterEngineLua(lua_State* L);

} // namespace Engine
