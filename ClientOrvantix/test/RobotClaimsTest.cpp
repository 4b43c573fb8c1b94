// Claim tests, ready declarations and the wait lists of the mirror.
#include "AI/Core/RobotCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace Pelanbo {
namespace {

// The using declaration lifts a protected member into public view, so a test can write hand slots
// directly as well as go through the robot's calls.
class Probe : public RobotCore {
public:
    using RobotCore::m_aUserCard;

    // Pads the list to thirteen slots, then appends the drawn tile, so the drawn tile lands in
    // slot 13 however short the list is. {0x11, 0x12} becomes two tiles, eleven empty slots and an
    // empty drawn slot.
    void Hand(USER seat, std::vector<unsigned char> tiles, unsigned char drawn = kNoTile)
    {
        tiles.resize(13, kNoTile);
        tiles.push_back(drawn);
        SetUserHandCard(seat, tiles.data());
    }
};

std::vector<unsigned char> Slots(std::vector<unsigned char> tiles)
{
    tiles.resize(14, kNoTile);
    return tiles;
}

TEST(RobotClaims, ChiPonAndKanOnADiscard)
{
    Probe robot;
    // The first three rows put 0x13 at the top, in the middle and at the bottom of a run. The next
    // three fail on a gap, on another suit and on honours, which form no runs. In the last row the
    // empty slots equal the tile asked for, yet must not count as a pair.
    struct Case {
        std::vector<unsigned char> hand;
        unsigned char tile;
        bool chi, pon, kan;
    } cases[] = {
        {{0x11, 0x12}, 0x13, true, false, false},           {{0x12, 0x14}, 0x13, true, false, false},
        {{0x14, 0x15}, 0x13, true, false, false},           {{0x11, 0x15}, 0x13, false, false, false},
        {{0x02, 0x04}, 0x13, false, false, false},          {{0x31, 0x32}, 0x30, false, false, false},
        {{0x13, 0x13}, 0x13, false, true, false},           {{0x13, 0x13, 0x13}, 0x13, false, true, true},
        {{kNoTile, kNoTile}, kNoTile, false, false, false},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> hand = Slots(c.hand);
        EXPECT_EQ(robot.CanChea(hand.data(), c.tile), c.chi) << int(c.tile);
        EXPECT_EQ(robot.CanPon(hand.data(), c.tile), c.pon) << int(c.tile);
        EXPECT_EQ(robot.CanGun(hand.data(), c.tile), c.kan) << int(c.tile);
    }
}

TEST(RobotClaims, AddedKanNeedsAnOwnPon)
{
    Probe robot;
    // 0x45 is the entry that lets 0x05 be added; 0x85, 0xC5 and a plain 0x05 must not. In the
    // second row it stands behind another meld, so the check has to look past the first slot.
    const unsigned char melds[][4] = {
        {0x85, kNoTile, kNoTile, kNoTile}, {0x12, 0x45, kNoTile, kNoTile}, {0xC5, 0x05, kNoTile, kNoTile}};
    EXPECT_FALSE(robot.CanPonGun(melds[0], 0x05));
    EXPECT_TRUE(robot.CanPonGun(melds[1], 0x05));
    EXPECT_FALSE(robot.CanPonGun(melds[1], 0x15));
    EXPECT_FALSE(robot.CanPonGun(melds[2], 0x05));
}

TEST(RobotClaims, ConcealedKanIsFoundPastEmptySlots)
{
    Probe robot;
    // After a meld the sorted hand starts with empty slots.
    robot.Hand(PLAYER, {0x01, 0x07, 0x07, 0x07, 0x07, 0x21, 0x22, 0x23, 0x24, 0x25});
    // Sorting puts the three empty slots in front. Without that layout the checks below would not
    // show that the scan gets past them.
    ASSERT_EQ(robot.GetPlayerHandCard(0), kNoTile);
    const unsigned char* hand = robot.GetUserCard(0).m_aucHandCard;
    // The four 0x07 are all in the hand, so the unrelated 0x33 still gives a kan. With no drawn
    // tile the answer is no, although the same four are held.
    EXPECT_TRUE(robot.CanOnGun(hand, 0x33));
    EXPECT_FALSE(robot.CanOnGun(hand, kNoTile));
    // With three copies held, the tile passed in decides: 0x33 completes nothing, 0x07 is the
    // fourth.
    robot.Hand(PLAYER, {0x01, 0x07, 0x07, 0x07, 0x21});
    EXPECT_FALSE(robot.CanOnGun(robot.GetUserCard(0).m_aucHandCard, 0x33));
    EXPECT_TRUE(robot.CanOnGun(robot.GetUserCard(0).m_aucHandCard, 0x07));
}

TEST(RobotClaims, ReadyDeclaration)
{
    Probe robot;
    // Waiting on 0x04 or 0x07 with 0x33 drawn.
    const std::vector<unsigned char> ready = {0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26,
                                              0x27, 0x28, 0x30, 0x30, 0x05, 0x06};
    robot.Hand(PLAYER, ready, 0x33);
    // A full copy, since the probing calls work on the live hand and the comparison afterwards
    // covers every byte of the seat.
    const UserCard before = robot.GetUserCard(0);
    EXPECT_TRUE(robot.CanListen());
    unsigned char out[14];
    robot.WhichOneCanListen(0x33, out);
    // Giving up the drawn 0x33 leaves three runs, the 0x30 pair and 0x05 0x06, so the last slot
    // names 0x33 as a possible discard.
    EXPECT_EQ(out[13], 0x33);
    EXPECT_EQ(std::memcmp(&before, &robot.GetUserCard(0), sizeof(UserCard)), 0) << "the hand is restored";

    // Fourteen different tiles without two neighbours in a suit: no discard leaves a waiting hand,
    // so the output has to be filled with empty slots throughout.
    robot.Hand(PLAYER, {0x00, 0x03, 0x06, 0x10, 0x13, 0x16, 0x20, 0x23, 0x26, 0x30, 0x31, 0x32, 0x34}, 0x35);
    EXPECT_FALSE(robot.CanListen());
    robot.WhichOneCanListen(0x35, out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 14), std::vector<unsigned char>(14, kNoTile));

    // The ten tiles plus one meld would have a waiting shape, so the refusal comes from the open
    // meld 0x47 and not from the tiles.
    robot.Hand(PLAYER, {0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x30, 0x30, 0x05, 0x06}, 0x33);
    robot.SetPlayerOpenCard(0x47);
    EXPECT_FALSE(robot.CanListen()) << "only concealed kans keep the hand closed";
}

// The choices read slot by slot: put the tile into the slot and ask whether
// a declaration is possible (CanListen remembers nothing outside the call).
TEST(RobotClaims, ReadyChoicesMatchTheSlotBySlotReading)
{
    std::mt19937 rng(4103);
    Probe robot;
    std::vector<unsigned char> wall;
    for (int k = 0; k < kKindCount; ++k)
        for (int i = 0; i < 4; ++i) wall.push_back(KindToCode(k));
    for (int round = 0; round < 150; ++round) {
        std::vector<unsigned char> tiles;
        const int suit = static_cast<int>(rng() % 3);
        // Even rounds deal from the whole wall. Odd rounds keep one suit, where repeated tiles and
        // waiting hands are far more common.
        for (unsigned char t : wall)
            if (round % 2 == 0 || (t >> 4) == suit) tiles.push_back(t);
        // A shuffle written out by hand: the result depends on the generator alone, whereas
        // std::shuffle may order tiles differently in another standard library.
        for (std::size_t i = tiles.size(); i > 1; --i) std::swap(tiles[i - 1], tiles[rng() % i]);
        tiles.resize(14);
        const unsigned char drawn = tiles.back();
        tiles.pop_back();
        robot.Hand(PLAYER, tiles, drawn);
        unsigned char expected[14];
        std::memset(expected, kNoTile, sizeof(expected));
        unsigned char* hand = robot.m_aUserCard[PLAYER].m_aucHandCard;
        for (int i = 0; i < 13; ++i) {
            const unsigned char kept = hand[i];
            if (kept == kNoTile) continue;
            // The drawn tile takes the place of the kept one, which is the hand that remains after
            // discarding slot i. A yes therefore records the kept tile as a choice.
            hand[i] = drawn;
            if (robot.CanListen()) expected[i] = kept;
            // The slot is put back before the next one is tried; otherwise later answers would
            // describe a hand that was never dealt.
            hand[i] = kept;
            // A hand tile equal to the drawn one gives the same result when discarded, so the
            // drawn slot is a choice too.
            if (expected[i] == drawn) expected[13] = drawn;
        }
        if (robot.CanListen()) expected[13] = drawn;
        unsigned char out[14];
        robot.WhichOneCanListen(drawn, out);
        ASSERT_EQ(std::vector<unsigned char>(out, out + 14), std::vector<unsigned char>(expected, expected + 14))
            << round;
    }
}

TEST(RobotClaims, WaitLists)
{
    Probe robot;
    // Six pairs and a lone 0x21: the single wait is 0x21 itself, and the direct check answers 2
    // for this form.
    robot.Hand(COMPUTER, {0x00, 0x00, 0x03, 0x03, 0x11, 0x11, 0x17, 0x17, 0x25, 0x25, 0x31, 0x31, 0x21});
    robot.CheckListenCardAmount(COMPUTER);
    EXPECT_EQ(robot.CheckListen(robot.GetUserCard(1).m_aucHandCard), 2);
    EXPECT_EQ(robot.GetUserCard(1).m_ucListenCardPoint, 1);
    EXPECT_EQ(robot.GetUserCard(1).m_aucListenCard[0], 0x21);

    robot.SetUserListenFlag(COMPUTER, true);
    // This hand waits on 0x04 and 0x07. A rebuilt list would hold two entries, so a count of one
    // shows that the declared seat was left alone.
    robot.Hand(COMPUTER, {0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x30, 0x30, 0x05, 0x06});
    robot.CheckListenCardAmount(COMPUTER);
    EXPECT_EQ(robot.GetUserCard(1).m_ucListenCardPoint, 1) << "a declared seat keeps its list";
    // Seat 2 does not exist. Nothing is expected of the call except that it returns.
    robot.CheckListenCardAmount(static_cast<USER>(2));
}

TEST(RobotClaims, DrawnTileOnSeatOneWait)
{
    Probe robot;
    robot.Hand(COMPUTER, {0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x30, 0x30, 0x05, 0x06});
    // Stale slots past the count must not count as waits.
    std::memset(robot.m_aUserCard[COMPUTER].m_aucListenCard, 0x33, 13);
    robot.Hand(PLAYER, {0x10}, 0x04);
    EXPECT_FALSE(robot.CanDonDenWho()) << "seat 0 has not declared";
    robot.SetUserListenFlag(PLAYER, true);
    EXPECT_TRUE(robot.CanDonDenWho());
    // The test never calls CheckListenCardAmount, so the two waits, 0x04 and 0x07, were listed by
    // the calls above. The stale 0x33 behind them must not match the next drawn tile.
    EXPECT_EQ(robot.GetUserCard(1).m_ucListenCardPoint, 2);
    robot.Hand(PLAYER, {0x10}, 0x33);
    EXPECT_FALSE(robot.CanDonDenWho());
    robot.Hand(PLAYER, {0x10}, kNoTile);
    EXPECT_FALSE(robot.CanDonDenWho());
}

TEST(RobotClaims, SelfChecksChangeNothing)
{
    Probe robot;
    // The drawn 0x07 completes the hand, while the records below claim otherwise, so both checks
    // have something to report.
    robot.Hand(PLAYER, {0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x30, 0x30, 0x05, 0x06}, 0x07);
    robot.Hand(COMPUTER, {0x11, 0x12});
    const Probe before = robot;
    const PB_TAKE_MJ_AND_CHANGE_STEP take = {0x07, 0, 0, 1, 0, 0}; // disagrees on purpose
    robot.CheckNotifyAfterTakeMJ(&take);
    const PB_COMP_DESERT_AND_CHANGE_STEP desert = {0x04, 0, 0, 1, 1, 1};
    robot.CheckNotifyAfterComputerDesert3MJ(&desert);
    robot.CheckNotifyAfterTakeMJ(nullptr);
    for (int seat = 0; seat < 2; ++seat)
        EXPECT_EQ(std::memcmp(&before.GetUserCard(seat), &robot.GetUserCard(seat), sizeof(UserCard)), 0);
    // The disagreement is described with the tiles' names: the hand, then the tile.
    const std::string& text = robot.GetNotifyText();
    // 0x00 is the first tile of the sorted hand, and its name has to open the text at position 0.
    EXPECT_EQ(text.rfind("一萬, ", 0), 0u) << text;
    // The tail follows the slots: 0x28, 0x30, 0x30, then the drawn 0x07, then 0x04 from the second
    // record. So the text is that of the later check.
    EXPECT_NE(text.find("九索, 東, 東, 八萬, 五萬, "), std::string::npos) << text;
}

} // namespace
} // namespace Pelanbo
