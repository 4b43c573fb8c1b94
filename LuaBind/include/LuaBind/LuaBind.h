#pragma once

// The whole binding layer: registration (Namespace, Class), references (LuaRef),
// value conversion (Stack), errors (LuaException).
#include "LuaBind/Function.h"
#include "LuaBind/LuaException.h"
#include "LuaBind/LuaRef.h"
#include "LuaBind/Namespace.h"
#include "LuaBind/Stack.h"
