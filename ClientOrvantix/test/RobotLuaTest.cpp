// The PB namespace through real scripts in LuaJIT: records, write-backs,
// errors, and a component that goes away while a script holds it.
#include "AI/RobotAI.h"
#include "Wistmoor/PlatformCompFactory.h"

#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"

#include "LuaBind/LuaBind.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

namespace Pelanbo {
namespace {

// Gives each test its own Lua state with a fresh global robot, so scripts of one test cannot
// affect another. Tests drive the robot through Run and read values back through Eval; globals set
// in one script stay visible to later ones.
class RobotLua : public ::testing::Test {
protected:
    RobotLua() : L(luaL_newstate())
    {
        luaL_openlibs(L);
        // The libraries and the PB namespace have to be in place before the first script, which
        // creates a robot and defines helpers built on string and table.
        RegisterRobotLua(L);
        // Slots pads its arguments to fourteen entries with 255, the empty slot. Dump prints the
        // first n entries as two-digit hex, so a whole hand can be compared as one string.
        Run("robot = PB.RobotAI()\n"
            "function Slots(...) local t = {...} for i = #t + 1, 14 do t[i] = 255 end return t end\n"
            "function Dump(t, n) local s = {} for i = 1, n do s[i] = string.format('%02x', t[i]) end "
            "return table.concat(s, ' ') end");
    }
    ~RobotLua() override { lua_close(L); }

    // "" on success, else the Lua error message.
    std::string Run(const std::string& code)
    {
        const int top = lua_gettop(L);
        std::string error;
        // A chunk that does not compile is never called. Either failure leaves its message on top
        // of the stack, and lua_tostring gives null when the error value is neither a string nor a
        // number.
        if (luaL_loadbuffer(L, code.data(), code.size(), "=script") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        // Drops the message only after it was copied into the std::string, since Lua owns the
        // characters while they are on the stack.
        lua_settop(L, top);
        return error;
    }

    // Wraps the expression in tostring, so numbers, booleans and nil all come back as text. A
    // failing script comes back as "error: ..." and then shows up in the comparison instead of
    // passing unnoticed.
    std::string Eval(const std::string& expression)
    {
        const int top = lua_gettop(L);
        const std::string code = "return tostring(" + expression + ")";
        std::string result;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=script") != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        else
            result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }

    lua_State* L;
};

TEST_F(RobotLua, NamespaceHasTheClassAndItsMethods)
{
    const char* const methods[] = {"InitVariable",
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
                                   "PlayerCanPonGun"};
    // Ties the list to its stated length, so a name added or lost without adjusting the number
    // stops the build.
    static_assert(sizeof(methods) / sizeof(methods[0]) == 40, "the class has 40 methods");
    for (const char* name : methods) EXPECT_EQ(Eval(std::string("type(robot.") + name + ")"), "function") << name;
    // With no component manager to ask, the lookup has to answer nil and not raise an error.
    EXPECT_EQ(Eval("PB.GetRobotAI()"), "nil") << "no component manager in this process";
}

TEST_F(RobotLua, MirrorThroughScripts)
{
    // The tiles are given with gaps on purpose. The first thirteen are sorted with the empty slots
    // in front, while the fourteenth, 0x01, is the drawn tile and keeps its place although it is
    // the lowest.
    ASSERT_EQ(
        Run("robot:InitVariable()\n"
            "robot:SetUserHandCard(0, {0x21, 255, 0x05, 0x30, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0x01})\n"
            "robot:SetDolaCard(0x11)\n"
            "card = robot:GetUserCard(0)\n"
            "other = robot:GetUserCard(5)\n"
            "robot:SetUserListenFlag(1, true)"),
        "");
    EXPECT_EQ(Eval("Dump(card.m_aucHandCard, 14)"), "ff ff ff ff ff ff ff ff ff ff 05 21 30 01");
    EXPECT_EQ(Eval("card.m_bListenFlag"), "false");
    // The arrays arrive in Lua at full length, 20 discards and 13 waits, whatever is filled in;
    // the separate count says how many entries are valid.
    EXPECT_EQ(Eval("#card.m_aucSeaCard .. ' ' .. #card.m_aucListenCard .. ' ' .. card.m_ucOpenCardPoint"), "20 13 0");
    EXPECT_EQ(Eval("robot:GetUserCard(7).m_bListenFlag"), "true") << "any other seat number reads seat 1";
    // Slot numbers start at 0 as in C++, while Lua tables start at 1. Slot 11 holds 0x21, which
    // prints as 33, and is entry 12 of the dumped hand.
    EXPECT_EQ(Eval("robot:GetPlayerHandCard(11)"), "33");
    EXPECT_EQ(Eval("robot:GetDora().m_ucDolaCardPoint .. ' ' .. Dump(robot:GetDora().m_aucDolaCard, 9)"),
              "1 11 ff ff ff ff ff ff ff ff");
    // The flag is read before the record is passed in, so the later true can only come from that
    // call.
    EXPECT_EQ(Eval("robot:GetPlayerCanDo().m_bPlayerCanWho"), "false");
    EXPECT_EQ(Run("robot:SetPlayerCanDoWithTakeAndChangeStep(0, {play = 0x01, iPlayerNextStep = 0, ucCanWho = 1, "
                  "ucCanGun = 0, ucCanListen = 1, ucIfListenGun = 0})"),
              "");
    EXPECT_EQ(Eval("robot:GetPlayerCanDo().m_bPlayerCanWho and robot:GetPlayerCanDo().m_bPlayerCanListen"), "true");
}

TEST_F(RobotLua, DecisionsWriteTheirFieldsBack)
{
    // The records are global tables, so the checks below can look at what each call wrote into
    // them. Fields start with values such as 9 and 7, which tell a written answer from an
    // untouched field.
    ASSERT_EQ(
        Run("robot:SetUserHandCard(0, Slots(0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x22, 0x22, 0x31, "
            "0x36, 0x05))\n"
            "act = {iPlayerAction = 9, play = 0}\n"
            "robot:CountPlayerDesert1MJ(act)\n"
            "gun = {GunPlace = 7}\n"
            "robot:CountPlayerGun(gun)\n"
            "tin = robot:GetPlayerTinMJ({play = 0x05, iPlayerNextStep = 0, ucCanWho = 0, ucCanGun = 0, "
            "ucCanListen = 0, ucIfListenGun = 0})\n"
            "last = {iUserLastChoose = -1}\n"
            "robot:SetLastChanceOverCard(1) robot:SetLastChanceOverCard(2) robot:SetLastChanceOverCard(3)\n"
            "robot:CountLastChancePro(last)\n"
            "who = {iPlayerAction = 9}\n"
            "robot:CountPlayerCanWhoPro(who)"),
        "");
    EXPECT_EQ(Eval("act.iPlayerAction"), "0");
    // The play field is a slot, so it is turned into a tile first: 49 is 0x31. It goes before the
    // lone 0x36 and before the drawn 0x05.
    EXPECT_EQ(Eval("robot:GetPlayerHandCard(act.play)"), "49") << "the lone wind goes";
    EXPECT_EQ(Eval("gun.GunPlace"), "7") << "no kan: the script's value comes back";
    // Three runs and a pair leave three loose tiles, so no single discard makes the hand wait and
    // each slot is reported empty.
    EXPECT_EQ(Eval("Dump(tin, 14)"), "ff ff ff ff ff ff ff ff ff ff ff ff ff ff");
    // More than one answer is allowed here: the check asks for a number from 0 to 9 that is not
    // among the three already used up.
    EXPECT_EQ(Eval("last.iUserLastChoose >= 0 and last.iUserLastChoose <= 9 and last.iUserLastChoose ~= 1 and "
                   "last.iUserLastChoose ~= 2 and last.iUserLastChoose ~= 3"),
              "true");
    EXPECT_EQ(Eval("who.iPlayerAction"), "2");

    // Ready on 0x04 / 0x07 with 0x33 drawn: declaring is possible, the drawn tile is named last.
    ASSERT_EQ(Run("robot:SetUserHandCard(0, Slots(0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x30, 0x30, "
                  "0x05, 0x06, 0x33))\n"
                  "tin = robot:GetPlayerTinMJ({play = 0x33, iPlayerNextStep = 0, ucCanWho = 0, ucCanGun = 0, "
                  "ucCanListen = 1, ucIfListenGun = 0})"),
              "");
    // Entry 14 in Lua is slot 13, the drawn tile, and 51 is 0x33.
    EXPECT_EQ(Eval("tin[14]"), "51");
}

TEST_F(RobotLua, RecordsAreReadWithMetamethods)
{
    // The table itself is empty, so the fields can be found only through __index. A raw read would
    // see nil and refuse the record.
    ASSERT_EQ(Run("local defaults = {iPlayerAction = 0, play = 13}\n"
                  "act = setmetatable({}, {__index = function(t, k) return defaults[k] end})\n"
                  "robot:SetUserHandCard(0, Slots(0x01, 0x02))\n"
                  "robot:CountPlayerDesert1MJ(act)"),
              "");
    // The default behind __index is 0 as well, so an ordinary read could not tell a stored result
    // from the default. rawget looks into the table alone.
    EXPECT_EQ(Eval("rawget(act, 'iPlayerAction')"), "0") << "results are stored raw";
    EXPECT_EQ(Run("robot:CountPlayerSoCard({play = '5'})"), "") << "numeric strings read as integers";
}

// The message is a fragment searched for anywhere in the error, so script positions in front of it
// do not matter.
struct BadCall {
    const char* script;
    const char* message; // a part of the Lua error
};

TEST_F(RobotLua, BadCallsRaiseAndChangeNothing)
{
    // The discard 0x25 gives the claims in the table a tile to refer to. The string "before" then
    // records seat 0's hand, meld count and ready flag, seat 1's discards and the dora count. It
    // is built once, so a call that changed any of these would also fail the entries after it.
    ASSERT_EQ(
        Run("robot:SetUserHandCard(0, Slots(0x12, 0x13, 0x13, 0x20))\n"
            "robot:CountComputerDesertMJ(0x25)\n"
            "before = Dump(robot:GetUserCard(0).m_aucHandCard, 14) .. Dump(robot:GetUserCard(1).m_aucSeaCard, 20) "
            ".. robot:GetUserCard(0).m_ucOpenCardPoint .. tostring(robot:GetUserCard(0).m_bListenFlag) .. "
            "robot:GetDora().m_ucDolaCardPoint"),
        "");
    // The rows cover missing fields, wrong types, slots outside 0 to 13, codes that are no tile,
    // and moves the hand does not allow. Indexes in messages count from 1, as Lua does. Sorted,
    // the hand fills slots 9 to 12 with 0x12, 0x13, 0x13 and 0x20, so slot 11 is a tile held twice
    // and slot 13 is empty.
    const BadCall calls[] = {
        {"robot:SetPlayerListenCard({IfStillListen = 1, iPlayerNextStep = 0, UserListenMJ = Slots(0x12), "
         "CompPlay = {1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x11, 0x12, 0x13, 0x14}, CompOpen = {255, 255, 255, 255}, "
         "CompChea = {255, 255, 255, 255}})",
         "bad argument #1 to 'SetPlayerListenCard' (field 'CompPlay'[14]: number expected, got nil)"},
        {"robot:CountComputerPonMJ({play = 0x25, iCompGunMode = 0, ucCompTakeMJ = 255, ucCompNewDola = 255})",
         "field 'iPlayerNextStep'"},
        {"robot:CountComputerGunMJ({play = 255, iCompGunMode = 0, ucCompTakeMJ = 255, ucCompNewDola = 255, "
         "iPlayerNextStep = 0})",
         "field 'play': no tile code 255"},
        {"robot:CountPlayerSoCard(5)", "bad argument #1 to 'CountPlayerSoCard' (table expected, got number)"},
        {"robot:CountPlayerSoCard({play = {}})", "field 'play'"},
        {"robot:SetPlayerAction(0, 14)", "bad argument #2 to 'SetPlayerAction' (hand slot 0-13 expected, got 14)"},
        {"robot:SetPlayerDesert1MJ(-1)", "hand slot 0-13 expected"},
        {"robot:GetPlayerHandCard(20)", "hand slot 0-13 expected"},
        {"robot:SetUserHandCard(0, Slots(0x09))", "tiles[1]"},
        {"robot:SetUserHandCard(0, {1, 2, 3})", "tiles[4]"},
        {"robot:SetDolaCard(0x37)", "no tile code 55"},
        {"robot:SetUserTakeCard(0, 300)", "no tile code 300"},
        {"robot:CountComputerDesertMJ(255)", "no tile code 255"},
        {"robot:PlayerCanOnGun(0x0F)", "no tile code 15"},
        {"robot:SetPlayerCanSo({1, 1})", "flags[3]"},
        {"robot:CountPlayerDonden({play = Slots(), open = {0x39, 255, 255, 255}, chea = {255, 255, 255, 255}, "
         "ucCanWho = 0, ucCanGun = 0, ucCanListen = 0, ucIfListenGun = 0, iPlayerNextStep = 0})",
         "field 'open'[1]: no meld code 57"},
        // A chi whose hand tile makes no run with the discard.
        {"robot:SetPlayerAction(0, 13)", "Line: 698, What: Not implemented"},
        // A kan of a tile held twice.
        {"robot:SetPlayerAction(2, 11)", "File: ClientOrvantix/src/AI/RobotAI, Line: 698, What: Not implemented"},
        {"robot:CountPlayerChea({CheaPlace = 3})", "Line: 982, What: Not implemented"},
    };
    for (const BadCall& call : calls) {
        // EXPECT is used instead of ASSERT, so one wrong message does not keep the remaining calls
        // from being tried.
        const std::string error = Run(call.script);
        EXPECT_NE(error.find(call.message), std::string::npos) << call.script << "\n  raised: " << error;
        // Builds the same string again inside Lua. An argument that is refused halfway through a
        // record must not have altered the mirror already.
        EXPECT_EQ(Eval("before == Dump(robot:GetUserCard(0).m_aucHandCard, 14) .. "
                       "Dump(robot:GetUserCard(1).m_aucSeaCard, 20) .. robot:GetUserCard(0).m_ucOpenCardPoint .. "
                       "tostring(robot:GetUserCard(0).m_bListenFlag) .. robot:GetDora().m_ucDolaCardPoint"),
                  "true")
            << call.script;
    }
}

TEST_F(RobotLua, RemovedComponentRaisesInsteadOfDangling)
{
    auto compMgr = std::make_shared<Tovera::CompMgr>();
    compMgr->SetCompFactory(std::make_shared<Wistmoor::PlatformCompFactory>());
    compMgr->AddComp(Tovera::COMP_ID_ROBOT_AI);
    // One Process pass runs between adding the component and expecting it to be started; the
    // removal below is followed by a pass in the same way.
    compMgr->Process(0);
    ASSERT_TRUE(compMgr->IsStartUp(Tovera::COMP_ID_ROBOT_AI));
    // Only a weak pointer is kept. The shared pointers in this expression are temporaries, and a
    // strong one held by the test would make the expired check below fail.
    std::weak_ptr<RobotAI> held = std::dynamic_pointer_cast<RobotAI>(compMgr->GetComp(Tovera::COMP_ID_ROBOT_AI));
    ASSERT_FALSE(held.expired());
    // What PB.GetRobotAI() hands out: the component, held weakly.
    LuaBind::GetGlobalNamespace(L).AddFunction("HeldRobot", [held] { return held; });
    // The script stores the handle in a global, so it outlives this run and is still there once
    // the component has been removed.
    ASSERT_EQ(Run("comp = HeldRobot()\ncomp:SetDolaCard(0x11)"), "");
    // The lock lasts for this statement only and does not prolong the component's life.
    EXPECT_EQ(held.lock()->GetDolaCardPoint(), 1);

    compMgr->RemoveComp(Tovera::COMP_ID_ROBOT_AI);
    compMgr->Process(0);
    ASSERT_FALSE(compMgr->IsContain(Tovera::COMP_ID_ROBOT_AI));
    EXPECT_TRUE(held.expired()) << "Lua must not keep the component alive";
    // Run returns an empty string on success, so any text means the call raised a Lua error
    // instead of touching the destroyed component.
    EXPECT_NE(Run("comp:SetDolaCard(0x12)"), "");
    EXPECT_NE(Run("return comp:GetUserCard(0)"), "");
    // The old handle raises when used, but asking for a new one is no error: an expired pointer
    // reaches Lua as nil, which a script can test for.
    EXPECT_EQ(Eval("HeldRobot()"), "nil");
}

} // namespace
} // namespace Pelanbo
