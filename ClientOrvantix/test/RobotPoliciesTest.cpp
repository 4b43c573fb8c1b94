// The answers for seat 0 at each step of a hand.
#include "AI/Core/RobotCore.h"

#include "Nodrik/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace Pelanbo {
namespace {

// Lets a test put the robot at any decision point directly: tiles, discards and granted claims are
// set by hand, and the policy is then asked for its answer without playing the moves before it.
class Probe : public RobotCore {
public:
    using RobotCore::m_aUserCard;
    using RobotCore::m_bBFForm;
    using RobotCore::m_bPlayerCanChi;
    using RobotCore::m_bPlayerCanGun;
    using RobotCore::m_bPlayerCanListen;
    using RobotCore::m_bPlayerCanPon;
    using RobotCore::m_bPlayerCanWho;
    using RobotCore::m_iTakeCardUser;
    using RobotCore::m_ucCheaForm;

    void Hand(USER seat, std::vector<unsigned char> tiles, unsigned char drawn = kNoTile)
    {
        tiles.resize(13, kNoTile);
        tiles.push_back(drawn);
        SetUserHandCard(seat, tiles.data());
    }
    void Discard(USER seat, unsigned char tile)
    {
        UserCard& card = m_aUserCard[seat];
        card.m_aucSeaCard[card.m_ucSeaCardPoint++] = tile;
    }
    // Overwrites all five flags, so a second call also withdraws what the first one granted.
    void Grant(bool chi, bool pon, bool kan, bool listen, bool win)
    {
        m_bPlayerCanChi = chi;
        m_bPlayerCanPon = pon;
        m_bPlayerCanGun = kan;
        m_bPlayerCanListen = listen;
        m_bPlayerCanWho = win;
    }
};

// Three runs, a pair of 0x30 and the open pair 0x05 0x06: one tile short, waiting on 0x04 or 0x07.
// Tests below depend on exactly these two waits.
const std::vector<unsigned char> kReadyHand = {0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26,
                                               0x27, 0x28, 0x30, 0x30, 0x05, 0x06};

TEST(RobotPolicies, ClaimOnADiscardWithoutEvaluatingRuns)
{
    struct Case {
        bool kan, win, whoOnMySelf, canDo;
        // Expected answers are 0 for passing, 1 for a win and 4 for a kan. Own-draw mode turns
        // down a win on a discard, which lets a granted kan through; without the permission flag
        // the kan is dropped too.
        int expected;
    } cases[] = {
        {false, false, false, true, 0}, {true, false, false, true, 4}, {true, false, false, false, 0},
        {false, true, false, true, 1},  {false, true, true, true, 0},  {true, true, true, true, 4},
    };
    for (const Case& c : cases) {
        Probe robot;
        robot.Hand(PLAYER, {0x11, 0x12, 0x25, 0x25});
        robot.Discard(COMPUTER, 0x13);
        robot.Grant(false, false, c.kan, false, c.win);
        robot.SetWhoOnMySelf(c.whoOnMySelf);
        robot.SetComputerDesertPlayerCanDo(c.canDo);
        robot.m_ucCheaForm = 7;
        // The 9 is no answer of this step, so a path that failed to write one would show up.
        PB_TAKE_MJ_OR_ACTION act = {9};
        robot.CountPlayerTakeMJ(&act);
        EXPECT_EQ(act.iPlayerAction, c.expected);
        EXPECT_EQ(robot.GetCheaForm(), 7) << "no claim evaluation without chi or pon";
    }
}

TEST(RobotPolicies, RunFormsAreTriedInOrderAndReplacedOnlyWhenBetter)
{
    struct Case {
        // Form 1 is a pon. In forms 2, 3 and 4 the discard is the top, middle or bottom of the
        // run. In the second row form 2 would leave 0x10 0x11 0x15, while form 3 uses 0x13 and
        // 0x15 and leaves the run 0x10 0x11 0x12.
        std::vector<unsigned char> hand;
        unsigned char discard;
        unsigned char form;
    } cases[] = {
        {{0x12, 0x13, 0x15}, 0x14, 2},             // forms 2 and 3 tie: the first stays
        {{0x10, 0x11, 0x12, 0x13, 0x15}, 0x14, 3}, // form 3 leaves a run behind
        {{0x15, 0x16, 0x31}, 0x14, 4},
        {{0x14, 0x14, 0x31, 0x33}, 0x14, 1},
        {{0x31, 0x31, 0x20}, 0x31, 1},
        {{0x30, 0x32}, 0x31, 0}, // honours make no runs
        {{0x01, 0x02, 0x03}, 0x14, 0},
    };
    for (const Case& c : cases) {
        Probe robot;
        robot.Hand(PLAYER, c.hand);
        robot.Discard(COMPUTER, c.discard);
        EXPECT_EQ(robot.CheckActionForCheaPon(), c.form) << ::testing::PrintToString(c.hand);

        // The form above was found without any grant; the answer needs the grants and the
        // permission. Form 1 becomes answer 3, and the three run forms all become answer 2.
        robot.Grant(true, true, false, false, false);
        robot.SetComputerDesertPlayerCanDo(true);
        PB_TAKE_MJ_OR_ACTION act = {9};
        robot.CountPlayerTakeMJ(&act);
        EXPECT_EQ(act.iPlayerAction, c.form == 1 ? 3 : c.form >= 2 ? 2 : 0);
    }
}

TEST(RobotPolicies, ChiSlotFollowsTheChosenForm)
{
    struct Case {
        unsigned char form;
        unsigned char handTile;
    } cases[] = {{3, 0x13}, {4, 0x15}, {2, 0x12}, {0, 0x12}};
    // The slot returned is that of the lower hand tile of the run, the position SetPlayerAction
    // expects for a chi. Form 0, where no form has been chosen yet, falls back to the first run
    // that fits, here 0x12 0x13 0x14.
    for (const Case& c : cases) {
        Probe robot;
        robot.Hand(PLAYER, {0x12, 0x13, 0x15, 0x16, 0x30});
        robot.Discard(COMPUTER, 0x14);
        robot.m_ucCheaForm = c.form;
        PB_PLAYER_CHEA_SELECT select = {77};
        robot.CountPlayerChea(&select);
        // 77 lies outside the 14 slots, so this must stop the test before the value is used as an
        // index.
        ASSERT_NE(select.CheaPlace, 77);
        EXPECT_EQ(robot.GetPlayerHandCard(select.CheaPlace), c.handTile) << int(c.form);
    }
    Probe none;
    none.Hand(PLAYER, {0x30, 0x31});
    none.Discard(COMPUTER, 0x14);
    PB_PLAYER_CHEA_SELECT select = {77};
    try {
        none.CountPlayerChea(&select);
        ADD_FAILURE() << "no run to make";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ(e.GetLine(), 982u);
        EXPECT_EQ(e.GetFunction(), "CountPlayerChea");
        EXPECT_EQ(e.GetText(), "Not implemented");
    }
    // The exception comes before any write, so the caller's value is untouched.
    EXPECT_EQ(select.CheaPlace, 77);
}

TEST(RobotPolicies, TurnAfterADraw)
{
    struct Case {
        bool listen, kan, win, canDo;
        // Answers are 0 for a plain discard, 1 for a win, 2 for a kan and 3 for declaring ready.
        // The last row grants all three claims, and the win comes first.
        int expected;
    } cases[] = {
        {false, false, false, true, 0}, {false, false, true, true, 1},  {true, false, false, true, 3},
        {false, true, false, true, 2},  {false, true, false, false, 0}, {true, true, true, true, 1},
    };
    for (const Case& c : cases) {
        Probe robot;
        // Three runs, a triplet and a single 0x05 are already one tile from a win, so throwing
        // away the drawn 0x33 keeps the wait.
        robot.Hand(PLAYER, {0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x22, 0x22, 0x22, 0x05}, 0x33);
        robot.Grant(false, false, c.kan, c.listen, c.win);
        robot.SetComputerDesertPlayerCanDo(c.canDo);
        PB_DESERT_MJ_OR_ACTION act = {9, 0};
        robot.CountPlayerDesert1MJ(&act);
        EXPECT_EQ(act.iPlayerAction, c.expected);
        EXPECT_EQ(act.play, 13) << "a ready hand keeps its tiles and gives up the draw";
    }
    Probe robot;
    // The drawn 0x22 completes the triplet, so 0x05 and 0x36 are both spare. Giving up either
    // leaves a wait on the other, and the honour is the one that goes.
    robot.Hand(PLAYER, {0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x22, 0x22, 0x36, 0x05}, 0x22);
    PB_DESERT_MJ_OR_ACTION act = {9, 0};
    robot.CountPlayerDesert1MJ(&act);
    EXPECT_EQ(act.iPlayerAction, 0);
    EXPECT_EQ(robot.GetPlayerHandCard(act.play), 0x36);
}

TEST(RobotPolicies, DeclaredHandStopsOnSeatOneWait)
{
    Probe robot;
    robot.Hand(COMPUTER, kReadyHand);
    // The draw 0x07 is one of seat 1's two waits. A declared hand can discard nothing but its
    // draw, so the answer is the warning 4 together with slot 13.
    robot.Hand(PLAYER, {0x10, 0x10}, 0x07);
    robot.SetUserListenFlag(PLAYER, true);
    PB_DESERT_MJ_OR_ACTION act = {9, 0};
    robot.CountPlayerDesert1MJ(&act);
    EXPECT_EQ(act.iPlayerAction, 4);
    EXPECT_EQ(act.play, 13);
    robot.Grant(false, false, true, false, false);
    robot.CountPlayerDesert1MJ(&act);
    EXPECT_EQ(act.iPlayerAction, 2) << "a kan overrides the warning";
    // The grants are cleared again below, so that the change from 4 to 0 comes from the full
    // discard row and not from the kan.
    for (int i = 0; i < 20; ++i) robot.Discard(COMPUTER, 0x31);
    robot.Grant(false, false, false, false, false);
    robot.CountPlayerDesert1MJ(&act);
    EXPECT_EQ(act.iPlayerAction, 0) << "no warning once a seat has 20 discards";
}

TEST(RobotPolicies, WindFormDecidesAlone)
{
    Probe robot;
    // Nine of the fourteen tiles are winds, which is enough for the wind form. From then on the
    // discard must be a tile below 0x30, so that no wind is given up.
    robot.Hand(PLAYER, {0x30, 0x30, 0x30, 0x31, 0x31, 0x31, 0x32, 0x32, 0x33, 0x05, 0x07, 0x14, 0x25}, 0x18);
    PB_DESERT_MJ_OR_ACTION act = {9, 0};
    robot.CountPlayerDesert1MJ(&act);
    EXPECT_TRUE(robot.GetBFForm());
    EXPECT_EQ(act.iPlayerAction, 0);
    EXPECT_LT(robot.GetPlayerHandCard(act.play), 0x30);

    // The steps below lean on the wind form found above, so their order matters. Chi is granted as
    // well, but the answer for a wind is the pon.
    robot.Discard(COMPUTER, 0x32);
    robot.Grant(true, true, false, false, false);
    PB_TAKE_MJ_OR_ACTION take = {9};
    robot.CountPlayerTakeMJ(&take);
    EXPECT_EQ(take.iPlayerAction, 3) << "pon on a wind";
    robot.Grant(false, true, true, false, false);
    robot.CountPlayerTakeMJ(&take);
    EXPECT_EQ(take.iPlayerAction, 4);
    // Pon and kan are still granted, yet a discard that is not a wind is passed over.
    robot.Discard(COMPUTER, 0x14);
    robot.CountPlayerTakeMJ(&take);
    EXPECT_EQ(take.iPlayerAction, 0);

    robot.m_iTakeCardUser = 1;
    PB_USER_LISTEN_ACT who = {9};
    robot.SetWhoOnMySelf(true);
    robot.CountPlayerCanWhoPro(&who);
    EXPECT_EQ(who.iPlayerAction, 3u) << "wind form wins on a discard even on own-draw mode";
}

TEST(RobotPolicies, KanSlot)
{
    PB_PLAYER_GUN_SELECT select = {7};
    Probe robot;
    // With seat 0 as the taker, the search looks for four equal tiles in its hand and returns a
    // slot that holds one of them.
    robot.Hand(PLAYER, {0x01, 0x05, 0x05, 0x05, 0x05, 0x21}, 0x22);
    robot.CountPlayerGun(&select);
    EXPECT_EQ(robot.GetPlayerHandCard(select.GunPlace), 0x05);

    robot.Hand(PLAYER, {0x01, 0x05, 0x21}, 0x22);
    select.GunPlace = 7;
    robot.CountPlayerGun(&select);
    EXPECT_EQ(select.GunPlace, 7) << "no kan: the script's value stays";

    // 0x61 is the pon of 0x21 (0x40 + 0x21), so the single 0x21 in the hand can be added to it.
    robot.SetPlayerOpenCard(0x61);
    robot.Hand(PLAYER, {0x01, 0x05, 0x21}, 0x22);
    robot.CountPlayerGun(&select);
    EXPECT_EQ(robot.GetPlayerHandCard(select.GunPlace), 0x21);

    // Now seat 1 was the last to take a tile, so the last discard names the kan tile and the slot
    // is where seat 0 holds it.
    robot.m_iTakeCardUser = 1;
    robot.Discard(COMPUTER, 0x05);
    robot.CountPlayerGun(&select);
    EXPECT_EQ(robot.GetPlayerHandCard(select.GunPlace), 0x05);

    robot.SetUserListenFlag(PLAYER, true);
    // For a declared hand the drawn tile decides. 0x31 has no match in the hand, so its own slot
    // 13 is returned; a drawn 0x05 gives the slot of the matching hand tile instead.
    robot.Hand(PLAYER, {0x01, 0x05, 0x21}, 0x31);
    robot.CountPlayerGun(&select);
    EXPECT_EQ(select.GunPlace, 13);
    robot.Hand(PLAYER, {0x01, 0x05, 0x21}, 0x05);
    robot.CountPlayerGun(&select);
    EXPECT_EQ(robot.GetPlayerHandCard(select.GunPlace), 0x05);
    EXPECT_NE(select.GunPlace, 13);
}

TEST(RobotPolicies, WinChoiceAndReadyKan)
{
    struct Case {
        int takeUser;
        bool whoOnMySelf;
        unsigned int expected;
    } cases[] = {{0, false, 2}, {0, true, 2}, {1, false, 3}, {1, true, 0}, {5, false, 9}};
    // A win on the own draw is 2 in both modes. A win on a discard is 3, or 0 in own-draw mode.
    // Seat 5 is neither seat, so the 9 is left as it was.
    for (const Case& c : cases) {
        Probe robot;
        robot.m_iTakeCardUser = c.takeUser;
        robot.SetWhoOnMySelf(c.whoOnMySelf);
        PB_USER_LISTEN_ACT act = {9};
        robot.CountPlayerCanWhoPro(&act);
        EXPECT_EQ(act.iPlayerAction, c.expected);
    }
    Probe robot;
    PB_USER_LISTEN_GUN gun = {9};
    robot.Hand(PLAYER, {0x01, 0x05}, 0x05);
    robot.CountPlayerListenGun(&gun);
    EXPECT_EQ(gun.iPlayerAction, 1u);
    robot.Hand(PLAYER, {0x01, 0x05}, 0x06);
    robot.CountPlayerListenGun(&gun);
    EXPECT_EQ(gun.iPlayerAction, 0u);
    // The padded hand is full of kNoTile, so comparing the drawn slot without an emptiness check
    // would find a match and grant a kan.
    robot.Hand(PLAYER, {0x01, 0x05}, kNoTile);
    robot.CountPlayerListenGun(&gun);
    EXPECT_EQ(gun.iPlayerAction, 0u) << "an empty drawn slot is no tile";
}

TEST(RobotPolicies, ChoiceStep)
{
    // A fixed seed makes the random picks below repeatable for a given C library.
    std::srand(12345);
    unsigned char none[kKindCount] = {};
    unsigned char only[kKindCount] = {};
    // Kinds count nine to a suit: 20 is 2 * 9 + 2, the tile code 0x22 expected below.
    only[20] = 1; // bamboo 3
    {
        Probe robot;
        robot.Hand(PLAYER, {0x01, 0x11, 0x21, 0x31, 0x33}, 0x05);
        robot.SetPlayerCanSo(none);
        PB_SO_MJ so = {0x42};
        robot.CountPlayerSoCard(&so);
        EXPECT_EQ(so.play, 0x42) << "nothing allowed: the script's value stays";
        robot.SetPlayerCanSo(only);
        robot.CountPlayerSoCard(&so);
        EXPECT_EQ(so.play, 0x22) << "no allowed tile in hand: the lowest allowed kind";
        unsigned char some[kKindCount] = {};
        // Kind 28 is 27 + 1, the tile 0x31, and kind 1 is the tile 0x01. Both are in the hand, so
        // over 200 rounds both should turn up and nothing else.
        some[28] = some[1] = 1;
        robot.SetPlayerCanSo(some);
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            robot.CountPlayerSoCard(&so);
            seen.insert(so.play);
        }
        EXPECT_EQ(seen, (std::set<int>{0x01, 0x31})) << "a random allowed tile of the hand";
    }
    {
        Probe robot;
        robot.Hand(PLAYER, kReadyHand);
        // The hand is ready, but neither wait is allowed and no 0x22 is held, so the lowest
        // allowed kind is again the answer.
        robot.SetPlayerCanSo(only);
        PB_SO_MJ so = {0x42};
        robot.CountPlayerSoCard(&so);
        EXPECT_EQ(so.play, 0x22);
        unsigned char wait[kKindCount] = {};
        wait[4] = 1; // the waits are 0x04 and 0x07
        wait[7] = 1;
        robot.SetPlayerCanSo(wait);
        // Neither wait is in the hand: for a ready hand an allowed wait goes before the tiles
        // held, and of two the lower is taken.
        robot.CountPlayerSoCard(&so);
        EXPECT_EQ(so.play, 0x04) << "the first wait when allowed";
    }
}

TEST(RobotPolicies, WindFormChoiceStep)
{
    std::srand(99);
    Probe robot;
    robot.m_bBFForm = true;
    robot.Hand(PLAYER, {0x30, 0x30, 0x31, 0x31, 0x32, 0x32, 0x33, 0x33, 0x05, 0x07, 0x14, 0x25, 0x34});
    unsigned char allowed[kKindCount] = {};
    // Kinds 27, 28 and 31 are the tiles 0x30, 0x31 and 0x34. Of the two allowed winds only the
    // later one, 0x31, may be answered.
    allowed[27] = allowed[28] = allowed[31] = 1;
    robot.SetPlayerCanSo(allowed);
    std::set<int> seen;
    PB_SO_MJ so = {0x42};
    for (int i = 0; i < 300; ++i) {
        // Set again in each round, so that every pick starts in the wind form whatever the call
        // before did to the flag.
        robot.m_bBFForm = true;
        robot.CountPlayerSoCard(&so);
        seen.insert(so.play);
    }
    EXPECT_EQ(seen, (std::set<int>{0x31, 0x34})) << "mostly the last wind, sometimes a dragon";
    allowed[5] = 1;
    robot.SetPlayerCanSo(allowed);
    robot.CountPlayerSoCard(&so);
    EXPECT_EQ(so.play, 0x05) << "a suit kind wins over honours";
}

TEST(RobotPolicies, LastChanceAvoidsUsedNumbers)
{
    std::srand(7);
    Probe robot;
    robot.SetLastChanceOverCard(1);
    robot.SetLastChanceOverCard(2);
    robot.SetLastChanceOverCard(3);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        // Starts at -1 in each round, so a call that wrote nothing would put -1 into the set and
        // fail the comparison.
        PB_USER_LAST_CHANCE chance = {-1};
        robot.CountLastChancePro(&chance);
        seen.insert(chance.iUserLastChoose);
    }
    // The three used numbers must be missing and the other seven all present; 500 rounds leave
    // next to no chance of one not turning up.
    EXPECT_EQ(seen, (std::set<int>{0, 4, 5, 6, 7, 8, 9}));
}

TEST(RobotPolicies, StepsThatAnswerNothing)
{
    Probe robot;
    PB_USER_DUP_CHOOSE dup = {5};
    robot.CountDoubleChooseKey(&dup);
    // The value starts at 5, so 0 shows that the step really writes an answer.
    EXPECT_EQ(dup.value, 0u);
    PB_DUP_BIG_SMALL big = {5};
    robot.CountDoubleChooseBigSmall(&big);
    EXPECT_EQ(big.value, 0u);
    PB_PLAYER_FIRST_CHANGE first = {5};
    robot.CountPlayerFirstChangeMJ(&first);
    robot.CountPlayerPon();
    // In contrast to the two steps above, this one leaves the caller's value alone.
    EXPECT_EQ(first.value, 5);
}

} // namespace
} // namespace Pelanbo
