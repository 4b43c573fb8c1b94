// The table mirror: encodings, the reset, and every event that changes it.
#include "AI/Core/RobotCore.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace Pelanbo {
namespace {

// Opens the table state to the tests: the helpers set up a seat in one call and read it back as
// vectors, so a whole hand or meld row compares in one expectation. The two protected members are
// made public so that a test can set states without playing the moves that lead there.
class Probe : public RobotCore {
public:
    using RobotCore::m_aUserCard;
    using RobotCore::m_iTakeCardUser;

    void Hand(USER seat, std::vector<unsigned char> tiles, unsigned char drawn = kNoTile)
    {
        // The setter gets a bare pointer, so the buffer must hold 14 slots: 13 for the hand,
        // padded with kNoTile, and the drawn tile at index 13. More than 13 tiles would be cut off
        // by the resize.
        tiles.resize(13, kNoTile);
        tiles.push_back(drawn);
        SetUserHandCard(seat, tiles.data());
    }
    void Discards(USER seat, const std::vector<unsigned char>& tiles)
    {
        for (unsigned char t : tiles) {
            // Writes straight into the row and moves its count, so the seat's hand stays as it is.
            // There is no bounds check: the caller must stay within the array.
            UserCard& card = m_aUserCard[seat];
            card.m_aucSeaCard[card.m_ucSeaCardPoint++] = t;
        }
    }
    std::vector<unsigned char> HandOf(int seat) const
    {
        const UserCard& card = GetUserCard(seat);
        return std::vector<unsigned char>(card.m_aucHandCard, card.m_aucHandCard + 14);
    }
    std::vector<unsigned char> MeldsOf(int seat) const
    {
        const UserCard& card = GetUserCard(seat);
        // Reads up to the meld count, so a stale or unset slot past it does not show here; tests
        // that care about those slots compare the whole UserCard instead.
        return std::vector<unsigned char>(card.m_aucOpenCard, card.m_aucOpenCard + card.m_ucOpenCardPoint);
    }
};

// Hand slots as SortCard leaves them: empty slots first, then ascending.
std::vector<unsigned char> Sorted(std::vector<unsigned char> tiles, unsigned char drawn = kNoTile)
{
    // Takes at most 13 tiles: the subtraction is unsigned and would wrap with more. Three tiles
    // give ten empty slots, the tiles in slots 10 to 12 and the drawn one in slot 13.
    std::vector<unsigned char> slots(13 - tiles.size(), kNoTile);
    std::sort(tiles.begin(), tiles.end());
    slots.insert(slots.end(), tiles.begin(), tiles.end());
    slots.push_back(drawn);
    return slots;
}

// Runs the call and checks all four parts of the exception. The line is compared as a fixed
// number, so a test has to name the same value that the throwing code reports.
void ExpectNotImplemented(const std::function<void()>& call, unsigned int line, const char* function)
{
    try {
        call();
        // Reached when the call returns normally. The failure is recorded and the test goes on, so
        // later state checks still run.
        ADD_FAILURE() << function << " did not throw";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ(e.GetLine(), line);
        EXPECT_EQ(e.GetFile(), "ClientOrvantix/src/AI/RobotAI");
        EXPECT_EQ(e.GetFunction(), function);
        EXPECT_EQ(e.GetText(), "Not implemented");
    }
}

TEST(RobotMirroring, FreshTableIsEmpty)
{
    Probe robot;
    // The table is dirtied first, so that the checks below depend on InitVariable and not just on
    // the state after construction.
    robot.SetDolaCard(0x05);
    robot.Hand(PLAYER, {0x01, 0x02});
    robot.SetUserListenFlag(1, true);
    robot.InitVariable();
    for (int seat = 0; seat < 2; ++seat) {
        const UserCard& card = robot.GetUserCard(seat);
        EXPECT_EQ(robot.HandOf(seat), std::vector<unsigned char>(14, kNoTile));
        // The counts are promoted to int before the addition, so the sum cannot wrap and is 0 just
        // when all three are 0.
        EXPECT_EQ(card.m_ucOpenCardPoint + card.m_ucSeaCardPoint + card.m_ucListenCardPoint, 0);
        EXPECT_FALSE(card.m_bListenFlag);
    }
    EXPECT_EQ(robot.GetDolaCardPoint(), 0);
    EXPECT_EQ(robot.GetDolaCards()[0], kNoTile);
    EXPECT_FALSE(robot.GetPlayerCanGun());
    EXPECT_EQ(robot.GetTakeCardUser(), 0);
}

TEST(RobotMirroring, SortPutsEmptySlotsFirstAndKeepsTheDrawnTile)
{
    Probe robot;
    std::vector<unsigned char> tiles = {0x21, kNoTile, 0x05, 0x30, kNoTile};
    tiles.resize(13, kNoTile);
    // The drawn tile is lower than the tiles in the hand, so a sort that ran over all 14 slots
    // would move it away from slot 13.
    tiles.push_back(0x01);
    robot.SetUserHandCard(PLAYER, tiles.data());
    EXPECT_EQ(robot.HandOf(0), Sorted({0x05, 0x21, 0x30}, 0x01));
}

TEST(RobotMirroring, KindsOfCodes)
{
    Probe robot;
    auto* listener = new Nodrik::Trace::BufferQueueListener;
    Nodrik::Trace::ListenerHolder holder(listener, Nodrik::Trace::LEVEL_WARNING);
    // The results fit nine kinds for each step of the high digit plus the low digit: 0x36 gives 3
    // * 9 + 6 = 33 and 0x12 gives 1 * 9 + 2 = 11.
    EXPECT_EQ(robot.Normalize(0x36), 33);
    EXPECT_EQ(robot.Normalize(0x46), 6) << "a pon code gives its tile's kind";
    EXPECT_EQ(robot.Normalize(0x12), 11) << "a run code gives its lowest tile's kind";
    // Read before the bad code is tried, so this batch covers the three valid codes alone and
    // shows that they log no warning.
    auto quiet = listener->ReadMessages();
    EXPECT_TRUE(quiet.IsEmpty());
    // An overflowing code still returns a number: 42 is 3 * 9 + 15, which is what 0x3f without the
    // two top bits gives. A caller that indexes by kind must not rely on the warning to stop it.
    EXPECT_EQ(robot.Normalize(255), 42);
    auto warned = listener->ReadMessages();
    ASSERT_TRUE(warned.MoveNext());
    EXPECT_EQ(warned.Current(), "[Normalize] Overflow. card=0xff");
    EXPECT_EQ(KindToCode(33), 0x36);
}

TEST(RobotMirroring, DrawsOfTheTwoSeats)
{
    Probe robot;
    robot.SetUserTakeCard(1, 0x15);
    EXPECT_EQ(robot.GetUserCard(1).m_aucHandCard[13], kNoTile) << "seat 1's draw is hidden";
    // Seat 0's ready flag is what uncovers seat 1: the same draw that left slot 13 empty before is
    // now stored.
    robot.SetUserListenFlag(0, true);
    robot.SetUserTakeCard(1, 0x15);
    EXPECT_EQ(robot.GetUserCard(1).m_aucHandCard[13], 0x15);
    robot.SetUserTakeCard(0, 0x22);
    EXPECT_EQ(robot.GetUserCard(0).m_aucHandCard[13], 0x22);
    EXPECT_EQ(robot.GetTakeCardUser(), 0);
    // A seat number outside the table is still recorded as the taker, but no hand is written: seat
    // 0 keeps the 0x22 it drew before.
    robot.SetUserTakeCard(7, 0x23);
    EXPECT_EQ(robot.GetTakeCardUser(), 7);
    EXPECT_EQ(robot.GetUserCard(0).m_aucHandCard[13], 0x22);
}

TEST(RobotMirroring, AppendsStopAtTheirLimits)
{
    Probe robot;
    // Ten appends for nine places. The value at index 8 stays 8, so the tenth is dropped and does
    // not overwrite the last one.
    for (int i = 0; i < 10; ++i) robot.SetDolaCard(i);
    EXPECT_EQ(robot.GetDolaCardPoint(), 9);
    EXPECT_EQ(robot.GetDolaCards()[8], 8);
    for (int i = 0; i < 5; ++i) robot.SetPlayerOpenCard(static_cast<unsigned char>(0x40 + i));
    EXPECT_EQ(robot.MeldsOf(0), (std::vector<unsigned char>{0x40, 0x41, 0x42, 0x43}));
    robot.Hand(PLAYER, {0x01, 0x02, 0x03});
    // The three tiles are gone after three discards, yet the count goes on to 20: discarding an
    // empty slot also takes a place in the row. The 21st call is the one that finds it full.
    for (int i = 0; i < 21; ++i) robot.SetPlayerDesert2MJ(12);
    EXPECT_EQ(robot.GetUserCard(0).m_ucSeaCardPoint, 20);
}

TEST(RobotMirroring, OwnDiscards)
{
    Probe robot;
    // Four tiles sort into slots 9 to 12, so slot 10 holds 0x05. Discarding it leaves a hole for
    // the drawn 0x33, which the sort then puts in slot 12, where the second discard finds it.
    robot.Hand(PLAYER, {0x01, 0x05, 0x08, 0x11}, 0x33);
    robot.SetPlayerDesert1MJ(10); // 0x05
    EXPECT_EQ(robot.HandOf(0), Sorted({0x01, 0x08, 0x11, 0x33}));
    EXPECT_EQ(robot.GetUserCard(0).m_aucSeaCard[0], 0x05);
    robot.SetPlayerDesert2MJ(12); // 0x33
    EXPECT_EQ(robot.HandOf(0), Sorted({0x01, 0x08, 0x11}));
    EXPECT_EQ(robot.GetUserCard(0).m_ucSeaCardPoint, 2);
}

TEST(RobotMirroring, ChiMakesTheRunAroundTheHandTile)
{
    struct Case {
        unsigned char handTile;
        unsigned char discard;
        unsigned char run;
        std::vector<unsigned char> left;
    } cases[] = {
        {0x13, 0x12, 0x12, {0x15, 0x20}}, // discard below: 0x12 0x13 0x14
        {0x13, 0x14, 0x13, {0x14, 0x20}}, // discard in the middle: 0x13 0x14 0x15
        {0x13, 0x15, 0x13, {0x15, 0x20}}, // discard on top: 0x13 0x14 0x15
    };
    for (const Case& c : cases) {
        Probe robot;
        robot.Hand(PLAYER, {0x13, 0x14, 0x15, 0x20});
        // The older 0x31 shows that the claim takes the last discard and leaves the rest: the
        // count drops from 2 to 1 and the freed slot is set back to kNoTile.
        robot.Discards(COMPUTER, {0x31, c.discard});
        // The position names the lower of the two hand tiles that go into the run. The code finds
        // the other one from the discard: with 0x14 discarded, 0x13 needs 0x15, so 0x14 stays in
        // the hand.
        const int pos = 9; // 0x13
        ASSERT_EQ(robot.GetPlayerHandCard(pos), c.handTile);
        robot.SetPlayerAction(0, pos);
        EXPECT_EQ(robot.MeldsOf(0), std::vector<unsigned char>{c.run}) << int(c.discard);
        EXPECT_EQ(robot.GetUserCard(0).m_aucCheaCard[0], c.discard);
        EXPECT_EQ(robot.HandOf(0), Sorted(c.left)) << int(c.discard);
        EXPECT_EQ(robot.GetUserCard(1).m_ucSeaCardPoint, 1);
        EXPECT_EQ(robot.GetUserCard(1).m_aucSeaCard[1], kNoTile);
    }
}

TEST(RobotMirroring, ChiThatMakesNoRunChangesNothing)
{
    // Slot 12 holds 0x18. With 0x16 the run would need 0x17, which is not held; 0x33 is an honour,
    // and 0x23 belongs to another suit.
    for (unsigned char discard : {0x16, 0x33, 0x23}) {
        Probe robot;
        robot.Hand(PLAYER, {0x13, 0x14, 0x18});
        robot.Discards(COMPUTER, {discard});
        const Probe before = robot;
        ExpectNotImplemented([&] { robot.SetPlayerAction(0, 12); }, 698, "SetPlayerAction");
        // The raw compare also covers slots past the counts. A refused claim must leave both seats
        // as they were, with no tile or discard already taken when the exception leaves the call.
        EXPECT_EQ(std::memcmp(&before.GetUserCard(0), &robot.GetUserCard(0), sizeof(UserCard)), 0);
        EXPECT_EQ(std::memcmp(&before.GetUserCard(1), &robot.GetUserCard(1), sizeof(UserCard)), 0);
    }
    Probe edge; // 9 dots and 8 dots would need a 10
    edge.Hand(PLAYER, {0x18});
    edge.Discards(COMPUTER, {0x17});
    ExpectNotImplemented([&] { edge.SetPlayerAction(0, 12); }, 698, "SetPlayerAction");
    EXPECT_EQ(edge.GetUserCard(1).m_ucSeaCardPoint, 1);
}

TEST(RobotMirroring, PonTakesTwoCopies)
{
    Probe robot;
    // Three copies are held, but a pon uses two of them with the discard, so one 0x05 must remain.
    // The meld code is 0x40 + 0x05 = 0x45.
    robot.Hand(PLAYER, {0x05, 0x05, 0x05, 0x21});
    robot.Discards(COMPUTER, {0x05});
    robot.SetPlayerAction(1, 9);
    EXPECT_EQ(robot.MeldsOf(0), std::vector<unsigned char>{0x45});
    EXPECT_EQ(robot.HandOf(0), Sorted({0x05, 0x21}));
    EXPECT_EQ(robot.GetUserCard(1).m_ucSeaCardPoint, 0);
}

TEST(RobotMirroring, Kans)
{
    { // exposed kan on seat 1's discard; the drawn tile fills the hole
        Probe robot;
        // The number of copies held picks the kind of kan: three and a matching last discard make
        // the exposed one, coded 0x80 + 0x07 = 0x87.
        robot.Hand(PLAYER, {0x07, 0x07, 0x07, 0x11}, 0x25);
        robot.Discards(COMPUTER, {0x07});
        robot.SetPlayerAction(2, 9);
        EXPECT_EQ(robot.MeldsOf(0), std::vector<unsigned char>{0x87});
        EXPECT_EQ(robot.HandOf(0), Sorted({0x11, 0x25}));
        EXPECT_EQ(robot.GetUserCard(1).m_ucSeaCardPoint, 0);
    }
    { // concealed kan of four in the hand, another tile drawn
        Probe robot;
        // Four copies need no discard and get the code 0xC0 + 0x07 = 0xC7. The drawn 0x25 moves
        // into the hand, which leaves slot 13 empty.
        robot.Hand(PLAYER, {0x07, 0x07, 0x07, 0x07, 0x11}, 0x25);
        robot.SetPlayerAction(2, 8);
        EXPECT_EQ(robot.MeldsOf(0), std::vector<unsigned char>{0xC7});
        EXPECT_EQ(robot.HandOf(0), Sorted({0x11, 0x25}));
    }
    { // concealed kan completed by the drawn tile
        Probe robot;
        robot.Hand(PLAYER, {0x07, 0x07, 0x07, 0x11}, 0x07);
        // Slot 13 is a valid position too: the drawn tile counts as the fourth copy next to the
        // three in the hand.
        robot.SetPlayerAction(2, 13);
        EXPECT_EQ(robot.MeldsOf(0), std::vector<unsigned char>{0xC7});
        EXPECT_EQ(robot.HandOf(0), Sorted({0x11}));
    }
    { // added kan on an own pon
        Probe robot;
        // The pon 0x47 is rewritten as 0x87 in its own place, so the meld count stays 1 when the
        // fourth tile joins it.
        robot.SetPlayerOpenCard(0x47);
        robot.Hand(PLAYER, {0x07, 0x11}, 0x25);
        robot.SetPlayerAction(2, 11);
        EXPECT_EQ(robot.MeldsOf(0), std::vector<unsigned char>{0x87});
        EXPECT_EQ(robot.HandOf(0), Sorted({0x11, 0x25}));
    }
    { // a single tile without its pon: only the sort
        Probe robot;
        robot.Hand(PLAYER, {0x07, 0x11}, 0x25);
        // Nothing is melded here, so the drawn tile stays in slot 13, unlike in the kans above,
        // where it moves into the hand.
        robot.SetPlayerAction(2, 11);
        EXPECT_TRUE(robot.MeldsOf(0).empty());
        EXPECT_EQ(robot.HandOf(0), Sorted({0x07, 0x11}, 0x25));
    }
}

TEST(RobotMirroring, KanThatTheGameCouldNotGrantThrows)
{
    Probe twice;
    // Two copies match none of the kans: too few for the exposed or concealed one, too many for
    // the single tile that is added to a pon.
    twice.Hand(PLAYER, {0x07, 0x07, 0x11});
    ExpectNotImplemented([&] { twice.SetPlayerAction(2, 10); }, 698, "SetPlayerAction");

    Probe wrongDiscard; // three held, but seat 1's last discard is another tile
    wrongDiscard.Hand(PLAYER, {0x07, 0x07, 0x07, 0x11});
    // The matching 0x07 lies one place back. The last discard, 0x12, decides, so the older tile
    // must not be taken.
    wrongDiscard.Discards(COMPUTER, {0x07, 0x12});
    const Probe before = wrongDiscard;
    ExpectNotImplemented([&] { wrongDiscard.SetPlayerAction(2, 9); }, 698, "SetPlayerAction");
    EXPECT_EQ(std::memcmp(&before.GetUserCard(0), &wrongDiscard.GetUserCard(0), sizeof(UserCard)), 0);
    EXPECT_EQ(std::memcmp(&before.GetUserCard(1), &wrongDiscard.GetUserCard(1), sizeof(UserCard)), 0);

    Probe other;
    other.Hand(PLAYER, {0x07});
    // An action number outside 0 to 2 neither throws nor changes the hand.
    other.SetPlayerAction(5, 12);
    EXPECT_EQ(other.HandOf(0), Sorted({0x07}));
}

TEST(RobotMirroring, SeatOneMoves)
{
    Probe robot;
    robot.Hand(COMPUTER, {0x01, 0x02, 0x04, 0x05, 0x05, 0x33}, 0x28);
    // Takes a tile code, where seat 0's discards take a slot number. The drawn 0x28 then moves
    // into the hand.
    robot.CountComputerDesertMJ(0x33);
    EXPECT_EQ(robot.HandOf(1), Sorted({0x01, 0x02, 0x04, 0x05, 0x05, 0x28}));
    EXPECT_EQ(robot.GetUserCard(1).m_aucSeaCard[0], 0x33);

    robot.Discards(PLAYER, {0x03});
    // The first value is the lowest tile of the run. With the discard 0x03 the run is 0x01 0x02
    // 0x03, so 0x01 and 0x02 leave the hand. These steps share one robot, so each starts from the
    // hand the one before it left.
    const PB_COMP_ACT_MJ_AND_STEP chi = {0x01, 0, 0, 0, 0};
    robot.CountComputerCheaMJ(&chi);
    EXPECT_EQ(robot.MeldsOf(1), std::vector<unsigned char>{0x01});
    EXPECT_EQ(robot.GetUserCard(1).m_aucCheaCard[0], 0x03);
    EXPECT_EQ(robot.HandOf(1), Sorted({0x04, 0x05, 0x05, 0x28}));
    EXPECT_EQ(robot.GetUserCard(0).m_ucSeaCardPoint, 0);

    robot.Discards(PLAYER, {0x05});
    const PB_COMP_ACT_MJ_AND_STEP pon = {0x05, 0, 0, 0, 0};
    robot.CountComputerPonMJ(&pon);
    EXPECT_EQ(robot.MeldsOf(1), (std::vector<unsigned char>{0x01, 0x45}));
    EXPECT_EQ(robot.HandOf(1), Sorted({0x04, 0x28}));
}

TEST(RobotMirroring, SeatOneConcealedKan)
{
    Probe robot;
    robot.Hand(COMPUTER, {0x16, 0x16, 0x16, 0x16, 0x01, 0x30}, 0x22);
    // The second value picks the kind of kan, 0 for the concealed one. The old draw 0x22 goes into
    // the hand first, then 0x29 takes the drawn slot and 0x11 is added to the dola tiles.
    const PB_COMP_ACT_MJ_AND_STEP kan = {0x16, 0, 0x29, 0x11, 0};
    robot.CountComputerGunMJ(&kan);
    EXPECT_EQ(robot.MeldsOf(1), std::vector<unsigned char>{0xD6});
    EXPECT_EQ(robot.HandOf(1), Sorted({0x01, 0x22, 0x30}, 0x29));
    EXPECT_EQ(robot.GetDolaCardPoint(), 1);
    EXPECT_EQ(robot.GetDolaCards()[0], 0x11);

    Probe added;
    added.Hand(COMPUTER, {0x16, 0x01}, 0x30);
    // The pon is written by hand because SetPlayerOpenCard fills seat 0's melds. 0x56 is 0x40 +
    // 0x16 and becomes 0x80 + 0x16 = 0x96.
    added.m_aUserCard[COMPUTER].m_aucOpenCard[0] = 0x56;
    added.m_aUserCard[COMPUTER].m_ucOpenCardPoint = 1;
    const PB_COMP_ACT_MJ_AND_STEP upgrade = {0x16, 1, 0x29, 0x11, 0};
    added.CountComputerGunMJ(&upgrade);
    EXPECT_EQ(added.MeldsOf(1), std::vector<unsigned char>{0x96});
    EXPECT_EQ(added.HandOf(1), Sorted({0x01, 0x30}, 0x29));
}

TEST(RobotMirroring, SeatOneKanOfUnknownModeChangesNothing)
{
    Probe robot;
    robot.Hand(COMPUTER, {0x16, 0x16, 0x16, 0x16, 0x01}, 0x22);
    const Probe before = robot;
    // Mode 2 is neither of the two known kinds. The call returns without throwing, and the new
    // draw and dola tile in the message are ignored as well.
    const PB_COMP_ACT_MJ_AND_STEP kan = {0x16, 2, 0x29, 0x11, 0};
    robot.CountComputerGunMJ(&kan);
    EXPECT_EQ(std::memcmp(&before.GetUserCard(1), &robot.GetUserCard(1), sizeof(UserCard)), 0);
    EXPECT_EQ(robot.GetDolaCardPoint(), 0);
}

TEST(RobotMirroring, ReadyDeclarationRevealsSeatOne)
{
    Probe robot;
    PB_STILL_LISTEN listen = {};
    listen.IfStillListen = 1;
    // The zeros from the initializer would not do as filler, because 0x00 is itself a tile code;
    // unused places have to hold kNoTile.
    std::memset(listen.UserListenMJ, kNoTile, sizeof(listen.UserListenMJ));
    listen.UserListenMJ[0] = 0x02;
    listen.UserListenMJ[1] = 0x05;
    std::memset(listen.CompPlay, kNoTile, sizeof(listen.CompPlay));
    listen.CompPlay[0] = 0x31;
    listen.CompPlay[1] = 0x11;
    const unsigned char open[4] = {0x45, 0x12, kNoTile, kNoTile};
    // The claimed tiles run parallel to the melds: the run 0x12 is at index 1, so its 0x13 must be
    // at index 1 as well.
    const unsigned char chea[4] = {kNoTile, 0x13, kNoTile, kNoTile};
    std::memcpy(listen.CompOpen, open, 4);
    std::memcpy(listen.CompChea, chea, 4);
    robot.SetPlayerListenCard(&listen);
    EXPECT_TRUE(robot.GetUserCard(0).m_bListenFlag);
    EXPECT_EQ(robot.GetUserCard(0).m_ucListenCardPoint, 2);
    EXPECT_EQ(robot.HandOf(1), Sorted({0x11, 0x31}));
    EXPECT_EQ(robot.MeldsOf(1), (std::vector<unsigned char>{0x45, 0x12})) << "the meld count follows the melds written";
    EXPECT_EQ(robot.GetUserCard(1).m_aucCheaCard[1], 0x13);
    // Lands in seat 0's first meld place, which shows that writing seat 1's two melds did not move
    // seat 0's count.
    robot.SetPlayerOpenCard(0x50);
    EXPECT_EQ(robot.MeldsOf(0), std::vector<unsigned char>{0x50});
}

TEST(RobotMirroring, SeatExchange)
{
    struct Case {
        bool listenAfter;
        int takeUser;
    } cases[] = {{false, 0}, {true, 0}, {true, 1}};
    for (const Case& c : cases) {
        Probe robot;
        robot.Hand(PLAYER, {0x01, 0x02, 0x03}, 0x21);
        // Set on seat 1 before the exchange but felt on seat 0 after it: the expectations below
        // then treat seat 0 as ready, which uncovers seat 1's hand and switches the kan flag.
        robot.SetUserListenFlag(COMPUTER, c.listenAfter);
        robot.m_iTakeCardUser = c.takeUser;
        robot.SetPlayerOpenCard(0x44);
        PB_INIT_DONDEN donden = {};
        std::memset(donden.play, kNoTile, sizeof(donden.play));
        donden.play[0] = 0x33;
        donden.play[5] = 0x12;
        const unsigned char open[4] = {0x57, kNoTile, kNoTile, kNoTile};
        std::memcpy(donden.open, open, 4);
        std::memset(donden.chea, kNoTile, 4);
        donden.ucCanGun = 1;
        donden.ucIfListenGun = 0;
        donden.ucCanWho = 1;
        robot.CountPlayerDonden(&donden);
        EXPECT_EQ(robot.MeldsOf(0), std::vector<unsigned char>{0x57});
        EXPECT_EQ(robot.MeldsOf(1), std::vector<unsigned char>{0x44});
        // The drawn tile belongs to the seat that took it, not to the hand that moves: seat 0
        // keeps 0x21 if it drew, otherwise the tile goes over with the old hand.
        const unsigned char drawn = c.takeUser == 0 ? 0x21 : kNoTile;
        EXPECT_EQ(robot.HandOf(0), Sorted({0x12, 0x33}, drawn));
        if (c.listenAfter)
            EXPECT_EQ(robot.HandOf(1), Sorted({0x01, 0x02, 0x03}, c.takeUser == 0 ? kNoTile : 0x21));
        else
            EXPECT_EQ(robot.HandOf(1), std::vector<unsigned char>(14, kNoTile));
        // The two kan flags in the message differ on purpose, so the result shows which was used:
        // 1 for an undeclared hand, 0 for a declared one.
        EXPECT_EQ(robot.GetPlayerCanGun(), !c.listenAfter);
        EXPECT_TRUE(robot.GetPlayerCanWho());
        EXPECT_FALSE(robot.GetPlayerCanChi());
    }
}

TEST(RobotMirroring, GrantedClaims)
{
    Probe robot;
    const PB_TAKE_MJ_AND_CHANGE_STEP take = {0x05, 0, 1, 1, 0, 0};
    robot.SetPlayerCanDo(PLAYER, &take);
    EXPECT_TRUE(robot.GetPlayerCanWho());
    EXPECT_TRUE(robot.GetPlayerCanGun());
    robot.SetUserListenFlag(0, true);
    // The same message gives a different answer now, since the ready flag is looked at when the
    // claims are stored and not when they are read.
    robot.SetPlayerCanDo(PLAYER, &take);
    EXPECT_FALSE(robot.GetPlayerCanGun()) << "a declared hand uses the ready-hand kan flag";
    robot.SetPlayerCanDo(COMPUTER, &take);
    EXPECT_FALSE(robot.GetPlayerCanGun());

    const PB_COMP_DESERT_AND_CHANGE_STEP desert = {0x05, 0, 0, 1, 1, 0};
    robot.SetPlayerCanDo(PLAYER, &desert);
    EXPECT_FALSE(robot.GetPlayerCanChi()) << "only for seat 1's discard";
    robot.SetPlayerCanDo(COMPUTER, &desert);
    EXPECT_TRUE(robot.GetPlayerCanChi());
    EXPECT_TRUE(robot.GetPlayerCanPon());
    // The win granted by the earlier message does not carry over: the new step replaces the old
    // claims.
    EXPECT_FALSE(robot.GetPlayerCanWho());
    EXPECT_FALSE(robot.GetPlayerCanListen());
}

} // namespace
} // namespace Pelanbo
