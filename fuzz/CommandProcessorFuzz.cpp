// Feeds received game and service commands to the Lua command codec: the first
// byte picks the command type (1 general, 2 observer, 3 sequence), the rest is
// the content. The callbacks are real Lua tables; nothing may escape the codec.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <lua.hpp>

#include "LuaBind/LuaBind.h"
#include "Tovera/components/CommandProcessor.h"

namespace {

struct Owner {};

struct Codec {
    Codec() : L(luaL_newstate()), codec("fuzz", &owner)
    {
        luaL_openlibs(L);
        if (luaL_dostring(L, "t = { OnCommand = function() end, HandleHeader = function() end,"
                             " HandleItem = function() end, HandleEnd = function() end }") != 0) {
            std::abort();
        }
        LuaBind::LuaRef table = LuaBind::LuaRef::Global(L, "t");
        codec.RegisterCallback(table);
        codec.AddCallbackForLuaObserver(2, table);
        codec.AddCallbackForLuaSequenceJsonCommand(3, table);
    }
    lua_State* L;
    Owner owner;
    Tovera::CommandProcessor<Owner> codec;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Codec* codec = new Codec();
    if (size == 0 || size > 4096) return 0;
    const uint8_t type = static_cast<uint8_t>(1 + data[0] % 3);
    codec->codec.OnCommandInUiThread(Qv2::Command::FromBytes(type, data + 1, static_cast<uint32_t>(size - 1)));
    lua_settop(codec->L, 0);
    return 0;
}
