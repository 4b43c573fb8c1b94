#pragma once
// Filling the robot's records from a script's table, and the checks on the
// tiles and slots that scripts hand in.
//
//   PB_SO_MJ so = ConvertToSoMj(table);   // ArgError when a key is missing
//   robot.CountPlayerSoCard(&so);
//   table.RawSet("play", so.play);
//
// Every value is looked up with metamethods and read as an integer; a
// missing or non-numeric value, or a tile field holding no tile code,
// raises a Lua argument error before any operation runs.

#include "AI/Core/RobotRecords.h"

#include "LuaBind/LuaRef.h"

namespace Pelanbo {

// The Lua stack index of the table argument, for the error message; a
// method's first argument after self is index 2.
constexpr int kRecordArgIndex = 2;

PB_TAKE_MJ_AND_CHANGE_STEP ConvertToTakeMjChangeStep(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_COMP_DESERT_AND_CHANGE_STEP ConvertToCompDesertChangeStep(const LuaBind::LuaRef& table,
                                                             int argIndex = kRecordArgIndex);
PB_STILL_LISTEN ConvertToStillListen(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_COMP_ACT_MJ_AND_STEP ConvertToCompActMjStep(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_INIT_DONDEN ConvertToInitDonden(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_DESERT_MJ_OR_ACTION ConvertToDesertMjAct(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_TAKE_MJ_OR_ACTION ConvertToTackMjAct(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_USER_LISTEN_ACT ConvertToUserListenAct(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_USER_LISTEN_GUN ConvertToUserListenGun(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_USER_LAST_CHANCE ConvertToUserLastChance(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_PLAYER_CHEA_SELECT ConvertToPlayerCheaSelect(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_PLAYER_GUN_SELECT ConvertToPlayerGunSelect(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_DESERT2_MJ ConvertToDesert2Mj(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);
PB_SO_MJ ConvertToSoMj(const LuaBind::LuaRef& table, int argIndex = kRecordArgIndex);

// A byte array under integer keys 1..count of a table (the hand of
// SetUserHandCard, the flags of SetPlayerCanSo).
enum class ByteKind {
    Any,        // flags: any value, cut to a byte
    TileOrEmpty // a tile code or 255
};
void ReadByteArray(const LuaBind::LuaRef& table, int argIndex, const char* what, unsigned char* out, int count,
                   ByteKind kind);

// ArgError unless the value is a tile code (or 255 when an empty slot is allowed).
unsigned char CheckTileArg(long long value, int argIndex, bool allowEmpty);
// ArgError unless the value is a hand slot 0-13.
int CheckSlotArg(long long value, int argIndex);

} // namespace Pelanbo
