#include "Engine/EngineLua.h"

#include "Engine/Director.h"
#include "Engine/FileUtils.h"
#include "Engine/UserDefault.h"
#include "EngineLuaThread.h"
#include "Nodrik/ThreadChecker.h"

#include <string>

namespace Engine {
namespace {

Nodrik::ThreadChecker& Checker()
{
    static Nodrik::ThreadChecker checker;
    return checker;
}

std::string CheckText(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return std::string(text, length);
}

void PushText(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

int GetFrameInterval(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    lua_pushnumber(L, Director::GetInstance().GetAnimationInterval());
    return 1;
}

int SetFrameInterval(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    double seconds = luaL_checknumber(L, 1);
    luaL_argcheck(L, seconds > 0, 1, "the frame interval must be positive");
    Director::GetInstance().SetAnimationInterval(seconds);
    return 0;
}

int EndFrameLoop(lua_State*)
{
    NODRIK_CHECK_THREAD(Checker());
    Director::GetInstance().End();
    return 0;
}

int GetWritablePath(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    PushText(L, FileUtils::GetInstance().GetWritablePath());
    return 1;
}

int GetFullPath(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    PushText(L, FileUtils::GetInstance().FullPathForFilename(CheckText(L, 1)));
    return 1;
}

int FileExists(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    lua_pushboolean(L, FileUtils::GetInstance().IsFileExist(CheckText(L, 1)));
    return 1;
}

int GetText(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    std::string key = CheckText(L, 1);
    std::string defaultValue = lua_isnoneornil(L, 2) ? std::string() : CheckText(L, 2);
    PushText(L, UserDefault::GetInstance().GetStringForKey(key, defaultValue));
    return 1;
}

int SetText(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    std::string key = CheckText(L, 1);
    std::string value = CheckText(L, 2);
    UserDefault& store = UserDefault::GetInstance();
    store.SetStringForKey(key, value);
    store.Flush();
    return 0;
}

int GetFlag(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    std::string key = CheckText(L, 1);
    bool defaultValue = lua_toboolean(L, 2) != 0;
    lua_pushboolean(L, UserDefault::GetInstance().GetBoolForKey(key, defaultValue));
    return 1;
}

int SetFlag(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    std::string key = CheckText(L, 1);
    luaL_checktype(L, 2, LUA_TBOOLEAN);
    UserDefault& store = UserDefault::GetInstance();
    store.SetBoolForKey(key, lua_toboolean(L, 2) != 0);
    store.Flush();
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"GetFrameInterval", GetFrameInterval},
    {"SetFrameInterval", SetFrameInterval},
    {"EndFrameLoop", EndFrameLoop},
    {"GetWritablePath", GetWritablePath},
    {"GetFullPath", GetFullPath},
    {"FileExists", FileExists},
    {"GetText", GetText},
    {"SetText", SetText},
    {"GetFlag", GetFlag},
    {"SetFlag", SetFlag},
    {nullptr, nullptr},
};

} // namespace

void Detail::DetachEngineLuaFromThread() noexcept
{
    Checker().Detach();
}

void RegisterEngineLua(lua_State* L)
{
    NODRIK_CHECK_THREAD(Checker());
    if (!L) {
        return;
    }
    lua_newtable(L);
    for (const luaL_Reg* entry = kFunctions; entry->name; ++entry) {
        lua_pushcfunction(L, entry->func);
        lua_setfield(L, -2, entry->name);
    }
    lua_setglobal(L, "Engine");
}

} // namespace Engine
