/*
 * Gives Lua a global function that turns XML text into nested tables. PushElement and PushChildren
 * call each other down the tree, each filling the table on top of the Lua stack. An element a with
 * attribute x = 1 and the text hi becomes { name = "a", attr = { x = "1" }, "hi", n = 1 }, held at
 * index 1 of the outer table.
 */
#include "Tovera/utils/ParseXML.h"

#include <lua.hpp>
#include <tinyxml2.h>

namespace Tovera {

namespace {

// A level holds at most three values of its own at once: the child's table, its attribute table
// and one attribute value.
const int kStackRoomPerLevel = 5;

// Fills the table on top of the stack with the node's indexed children.
void PushChildren(lua_State* L, const tinyxml2::XMLNode* node);

void PushElement(lua_State* L, const tinyxml2::XMLElement* element)
{
    lua_newtable(L);
    lua_pushstring(L, element->Name());
    lua_setfield(L, -2, "name");
    if (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute()) {
        lua_newtable(L);
        for (; attribute; attribute = attribute->Next()) {
            lua_pushstring(L, attribute->Value());
            lua_setfield(L, -2, attribute->Name());
        }
        lua_setfield(L, -2, "attr");
    }
    PushChildren(L, element);
}

void PushChildren(lua_State* L, const tinyxml2::XMLNode* node)
{
    // Asked again at each level, because the tables of all open ancestors stay on the stack.
    if (!lua_checkstack(L, kStackRoomPerLevel)) {
        luaL_error(L, "LuaXML_ParseNode : recursion too deep");
    }
    int count = 0;
    for (const tinyxml2::XMLNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (const tinyxml2::XMLElement* element = child->ToElement()) {
            PushElement(L, element);
        } else if (const tinyxml2::XMLText* text = child->ToText()) {
            lua_pushstring(L, text->Value());
        } else {
            // Other nodes, such as comments, take no index, so the list has no holes.
            continue;
        }
        lua_rawseti(L, -2, ++count);
    }
    if (count > 0) {
        lua_pushinteger(L, count);
        lua_setfield(L, -2, "n");
    }
}

} // namespace

int LuaParseXML(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    // LuaJIT on x86-64 raises Lua errors by C++-compatible unwinding, so the
    // document is freed also when the table cannot be built.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Pushed before parsing, so empty or malformed text gives an empty table and not a Lua error.
    lua_newtable(L);
    if (length == 0 || document.Parse(text, length) != tinyxml2::XML_SUCCESS) {
        return 1;
    }
    PushChildren(L, &document);
    return 1;
}

void RegisterParseXML(lua_State* L)
{
    lua_pushcfunction(L, &LuaParseXML);
    lua_setglobal(L, "ParseXML");
}

} // namespace Tovera
