// The PB namespace: GetRobotAI and the class RobotAI with its 40 methods.
// Each method reads its arguments and records completely, checking tiles
// and slots, before the operation runs, so a bad call changes nothing.
#include "AI/RobotAI.h"
#include "AI/RobotLuaRecords.h"

#include "LuaBind/LuaBind.h"

#include <lua.hpp>

namespace Pelanbo {

namespace {

using LuaBind::LuaRef;

// Stack indexes of a method's arguments (self is 1).
constexpr int kArg1 = 2;
constexpr int kArg2 = 3;

// Takes the seat in its wide form so that the test comes before the narrowing cast to USER. Cut to
// 32 bits first, 4294967297 would turn into 1 and pass as the computer.
bool IsSeatNumber(long long seat)
{
    return seat == PLAYER || seat == COMPUTER;
}

// Lua arrays start at 1, so byte i lands at index i + 1: the drawn tile in hand slot 13 is entry
// 14 for a script. Empty slots are stored as 255 rather than nil, which keeps the table at its
// full length.
LuaRef ByteArrayTable(lua_State* L, const unsigned char* bytes, int count)
{
    LuaRef table = LuaRef::NewTable(L);
    for (int i = 0; i < count; ++i) table.RawSet(i + 1, static_cast<int>(bytes[i]));
    return table;
}

// Builds a fresh snapshot of one seat, with the fixed arrays at full size and the counts beside
// them. Scripts need the counts to tell which entries are in use. Changing the table does not
// change the robot's mirror.
LuaRef UserCardTable(lua_State* L, const UserCard& card)
{
    LuaRef table = LuaRef::NewTable(L);
    table.RawSet("m_ucOpenCardPoint", static_cast<int>(card.m_ucOpenCardPoint));
    table.RawSet("m_ucSeaCardPoint", static_cast<int>(card.m_ucSeaCardPoint));
    table.RawSet("m_ucListenCardPoint", static_cast<int>(card.m_ucListenCardPoint));
    table.RawSet("m_bListenFlag", card.m_bListenFlag);
    table.RawSet("m_aucHandCard", ByteArrayTable(L, card.m_aucHandCard, 14));
    table.RawSet("m_aucCheaCard", ByteArrayTable(L, card.m_aucCheaCard, 4));
    table.RawSet("m_aucOpenCard", ByteArrayTable(L, card.m_aucOpenCard, 4));
    table.RawSet("m_aucSeaCard", ByteArrayTable(L, card.m_aucSeaCard, 20));
    table.RawSet("m_aucListenCard", ByteArrayTable(L, card.m_aucListenCard, 13));
    return table;
}

// The wrappers are free functions whose first parameter is the robot, which takes stack index 1 as
// self. This one has no arguments to check and only forwards.
void InitVariable(RobotAI& robot)
{
    robot.InitVariable();
}
void SetComputerDesertPlayerCanDo(RobotAI& robot, bool value)
{
    robot.SetComputerDesertPlayerCanDo(value);
}
void SetDolaCard(RobotAI& robot, long long tile)
{
    robot.SetDolaCard(CheckTileArg(tile, kArg1, true));
}
void SetLastChanceOverCard(RobotAI& robot, int number)
{
    robot.SetLastChanceOverCard(number);
}

// The action number goes on unchanged; only the slot is checked here. It is the second argument,
// hence kArg2.
void SetPlayerAction(RobotAI& robot, int action, long long pos)
{
    robot.SetPlayerAction(action, CheckSlotArg(pos, kArg2));
}

void SetPlayerCanDoWithDesertAndChangeStep(RobotAI& robot, long long seat, const LuaRef& table)
{
    const PB_COMP_DESERT_AND_CHANGE_STEP step = ConvertToCompDesertChangeStep(table, kArg2);
    // The table has been converted by now, so its contents are checked even when the seat is
    // unknown. A seat other than 0 or 1 is then ignored without an error.
    if (IsSeatNumber(seat)) robot.SetPlayerCanDo(static_cast<USER>(seat), &step);
}

void SetPlayerCanDoWithTakeAndChangeStep(RobotAI& robot, long long seat, const LuaRef& table)
{
    const PB_TAKE_MJ_AND_CHANGE_STEP step = ConvertToTakeMjChangeStep(table, kArg2);
    if (IsSeatNumber(seat)) robot.SetPlayerCanDo(static_cast<USER>(seat), &step);
}

void SetPlayerListenCard(RobotAI& robot, const LuaRef& table)
{
    const PB_STILL_LISTEN listen = ConvertToStillListen(table, kArg1);
    // The record is a local of this wrapper, so the pointer is valid only for the length of the
    // call and the robot must not keep it.
    robot.SetPlayerListenCard(&listen);
}

void SetPlayerCanSo(RobotAI& robot, const LuaRef& table)
{
    unsigned char flags[kKindCount];
    // One flag per kind, 34 in all, indexed 0-33 in C++ and 1-34 in the script's table. These
    // bytes are not tile codes, so they are read as ByteKind::Any, unlike the tiles in
    // SetUserHandCard.
    ReadByteArray(table, kArg1, "flags", flags, kKindCount, ByteKind::Any);
    robot.SetPlayerCanSo(flags);
}

void SetPlayDup(RobotAI& robot, bool value)
{
    robot.SetPlayDup(value);
}
void SetPlayerDesert1MJ(RobotAI& robot, long long pos)
{
    robot.SetPlayerDesert1MJ(CheckSlotArg(pos, kArg1));
}
void SetPlayerDesert2MJ(RobotAI& robot, long long pos)
{
    robot.SetPlayerDesert2MJ(CheckSlotArg(pos, kArg1));
}

void SetUserHandCard(RobotAI& robot, long long seat, const LuaRef& table)
{
    unsigned char tiles[kHandSlots];
    ReadByteArray(table, kArg2, "tiles", tiles, kHandSlots, ByteKind::TileOrEmpty);
    // All 14 slots are read into a local array before the robot is touched, so a table that fails
    // halfway cannot leave a hand partly replaced.
    if (IsSeatNumber(seat)) robot.SetUserHandCard(static_cast<USER>(seat), tiles);
}

void SetUserListenFlag(RobotAI& robot, int seat, bool flag)
{
    // Unlike SetUserHandCard, this passes the seat on without testing it here, and so does
    // SetUserTakeCard. Any handling of other seat numbers is left to the robot's own method.
    robot.SetUserListenFlag(seat, flag);
}

void SetUserTakeCard(RobotAI& robot, int seat, long long tile)
{
    robot.SetUserTakeCard(seat, CheckTileArg(tile, kArg2, true));
}

void SetWhoOnMySelf(RobotAI& robot, bool value)
{
    robot.SetWhoOnMySelf(value);
}

int GetPlayerHandCard(const RobotAI& robot, long long slot)
{
    return robot.GetPlayerHandCard(CheckSlotArg(slot, kArg1));
}

// Takes a non-const robot because the question has a side effect: the computer's wait list is
// worked out again when the player has declared and the computer has not.
bool CanDonDenWho(RobotAI& robot)
{
    return robot.CanDonDenWho();
}

// The computer's moves travel one way. The record is const and nothing is written back, so the
// script's table stays as it was; the gun and pon wrappers work alike.
void CountComputerCheaMJ(RobotAI& robot, const LuaRef& table)
{
    const PB_COMP_ACT_MJ_AND_STEP act = ConvertToCompActMjStep(table, kArg1);
    robot.CountComputerCheaMJ(&act);
}

void CountComputerDesertMJ(RobotAI& robot, long long tile)
{
    robot.CountComputerDesertMJ(CheckTileArg(tile, kArg1, false));
}

void CountComputerGunMJ(RobotAI& robot, const LuaRef& table)
{
    const PB_COMP_ACT_MJ_AND_STEP act = ConvertToCompActMjStep(table, kArg1);
    robot.CountComputerGunMJ(&act);
}

void CountComputerPonMJ(RobotAI& robot, const LuaRef& table)
{
    const PB_COMP_ACT_MJ_AND_STEP act = ConvertToCompActMjStep(table, kArg1);
    robot.CountComputerPonMJ(&act);
}

// Shows the pattern of the decision calls: the table is copied into a record, the robot writes its
// answer into that record, and the wrapper copies the answer back into the caller's table. Without
// the final RawSet the script would never see the decision.
void CountPlayerCanWhoPro(RobotAI& robot, const LuaRef& table)
{
    PB_USER_LISTEN_ACT act = ConvertToUserListenAct(table, kArg1);
    robot.CountPlayerCanWhoPro(&act);
    table.RawSet("iPlayerAction", static_cast<double>(act.iPlayerAction));
}

// Two fields come back here, the action and the play value, so a script should read both after the
// call. Passing {iPlayerAction = 0, play = 13} means both starting values may be replaced in that
// same table.
void CountPlayerDesert1MJ(RobotAI& robot, const LuaRef& table)
{
    PB_DESERT_MJ_OR_ACTION act = ConvertToDesertMjAct(table, kArg1);
    robot.CountPlayerDesert1MJ(&act);
    table.RawSet("iPlayerAction", act.iPlayerAction);
    table.RawSet("play", static_cast<int>(act.play));
}

void CountPlayerDesert2MJ(RobotAI& robot, const LuaRef& table)
{
    PB_DESERT2_MJ act = ConvertToDesert2Mj(table, kArg1);
    robot.CountPlayerDesert2MJ(&act);
    table.RawSet("play", static_cast<int>(act.play));
}

void CountPlayerSoCard(RobotAI& robot, const LuaRef& table)
{
    PB_SO_MJ so = ConvertToSoMj(table, kArg1);
    robot.CountPlayerSoCard(&so);
    table.RawSet("play", static_cast<int>(so.play));
}

// Only iPlayerAction is returned. If the robot changed another field of the record, the script
// would not see it unless a RawSet were added for it.
void CountPlayerTakeMJ(RobotAI& robot, const LuaRef& table)
{
    PB_TAKE_MJ_OR_ACTION act = ConvertToTackMjAct(table, kArg1);
    robot.CountPlayerTakeMJ(&act);
    table.RawSet("iPlayerAction", act.iPlayerAction);
}

void CountPlayerChea(RobotAI& robot, const LuaRef& table)
{
    PB_PLAYER_CHEA_SELECT select = ConvertToPlayerCheaSelect(table, kArg1);
    robot.CountPlayerChea(&select);
    table.RawSet("CheaPlace", static_cast<int>(select.CheaPlace));
}

void CountPlayerGun(RobotAI& robot, const LuaRef& table)
{
    PB_PLAYER_GUN_SELECT select = ConvertToPlayerGunSelect(table, kArg1);
    robot.CountPlayerGun(&select);
    table.RawSet("GunPlace", static_cast<int>(select.GunPlace));
}

// Nothing is written back, because the record is input only; its effect has to be read from the
// robot through the getters.
void CountPlayerDonden(RobotAI& robot, const LuaRef& table)
{
    const PB_INIT_DONDEN donden = ConvertToInitDonden(table, kArg1);
    robot.CountPlayerDonden(&donden);
}

void CountPlayerListenGun(RobotAI& robot, const LuaRef& table)
{
    PB_USER_LISTEN_GUN act = ConvertToUserListenGun(table, kArg1);
    robot.CountPlayerListenGun(&act);
    table.RawSet("iPlayerAction", static_cast<double>(act.iPlayerAction));
}

void CountLastChancePro(RobotAI& robot, const LuaRef& table)
{
    PB_USER_LAST_CHANCE chance = ConvertToUserLastChance(table, kArg1);
    robot.CountLastChancePro(&chance);
    table.RawSet("iUserLastChoose", chance.iUserLastChoose);
}

void CheckNotifyAfterTakeMJ(RobotAI& robot, const LuaRef& table)
{
    // Nil means there is no notice to compare, so the call ends quietly before the converter sees
    // it. The desert check below does the same, while the other table methods hand their argument
    // straight to the converter.
    if (table.IsNil()) return;
    const PB_TAKE_MJ_AND_CHANGE_STEP step = ConvertToTakeMjChangeStep(table, kArg1);
    robot.CheckNotifyAfterTakeMJ(&step);
}

void CheckNotifyAfterComputerDesert3MJ(RobotAI& robot, const LuaRef& table)
{
    if (table.IsNil()) return;
    const PB_COMP_DESERT_AND_CHANGE_STEP step = ConvertToCompDesertChangeStep(table, kArg1);
    robot.CheckNotifyAfterComputerDesert3MJ(&step);
}

// L is the Lua state and not a script argument, so the table is still at kArg1. Entry i + 1 of the
// result belongs to hand slot i: a tile offered from slot 4 is at index 5.
LuaRef GetPlayerTinMJ(RobotAI& robot, lua_State* L, const LuaRef& table)
{
    const PB_TAKE_MJ_AND_CHANGE_STEP step = ConvertToTakeMjChangeStep(table, kArg1);
    unsigned char out[kHandSlots];
    // The array must be filled beforehand, since WhichOneCanListen runs only when the notice
    // allows a declaration. Otherwise the script gets fourteen entries of 255.
    for (unsigned char& o : out) o = kNoTile;
    if (step.ucCanListen != 0) robot.WhichOneCanListen(step.play, out);
    return ByteArrayTable(L, out, kHandSlots);
}

LuaRef GetUserCard(const RobotAI& robot, lua_State* L, long long seat)
{
    // Seat 0 gives the player and any other number the computer, so a wrong seat such as 7 returns
    // seat 1 instead of raising an error.
    return UserCardTable(L, robot.GetUserCard(seat == 0 ? 0 : 1));
}

// Copies the claim flags as they stand now. The table does not follow later changes, so a script
// has to ask again after each new step.
LuaRef GetPlayerCanDo(const RobotAI& robot, lua_State* L)
{
    LuaRef table = LuaRef::NewTable(L);
    table.RawSet("m_bPlayerCanChi", robot.GetPlayerCanChi());
    table.RawSet("m_bPlayerCanPon", robot.GetPlayerCanPon());
    table.RawSet("m_bPlayerCanGun", robot.GetPlayerCanGun());
    table.RawSet("m_bPlayerCanListen", robot.GetPlayerCanListen());
    table.RawSet("m_bPlayerCanWho", robot.GetPlayerCanWho());
    return table;
}

LuaRef GetDora(const RobotAI& robot, lua_State* L)
{
    LuaRef table = LuaRef::NewTable(L);
    // All 9 slots are copied whatever the count says, and m_ucDolaCardPoint goes along so that the
    // script can judge how many matter.
    table.RawSet("m_aucDolaCard", ByteArrayTable(L, robot.GetDolaCards(), kDoraSlots));
    table.RawSet("m_ucDolaCardPoint", static_cast<int>(robot.GetDolaCardPoint()));
    return table;
}

// Applies the claim test to the player's mirrored hand, so the script supplies only the tile. The
// answer can also be true through four of a kind already in hand, whichever real tile is asked
// about; 255 gives false.
bool PlayerCanOnGun(const RobotAI& robot, long long tile)
{
    const unsigned char t = CheckTileArg(tile, kArg1, true);
    return robot.CanOnGun(robot.GetUserCard(PLAYER).m_aucHandCard, t);
}

// Searches the player's open melds instead of the hand, so it is true only where a pon of this
// tile has been made.
bool PlayerCanPonGun(const RobotAI& robot, long long tile)
{
    const unsigned char t = CheckTileArg(tile, kArg1, true);
    return robot.CanPonGun(robot.GetUserCard(PLAYER).m_aucOpenCard, t);
}

} // namespace

void RegisterRobotLua(lua_State* L)
{
    if (!L) return;
    // The strings are the names scripts call, so renaming one breaks its callers. The unqualified
    // function names refer to the wrappers above, not to the RobotAI members of the same name,
    // which keeps the argument checks in the path. A new method needs both a wrapper and an entry
    // before EndClass.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("PB")
        .AddFunction("GetRobotAI", &RobotAI::GetRobotAI)
        .BeginClass<RobotAI>("RobotAI")
        .AddConstructor<>()
        .AddFunction("InitVariable", &InitVariable)
        .AddFunction("SetComputerDesertPlayerCanDo", &SetComputerDesertPlayerCanDo)
        .AddFunction("SetDolaCard", &SetDolaCard)
        .AddFunction("SetLastChanceOverCard", &SetLastChanceOverCard)
        .AddFunction("SetPlayerAction", &SetPlayerAction)
        .AddFunction("SetPlayerCanDoWithDesertAndChangeStep", &SetPlayerCanDoWithDesertAndChangeStep)
        .AddFunction("SetPlayerCanDoWithTakeAndChangeStep", &SetPlayerCanDoWithTakeAndChangeStep)
        .AddFunction("SetPlayerListenCard", &SetPlayerListenCard)
        .AddFunction("SetPlayerCanSo", &SetPlayerCanSo)
        .AddFunction("SetPlayDup", &SetPlayDup)
        .AddFunction("SetPlayerDesert1MJ", &SetPlayerDesert1MJ)
        .AddFunction("SetPlayerDesert2MJ", &SetPlayerDesert2MJ)
        .AddFunction("SetUserHandCard", &SetUserHandCard)
        .AddFunction("SetUserListenFlag", &SetUserListenFlag)
        .AddFunction("SetUserTakeCard", &SetUserTakeCard)
        .AddFunction("SetWhoOnMySelf", &SetWhoOnMySelf)
        .AddFunction("GetPlayerHandCard", &GetPlayerHandCard)
        .AddFunction("CanDonDenWho", &CanDonDenWho)
        .AddFunction("CountComputerCheaMJ", &CountComputerCheaMJ)
        .AddFunction("CountComputerDesertMJ", &CountComputerDesertMJ)
        .AddFunction("CountComputerGunMJ", &CountComputerGunMJ)
        .AddFunction("CountComputerPonMJ", &CountComputerPonMJ)
        .AddFunction("CountPlayerCanWhoPro", &CountPlayerCanWhoPro)
        .AddFunction("CountPlayerDesert1MJ", &CountPlayerDesert1MJ)
        .AddFunction("CountPlayerDesert2MJ", &CountPlayerDesert2MJ)
        .AddFunction("CountPlayerSoCard", &CountPlayerSoCard)
        .AddFunction("CountPlayerTakeMJ", &CountPlayerTakeMJ)
        .AddFunction("CountPlayerChea", &CountPlayerChea)
        .AddFunction("CountPlayerGun", &CountPlayerGun)
        .AddFunction("CountPlayerDonden", &CountPlayerDonden)
        .AddFunction("CountPlayerListenGun", &CountPlayerListenGun)
        .AddFunction("CountLastChancePro", &CountLastChancePro)
        .AddFunction("CheckNotifyAfterTakeMJ", &CheckNotifyAfterTakeMJ)
        .AddFunction("CheckNotifyAfterComputerDesert3MJ", &CheckNotifyAfterComputerDesert3MJ)
        .AddFunction("GetPlayerTinMJ", &GetPlayerTinMJ)
        .AddFunction("GetUserCard", &GetUserCard)
        .AddFunction("GetPlayerCanDo", &GetPlayerCanDo)
        .AddFunction("GetDora", &GetDora)
        .AddFunction("PlayerCanOnGun", &PlayerCanOnGun)
        .AddFunction("PlayerCanPonGun", &PlayerCanPonGun)
        .EndClass()
        .EndNamespace();
}

} // namespace Pelanbo
