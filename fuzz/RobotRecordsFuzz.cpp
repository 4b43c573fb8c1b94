// fuzz-link: ClientOrvantix
// The robot's records as scripts hand them in: tables with any keys and
// values, passed to every method of PB.RobotAI. A bad value must end in a Lua
// error, never in a crash or a read outside the robot's arrays.
#include <lua.hpp>

#include "AI/RobotAI.h"
#include "FuzzInput.h"
#include "FuzzLua.h"

namespace {

// One input byte, modulo the length, picks a name: with 24 names, byte 25 gives index 1,
// "CompChea".
const char* const kFields[] = {
    "CheaPlace",    "CompChea", "CompOpen",     "CompPlay",      "GunPlace",        "IfStillListen",
    "UserListenMJ", "chea",     "iCompGunMode", "iPlayerAction", "iPlayerNextStep", "iUserLastChoose",
    "meld",         "open",     "play",         "tile",          "ucCanChea",       "ucCanGun",
    "ucCanListen",  "ucCanPon", "ucCanWho",     "ucCompNewDola", "ucCompTakeMJ",    "ucIfListenGun",
};

// The position in this list is what an input byte selects, so inserting or reordering names
// changes which methods a kept input calls.
const char* const kMethods[] = {
    "InitVariable",
    "SetComputerDesertPlayerCanDo",
    "SetDolaCard",
    "SetLastChanceOverCard",
    "SetPlayerAction",
    "SetPlayerCanDoWithDesertAndChangeStep",
    "SetPlayerCanDoWithTakeAndChangeStep",
    "SetPlayerListenCard",
    "SetPlayerCanSo",
    "SetPlayDup",
    "SetPlayerDesert1MJ",
    "SetPlayerDesert2MJ",
    "SetUserHandCard",
    "SetUserListenFlag",
    "SetUserTakeCard",
    "SetWhoOnMySelf",
    "GetPlayerHandCard",
    "CanDonDenWho",
    "CountComputerCheaMJ",
    "CountComputerDesertMJ",
    "CountComputerGunMJ",
    "CountComputerPonMJ",
    "CountPlayerCanWhoPro",
    "CountPlayerDesert1MJ",
    "CountPlayerDesert2MJ",
    "CountPlayerSoCard",
    "CountPlayerTakeMJ",
    "CountPlayerChea",
    "CountPlayerGun",
    "CountPlayerDonden",
    "CountPlayerListenGun",
    "CountLastChancePro",
    "CheckNotifyAfterTakeMJ",
    "CheckNotifyAfterComputerDesert3MJ",
    "GetPlayerTinMJ",
    "GetUserCard",
    "GetPlayerCanDo",
    "GetDora",
    "PlayerCanOnGun",
    "PlayerCanPonGun",
};

// The length is deduced from the array type, so the lists can grow without a constant to update,
// and a plain pointer does not compile.
template <class T, std::size_t N>
constexpr std::size_t Count(const T (&)[N])
{
    return N;
}

// Every case pushes exactly one value, nil included; callers rely on that for their stack indexes
// and argument counts. Remainders 5 to 7 share the default, which favours small whole numbers from
// 0 to 255.
void PushValue(lua_State* L, FuzzInput& in)
{
    switch (in.TakeByte() % 8) {
    case 0:
        lua_pushnil(L);
        break;
    case 1:
        lua_pushboolean(L, in.TakeBool());
        break;
    case 2:
        // Dividing by 7 mostly gives fractions, negative ones too: 10 becomes about 1.43.
        lua_pushnumber(L, static_cast<double>(static_cast<std::int32_t>(in.TakeUint32())) / 7.0);
        break;
    case 3:
        lua_pushstring(L, in.TakeString(8).c_str());
        break;
    case 4:
        lua_pushnumber(L, static_cast<double>(static_cast<std::int32_t>(in.TakeUint32())));
        break;
    default:
        lua_pushnumber(L, in.TakeByte());
        break; // tile codes, slots and flags
    }
}

// A table of up to 14 array items and a few named fields.
void PushTable(lua_State* L, FuzzInput& in)
{
    lua_newtable(L);
    const int items = in.TakeByte() % 16;
    for (int i = 1; i <= items; ++i) {
        // The value lies on top with the table just below it, hence index -2; storing pops the
        // value. A nil leaves a hole in the array.
        PushValue(L, in);
        lua_rawseti(L, -2, i);
    }
    const int fields = in.TakeByte() % 8;
    for (int i = 0; i < fields; ++i) {
        const char* name = kFields[in.TakeByte() % Count(kFields)];
        if (in.TakeBool()) {
            PushTable(L, in); // nested: the meld lists
        } else {
            PushValue(L, in);
        }
        // A name drawn twice keeps its last value, and a nil removes the earlier one.
        lua_setfield(L, -2, name);
    }
}

void PushArgument(lua_State* L, FuzzInput& in, int depth)
{
    if (depth < 2 && in.TakeBool()) {
        PushTable(L, in);
    } else {
        PushValue(L, in);
    }
}

lua_State* RobotState()
{
    return FuzzLuaState([](lua_State* L) {
        luaL_openlibs(L);
        Pelanbo::RegisterRobotLua(L);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lua_State* L = RobotState();
    FuzzInput in(data, size);
    // The calls below share this one robot, so what an earlier call stores in it can affect a
    // later one.
    luaL_dostring(L, "robot = PB.RobotAI()");
    for (int call = 0; call < 8 && !in.Empty(); ++call) {
        const int top = lua_gettop(L);
        lua_getglobal(L, "robot");
        lua_getfield(L, -1, kMethods[in.TakeByte() % Count(kMethods)]);
        // The robot is passed as the method's first argument, as a colon call in Lua would do.
        // This is the extra one in the lua_pcall count: two drawn arguments make three.
        lua_pushvalue(L, -2);
        const int arguments = in.TakeByte() % 4;
        for (int i = 0; i < arguments; ++i) {
            PushArgument(L, in, 0);
        }
        // Protected, so a Lua error comes back as a value on the stack instead of ending the
        // process.
        lua_pcall(L, arguments + 1, 0, 0);
        // Drops the robot and any error message, so each call starts from the same stack height.
        lua_settop(L, top);
    }
    // A full collection runs the finalizers of unreachable objects within this input, so a fault
    // there shows up with the bytes that caused it.
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
