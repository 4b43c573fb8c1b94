// The discard search: what it gives up, and that its shortcut keeps the
// answers of the plain search order.
#include "AI/Core/RobotCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace Pelanbo {
namespace {

// Besides the hands, this opens the search tables and the pruning switch, which the tests compare
// and set directly.
class Probe : public RobotCore {
public:
    using RobotCore::m_aUserCard;
    using RobotCore::m_bPruneBeforeSave;
    using RobotCore::m_search;

    // Missing tiles become empty slots and the drawn tile goes to slot 13, so an empty list gives
    // fourteen empty slots.
    void Hand(std::vector<unsigned char> tiles, unsigned char drawn = kNoTile)
    {
        tiles.resize(13, kNoTile);
        tiles.push_back(drawn);
        SetUserHandCard(PLAYER, tiles.data());
    }
};

TEST(RobotDiscardSearch, GivesUpTheLoneTile)
{
    // In the first row the drawn wind goes before the lone 0x05. The second row swaps the roles:
    // 0x36 is in the hand and 0x05 is drawn, so the answer cannot simply be the drawn slot. In the
    // third, 0x28 is the one tile outside three runs and two pairs.
    struct Case {
        std::vector<unsigned char> hand;
        unsigned char drawn;
        unsigned char expected;
    } cases[] = {
        {{0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x22, 0x22, 0x22, 0x05}, 0x33, 0x33},
        {{0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x22, 0x22, 0x22, 0x36}, 0x05, 0x36},
        {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x16, 0x17, 0x18, 0x25, 0x25, 0x31, 0x31}, 0x28, 0x28},
    };
    Probe robot;
    for (const Case& c : cases) {
        robot.Hand(c.hand, c.drawn);
        const int slot = robot.SearchDesertCard();
        // The slot is used as an index below, so its range is asserted first and a bad value ends
        // the test.
        ASSERT_GE(slot, 0);
        ASSERT_LE(slot, 13);
        EXPECT_EQ(robot.GetPlayerHandCard(slot), c.expected) << int(c.expected);
    }
}

TEST(RobotDiscardSearch, DrawnSlotWinsATieWithTheHand)
{
    Probe robot;
    robot.Hand({0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x22, 0x22, 0x22, 0x33}, 0x33);
    // 0x33 is held in slot 12 and in the drawn slot: the drawn one is given up.
    EXPECT_EQ(robot.SearchDesertCard(), 13);
}

TEST(RobotDiscardSearch, SuitWithoutTilesAddsNothing)
{
    Probe robot;
    robot.Hand({0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x30, 0x30, 0x30, 0x31}, 0x31);
    // The returned slot is of no interest here; the call is made to fill the search tables read
    // below.
    robot.SearchDesertCard();
    EXPECT_EQ(robot.m_search.suitValue[1], 0);
    EXPECT_EQ(robot.m_search.suitValue[2], 0);
    // 0xFFFF in the first entry marks a candidate list that holds nothing.
    EXPECT_EQ(robot.m_search.bestA[1][0].code, 0xFFFF);
    EXPECT_EQ(robot.m_search.bestB[2][0].code, 0xFFFF);
    // Kinds 9 to 26 belong to the two suits missing from this hand. Unused entries carry 0xFFFF
    // and are skipped, since they would otherwise pass as honours.
    for (const auto& value : robot.m_search.tileValues) {
        if (value.kind == 0xFFFF) continue;
        EXPECT_TRUE(value.kind < 9 || value.kind >= 27) << value.kind;
    }
}

TEST(RobotDiscardSearch, ManyWindsTurnOnWindForm)
{
    Probe robot;
    // Nine winds (three, three, two and one) against five other tiles switch the form on. The
    // second hand has four winds.
    robot.Hand({0x30, 0x30, 0x30, 0x31, 0x31, 0x31, 0x32, 0x32, 0x33, 0x05, 0x07, 0x14, 0x25}, 0x18);
    const int slot = robot.SearchDesertCard();
    EXPECT_TRUE(robot.GetBFForm());
    const unsigned char given = robot.GetPlayerHandCard(slot);
    EXPECT_LT(given, 0x30) << "winds are kept in wind form";
    robot.Hand({0x30, 0x30, 0x31, 0x31, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x14, 0x25}, 0x18);
    // The same robot searches again without a reset, so the form must be decided anew by this
    // search and not kept from the last one.
    robot.SearchDesertCard();
    EXPECT_FALSE(robot.GetBFForm());
}

TEST(RobotDiscardSearch, DiscardAfterClaimIsNeverTheDrawnSlot)
{
    Probe robot;
    robot.Hand({});
    // 99 is no slot number, so reading 12 afterwards proves that the call wrote its answer, even
    // for an empty hand.
    PB_DESERT2_MJ act = {99};
    robot.CountPlayerDesert2MJ(&act);
    EXPECT_EQ(act.play, 12);
    // The drawn slot stays empty, as after a claim, and the lone 0x36 has to be found among the
    // first thirteen slots.
    robot.Hand({0x00, 0x01, 0x02, 0x13, 0x14, 0x15, 0x26, 0x27, 0x28, 0x22, 0x22, 0x22, 0x36});
    robot.CountPlayerDesert2MJ(&act);
    EXPECT_EQ(robot.GetPlayerHandCard(act.play), 0x36);
}

// Saving a choice point after its repeated candidates are dropped must give
// the very same groupings and answers as the plain order.
TEST(RobotDiscardSearch, PrunedSearchKeepsThePlainAnswers)
{
    std::mt19937 rng(4107);
    Probe fast;
    Probe plain;
    // The two robots differ in this switch alone, so any difference below comes from the pruning.
    plain.m_bPruneBeforeSave = false;
    std::vector<unsigned char> wall;
    for (int k = 0; k < kKindCount; ++k)
        for (int i = 0; i < 4; ++i) wall.push_back(KindToCode(k));
    for (int round = 0; round < 600; ++round) {
        std::vector<unsigned char> tiles;
        if (round % 3 == 0) { // one suit: the deepest groupings
            const int suit = static_cast<int>(rng() % 3);
            std::vector<unsigned char> suitWall;
            for (unsigned char t : wall)
                if ((t >> 4) == suit) suitWall.push_back(t);
            std::shuffle(suitWall.begin(), suitWall.end(), rng);
            tiles.assign(suitWall.begin(), suitWall.begin() + 14);
        } else {
            std::shuffle(wall.begin(), wall.end(), rng);
            // The first fourteen tiles of the shuffled wall are dealt, so no kind can appear more
            // than four times.
            tiles.assign(wall.begin(), wall.begin() + 14);
        }
        const unsigned char drawn = tiles.back();
        tiles.pop_back();
        fast.Hand(tiles, drawn);
        plain.Hand(tiles, drawn);
        // Both robots get the same six tiles. In a mixed round, entries 20 to 25 lie behind the
        // fourteen dealt ones.
        for (int i = 0; i < 6; ++i) {
            fast.SetDolaCard(wall[20 + i]);
            plain.SetDolaCard(wall[20 + i]);
        }
        ASSERT_EQ(fast.SearchDesertCard(), plain.SearchDesertCard()) << round;
        // Equal slots could hide different groupings that happen to end in one answer, so the
        // value tables are compared byte by byte too.
        ASSERT_EQ(std::memcmp(fast.m_search.tileValues, plain.m_search.tileValues, sizeof(fast.m_search.tileValues)),
                  0);
        ASSERT_EQ(std::memcmp(fast.m_search.suitValue, plain.m_search.suitValue, sizeof(fast.m_search.suitValue)), 0);
        // Both robots are reset together, so the next round starts them from the same state.
        fast.InitVariable();
        plain.InitVariable();
    }
}

} // namespace
} // namespace Pelanbo
