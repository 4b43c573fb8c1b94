#pragma once

struct lua_State;

namespace Tovera {

// The global Lua function ParseXML(text) -> table of the document node:
// elements as {name = tag, attr = {...}, [1..n] = children, n = count},
// texts as strings; comments and declarations are skipped. Text that is
// not well-formed XML gives an empty table.
int LuaParseXML(lua_State* L);

// Sets the global "ParseXML" in the state.
void RegisterParseXML(lua_State* L);

} // namespace Tovera
