// Win and wait detection against an independent brute force.
#include "AI/Core/HandShape.h"
#include "AI/Core/RobotCore.h"

#include "TestSupport/HandShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace Pelanbo {
namespace {

class Probe : public RobotCore {
public:
    using RobotCore::m_aUserCard;
};

// Count vectors of kKindCount entries are handed to the brute force, so both sides must agree on
// how many kinds there are.
static_assert(kKindCount == TestSupport::kHandKinds, "the brute force counts the robot's kinds");

// Counts kinds held exactly twice, so four copies of one kind do not pass as two pairs.
bool BruteSevenPairs(const std::vector<int>& c)
{
    return std::count(c.begin(), c.end(), 2) == 7;
}

// Expects fourteen tiles: thirteen kinds present and one of them doubled already use up the hand,
// so no other tile needs to be ruled out.
bool BruteOrphans(const std::vector<int>& c)
{
    int present = 0, twice = 0;
    for (unsigned char k : kOrphanKinds) {
        present += c[k] > 0;
        twice += c[k] == 2;
    }
    return present == 13 && twice == 1;
}

// Lists the tiles in rising kind order, so the last one is of the highest kind held. RobotWins
// takes that one as the winning tile.
std::vector<unsigned char> ToTiles(const std::vector<int>& counts)
{
    std::vector<unsigned char> tiles;
    for (int k = 0; k < kKindCount; ++k)
        for (int i = 0; i < counts[k]; ++i) tiles.push_back(KindToCode(k));
    return tiles;
}

// Every multiset of `size` tiles over kinds [first, first+9) with at most 4 of a kind.
void ForEachOneSuitHand(int first, int size, const std::function<void(const std::vector<int>&)>& visit)
{
    std::vector<int> c(kKindCount, 0);
    // Picks zero to four copies for each rank, never more than are left, and reports a hand when
    // nine ranks have used up the size exactly. The lambda is stored in a std::function because it
    // calls itself. The visitor sees one shared vector that later steps overwrite, so it must copy
    // what it changes or keeps.
    std::function<void(int, int)> walk = [&](int rank, int left) {
        if (rank == 9) {
            if (left == 0) visit(c);
            return;
        }
        for (int n = 0; n <= std::min(4, left); ++n) {
            c[first + rank] = n;
            walk(rank + 1, left - n);
        }
        c[first + rank] = 0;
    };
    walk(0, size);
}

std::vector<int> RandomHand(std::mt19937& rng, int size)
{
    // This wall holds kind numbers, not tile codes, because the result is a count per kind.
    std::vector<unsigned char> wall;
    for (int k = 0; k < kKindCount; ++k)
        for (int i = 0; i < 4; ++i) wall.push_back(static_cast<unsigned char>(k));
    std::shuffle(wall.begin(), wall.end(), rng);
    std::vector<int> c(kKindCount, 0);
    for (int i = 0; i < size; ++i) ++c[wall[i]];
    return c;
}

// Hands that lean to a few neighbouring kinds, where waits are common.
std::vector<int> ClusteredHand(std::mt19937& rng, int size)
{
    std::vector<int> c(kKindCount, 0);
    const int suit = static_cast<int>(rng() % 4);
    int placed = 0;
    while (placed < size) {
        int kind;
        // One draw in four takes any kind; the others stay in the chosen suit, where suit 3 stands
        // for the seven honours, kinds 27 to 33.
        if (rng() % 4 == 0)
            kind = static_cast<int>(rng() % kKindCount);
        else
            kind = suit == 3 ? 27 + static_cast<int>(rng() % 7) : suit * 9 + static_cast<int>(rng() % 9);
        // A fifth copy is refused and drawn again without being counted. The loop still ends, as
        // the free draws can reach a kind with room.
        if (c[kind] == 4) continue;
        ++c[kind];
        ++placed;
    }
    return c;
}

// Tries the three forms in a fixed order: groups with a pair, seven pairs, then orphans. The first
// form that yields a wait ends the search, so waits of different forms are never merged.
std::vector<unsigned char> ExpectedWaits(const std::vector<int>& c)
{
    std::vector<unsigned char> waits;
    std::vector<int> with = c;
    for (int k = 0; k < kKindCount; ++k) {
        // With four copies held there is no fifth to wait for.
        if (c[k] == 4) continue;
        ++with[k];
        if (TestSupport::IsPairAndGroups(with)) waits.push_back(KindToCode(k));
        --with[k];
    }
    if (!waits.empty()) return waits;
    // Six pairs and one single make thirteen tiles, and the single is the wait.
    if (std::count(c.begin(), c.end(), 2) == 6 && std::count(c.begin(), c.end(), 1) == 1)
        return {KindToCode(static_cast<int>(std::find(c.begin(), c.end(), 1) - c.begin()))};
    int present = 0, twice = 0;
    for (unsigned char k : kOrphanKinds) {
        present += c[k] > 0;
        twice += c[k] == 2;
    }
    const int orphanTiles = [&] {
        int n = 0;
        for (unsigned char k : kOrphanKinds) n += c[k];
        return n;
    }();
    // One of each orphan waits on all thirteen. With twelve kinds present and one doubled, the
    // wait is the absent kind; the loop below relies on kOrphanKinds and kOrphanCodes having the
    // same order.
    if (orphanTiles == 13 && present == 13) return std::vector<unsigned char>(kOrphanCodes, kOrphanCodes + 13);
    if (orphanTiles == 13 && present == 12 && twice == 1)
        for (int i = 0; i < 13; ++i)
            if (c[kOrphanKinds[i]] == 0) return {kOrphanCodes[i]};
    return {};
}

std::vector<unsigned char> RobotWaits(Probe& robot, const std::vector<int>& c)
{
    std::vector<unsigned char> tiles = ToTiles(c);
    tiles.resize(14, kNoTile);
    // One robot serves thousands of hands, so it is reset before each of them.
    robot.InitVariable();
    robot.SetUserHandCard(COMPUTER, tiles.data());
    robot.CheckListenCardAmount(COMPUTER);
    const UserCard& card = robot.GetUserCard(1);
    // The count decides how much of the list is valid; entries behind it are not read.
    return std::vector<unsigned char>(card.m_aucListenCard, card.m_aucListenCard + card.m_ucListenCardPoint);
}

// Splits fourteen tiles into a hand of thirteen and the tile it wins on, leaving the drawn slot
// empty. The hand must not be empty, since the last tile is taken off.
bool RobotWins(Probe& robot, const std::vector<int>& c14)
{
    std::vector<unsigned char> tiles = ToTiles(c14);
    const unsigned char last = tiles.back();
    tiles.pop_back();
    tiles.resize(14, kNoTile);
    robot.InitVariable();
    robot.SetUserHandCard(PLAYER, tiles.data());
    return robot.CanWin(last, true, false);
}

// Narrows the counts to the byte array the shape checks read. The returned vector is a temporary,
// so its data pointer is good only within the calling expression.
std::vector<unsigned char> Counts(const std::vector<int>& c)
{
    return std::vector<unsigned char>(c.begin(), c.end());
}

TEST(RobotHandShape, CompleteGroupsMatchBruteForceOnEveryOneSuitHand)
{
    int checked = 0;
    // CheckFourOk looks for groups without a pair, hence sizes that divide by three.
    for (int size : {3, 6, 9, 12}) {
        ForEachOneSuitHand(9, size, [&](const std::vector<int>& c) {
            std::vector<int> copy = c;
            // A failed assertion inside the lambda leaves this one visit, not the whole
            // enumeration. Such a hand is not counted below.
            ASSERT_EQ(CheckFourOk(Counts(c).data()), TestSupport::SplitsIntoGroups(copy)) << "size " << size;
            ++checked;
        });
    }
    // Guards against an enumeration that visits next to nothing and so passes without testing.
    EXPECT_GT(checked, 1000);
}

TEST(RobotHandShape, WinsMatchBruteForceOnEveryOneSuitHand)
{
    Probe robot;
    for (int first : {0, 18}) {
        ForEachOneSuitHand(first, 14, [&](const std::vector<int>& c) {
            const bool expected = TestSupport::IsPairAndGroups(c) || BruteSevenPairs(c);
            // CheckWho34 knows a pair with groups and nothing else, while the robot also accepts
            // seven pairs. Thirteen orphans cannot occur in one suit.
            ASSERT_EQ(CheckWho34(Counts(c).data()), TestSupport::IsPairAndGroups(c));
            ASSERT_EQ(RobotWins(robot, c), expected);
        });
    }
}

TEST(RobotHandShape, WaitsMatchBruteForceOnEveryOneSuitHand)
{
    Probe robot;
    ForEachOneSuitHand(9, 13, [&](const std::vector<int>& c) {
        ASSERT_EQ(RobotWaits(robot, c), ExpectedWaits(c)) << ::testing::PrintToString(ToTiles(c));
    });
}

TEST(RobotHandShape, WinsAndWaitsMatchBruteForceOnSeededMixedHands)
{
    Probe robot;
    std::mt19937 rng(20261226);
    for (int i = 0; i < 10000; ++i) {
        // Odd steps deal from a full wall, even steps cluster the tiles, because a random hand
        // seldom wins or waits.
        const std::vector<int> c14 = i % 2 ? RandomHand(rng, 14) : ClusteredHand(rng, 14);
        ASSERT_EQ(RobotWins(robot, c14), TestSupport::IsPairAndGroups(c14) || BruteSevenPairs(c14) || BruteOrphans(c14))
            << ::testing::PrintToString(ToTiles(c14));
        const std::vector<int> c13 = i % 2 ? RandomHand(rng, 13) : ClusteredHand(rng, 13);
        ASSERT_EQ(RobotWaits(robot, c13), ExpectedWaits(c13)) << ::testing::PrintToString(ToTiles(c13));
    }
}

TEST(RobotHandShape, ThirteenOrphansWaits)
{
    Probe robot;
    std::vector<int> all(kKindCount, 0);
    for (unsigned char k : kOrphanKinds) all[k] = 1;
    EXPECT_EQ(RobotWaits(robot, all), std::vector<unsigned char>(kOrphanCodes, kOrphanCodes + 13));
    std::vector<int> paired = all;
    // Kind 33 is taken out and kind 0 doubled, which keeps thirteen tiles. The wait is the absent
    // kind, code 0x36.
    paired[33] = 0;
    paired[0] = 2;
    EXPECT_EQ(RobotWaits(robot, paired), std::vector<unsigned char>{0x36});
    EXPECT_EQ(robot.CheckListenThirteenYoungOld(ToTiles(all).data()), 128);
}

TEST(RobotHandShape, StatusOfOneSuit)
{
    // Finished groups leave the status as it is without them: {0, 1, 2} reads like the empty suit,
    // {0, 0, 1, 2} like the single {4}, and {0, 0, 0, 1, 1} like the pair {3, 3}.
    struct Case {
        std::vector<int> ranks;
        unsigned char status;
    } cases[] = {
        {{4}, 7},       {{3, 5}, 4},       {{3, 6}, 0},          {{3, 3}, 3},          {{1, 1, 6, 6}, 2}, {{}, 1},
        {{0, 1, 2}, 1}, {{0, 0, 1, 2}, 7}, {{2, 3, 3, 3, 4}, 6}, {{0, 0, 0, 1, 1}, 3}, {{0, 0, 4, 5}, 5},
    };
    for (const Case& c : cases) {
        unsigned char counts[kKindCount] = {};
        for (int r : c.ranks) ++counts[9 + r];
        EXPECT_EQ(CheckStatus(counts, 1, 9), c.status) << ::testing::PrintToString(c.ranks);
    }
    unsigned char honours[kKindCount] = {};
    honours[27] = 3;
    honours[31] = 2;
    EXPECT_EQ(CheckStatus(honours, 3, 27), 3);
    // A caller that needs the counts afterwards has to pass a copy.
    EXPECT_EQ(honours[27], 0) << "the honour branch takes its triplets out of the counts";
}

TEST(RobotHandShape, TripletsComeBeforeRuns)
{
    // In {4, 1, 1} taking the triplet first leaves one run. {2, 2, 2} has no triplet and splits
    // into two runs, while {2, 1, 0} forms neither.
    struct Case {
        std::vector<int> counts; // ranks 0, 1, 2 of characters
        bool complete;
    } cases[] = {{{3, 3, 3}, true}, {{2, 2, 2}, true}, {{2, 1, 0}, false}, {{4, 1, 1}, true}, {{1, 1, 1}, true}};
    for (const Case& c : cases) {
        unsigned char counts[kKindCount] = {};
        for (int r = 0; r < 3; ++r) counts[r] = static_cast<unsigned char>(c.counts[r]);
        EXPECT_EQ(CheckFourOk(counts), c.complete) << ::testing::PrintToString(c.counts);
    }
}

TEST(RobotHandShape, CheckWho34StopsAtFiveCopies)
{
    unsigned char counts[kKindCount] = {};
    counts[0] = 5; // not a real hand: the scan gives up there
    counts[9] = 2;
    counts[10] = counts[11] = counts[12] = 1;
    counts[20] = 3;
    counts[30] = 3;
    EXPECT_FALSE(CheckWho34(counts));
    // With three copies the hand has fourteen tiles: three triplets, a run and a pair. The same
    // array is checked again, so the first call must have left the other counts in place.
    counts[0] = 3;
    EXPECT_TRUE(CheckWho34(counts));
}

} // namespace
} // namespace Pelanbo
