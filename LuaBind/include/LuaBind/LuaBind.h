#pragma once

// The whole binding layer: registration (Namespace, Class), references (LuaRef),
// value conversion (Stack), errors (LuaException and friends).
//
//   LuaBind::GetGlobalNamespace(L)
//       .BeginNamespace("PB")
//           .AddFunction("GetRobotAI", &RobotAI::GetForLua)      // RobotAI*, nil when null
//           .BeginClass<RobotAI>("RobotAI")
//               .AddConstructor<>()                              // PB.RobotAI(), owned by Lua
//               .AddFunction("SetDolaCard", &RobotAI::SetDolaCard)
//               .AddFunction("CountPlayerChea", &RobotAI::CountPlayerCheaForLua)  // takes LuaRef
//           .EndClass()
//       .EndNamespace();
//
// Notes for bound functions:
// - Parameters: numbers (integers are read like luaL_checkinteger, then cut to their
//   width), bool (Lua truth), std::string / std::string_view (binary safe), enums,
//   LuaRef (any value), std::function (a Lua function), registered classes as T*,
//   T&, T, std::shared_ptr<T>, std::weak_ptr<T>; a lua_State* parameter receives
//   the state and reads nothing.
// - Results: the same types; T* / T& push an object C++ keeps alive, shared_ptr an
//   object Lua co-owns, weak_ptr one whose expiry Lua notices, T a copy Lua owns.
// - A wrong argument raises "bad argument #n to 'Name' (...)". Throw ArgError(stack
//   index, text) to raise one yourself, any std::exception to raise its what().
// - Inside a bound function, LuaRef::Get/Cast/calls may throw; letting those
//   propagate raises them in the calling script with the Lua message.
#include "LuaBind/Function.h"
#include "LuaBind/LuaException.h"
#include "LuaBind/LuaRef.h"
#include "LuaBind/Namespace.h"
#include "LuaBind/Stack.h"
