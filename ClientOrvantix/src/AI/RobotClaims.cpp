// Claim tests, win and ready-hand tests, and the wait lists.
#include "RobotCore.h"

#include "HandShape.h"
#include "TileNames.h"

#include <algorithm>
#include <cstring>

namespace Pelanbo {

namespace {

// Compares whole codes. The claim tests pass 13 for slots, which leaves the drawn tile in slot 13
// out of the count.
int CountCopies(const unsigned char* hand, int slots, unsigned char tile)
{
    int n = 0;
    for (int i = 0; i < slots; ++i)
        if (hand[i] == tile) ++n;
    return n;
}

bool ListContains(const unsigned char* list, int count, unsigned char tile)
{
    if (tile == kNoTile) return false;
    for (int i = 0; i < count; ++i)
        if (list[i] == tile) return true;
    return false;
}

// The hand slots 0-13 sorted ascending with empty slots last.
void SortedCopy(const unsigned char* hand, unsigned char* out)
{
    std::memcpy(out, hand, kHandSlots);
    std::sort(out, out + kHandSlots);
}

} // namespace

// Notes which neighbours of tile, one or two ranks away in its suit, lie in slots 0-12, then
// accepts the three ways a run can hold it. For tile 0x14, holding 0x13 and 0x15 sets down1 and
// up1, which is enough; 0x15 and 0x17 set only up1.
bool RobotCore::CanChea(const unsigned char* hand, unsigned char tile) const
{
    if (tile == kNoTile || IsHonourCode(tile) || !hand) return false;
    bool up1 = false, up2 = false, down1 = false, down2 = false;
    for (int i = 0; i < 13; ++i)
    {
        const unsigned char h = hand[i];
        // SuitOf keeps just two bits, so a byte such as 0x52 would pass as dots; the shift test
        // drops it.
        if (h == kNoTile || SuitOf(h) != SuitOf(tile) || (h >> 4) > 3) continue;
        const int d = RankOf(h) - RankOf(tile);
        if (d == 1) up1 = true;
        if (d == 2) up2 = true;
        if (d == -1) down1 = true;
        if (d == -2) down2 = true;
    }
    return (up1 && up2) || (down1 && up1) || (down1 && down2);
}

bool RobotCore::CanPon(const unsigned char* hand, unsigned char tile) const
{
    return tile != kNoTile && hand && CountCopies(hand, 13, tile) >= 2;
}

bool RobotCore::CanGun(const unsigned char* hand, unsigned char tile) const
{
    return tile != kNoTile && hand && CountCopies(hand, 13, tile) >= 3;
}

// Extending a pon to a kan needs a pon meld of the same tile. The mask drops the pon flag: 0x52 ^
// 0x12 is 0x40, which masks to 0, so that meld matches.
bool RobotCore::CanPonGun(const unsigned char* melds, unsigned char tile) const
{
    if (tile == kNoTile || !melds) return false;
    for (int i = 0; i < kMeldSlots; ++i)
    {
        const unsigned char c = melds[i];
        if (c != kNoTile && IsPonMeld(c) && ((c ^ tile) & 0x3F) == 0) return true;
    }
    return false;
}

bool RobotCore::SeatHasFourOfAKind() const
{
    unsigned char counts[kKindCount] = {};
    // Empty slots are skipped rather than ending the count, so a concealed
    // kan is still found once melds have emptied earlier slots.
    CountTiles(m_aUserCard[PLAYER].m_aucHandCard, 13, counts);
    for (int k = 0; k < kKindCount; ++k)
        if (counts[k] == 4) return true;
    return false;
}

// Accepts three copies of tile in the hand passed in, or four of one kind in slots 0-12 of the
// PLAYER mirror. The second way does not depend on which tile was given, as long as its kind is in
// range.
bool RobotCore::CanOnGun(const unsigned char* hand, unsigned char tile) const
{
    if (CanGun(hand, tile)) return true;
    if (tile == kNoTile || KindOf(tile) > kLastKind) return false;
    return SeatHasFourOfAKind();
}

// Tests slots 0-12 of the PLAYER mirror with tile added as the fourteenth, so a drawn tile has to
// be passed in as tile. The standard shape must also pass CheckTaiAmount unless skipScore is set;
// seven pairs and thirteen orphans win without it.
bool RobotCore::CanWin(unsigned char tile, bool skipScore, bool addOne)
{
    if (tile == kNoTile || KindOf(tile) > kLastKind) return false;
    const unsigned char* hand = m_aUserCard[PLAYER].m_aucHandCard;
    unsigned char counts[kKindCount] = {};
    for (int i = 0; i < 13; ++i)
    {
        if (hand[i] == kNoTile) continue;
        const int k = KindOf(hand[i]);
        if (k > kLastKind) return false;
        ++counts[k];
    }
    ++counts[KindOf(tile)];

    bool standard = false;
    if (CheckWho34(counts)) standard = skipScore ? true : CheckTaiAmount(tile, addOne);

    int pairs = 0;
    for (int k = 0; k < kKindCount; ++k)
        if (counts[k] == 2) ++pairs;
    // Only kinds with exactly two copies were counted, so four of a kind does not stand for two
    // pairs.
    if (pairs == 7) return true;

    int present = 0;
    int doubled = 0;
    for (unsigned char k : kOrphanKinds)
    {
        if (counts[k] != 0) ++present;
        if (counts[k] == 2) ++doubled;
    }
    if (present == kOrphanCount && doubled == 1) return true;
    return standard;
}

// Counts the different tiles that would win, not the copies left. The highest code tried is 3 * 16
// + 6 = 0x36.
int RobotCore::CanTin(bool skipScore, bool addOne)
{
    int n = 0;
    for (int suit = 0; suit < 4; ++suit)
    {
        const int ranks = suit == 3 ? 7 : 9;
        for (int r = 0; r < ranks; ++r)
            if (CanWin(static_cast<unsigned char>(suit * 16 + r), skipScore, addOne)) ++n;
    }
    return n;
}

// A meld other than a concealed kan rules out declaring. The hand is tried first without the drawn
// tile, then with each of slots 0-12 given up for it. CanWin reads the mirror, so every trial
// overwrites the real slot and must restore it before returning.
bool RobotCore::CanListen()
{
    UserCard& player = Seat(PLAYER);
    for (unsigned char meld : player.m_aucOpenCard)
        if (meld != kNoTile && (meld & 0xC0) != 0xC0) return false;
    if (CanTin(false, true) > 0) return true;

    unsigned char* hand = player.m_aucHandCard;
    for (int i = 0; i < 13; ++i)
    {
        if (hand[i] == kNoTile) continue;
        const unsigned char kept = hand[i];
        hand[i] = hand[kDrawnSlot];
        const bool ready = CanTin(false, false) > 0;
        hand[i] = kept;
        if (ready) return true;
    }
    return false;
}

// Fills 14 bytes indexed by hand slot, with 255 where no discard is offered. CanListen reads the
// live hand, so tile is put into the mirror itself for each trial and the saved copy is written
// back at the end.
void RobotCore::WhichOneCanListen(unsigned char tile, unsigned char* out)
{
    std::memset(out, kNoTile, kHandSlots);
    unsigned char* hand = Seat(PLAYER).m_aucHandCard;
    unsigned char saved[kHandSlots];
    std::memcpy(saved, hand, kHandSlots);
    for (int i = 0; i < 13; ++i)
    {
        if (saved[i] == kNoTile) continue;
        hand[i] = tile;
        if (CanListen()) out[i] = saved[i];
        hand[i] = saved[i];
        if (out[i] == tile) out[13] = tile;
    }
    if (CanListen()) out[13] = tile;
    std::memcpy(hand, saved, kHandSlots);
}

// The result tells CheckListenCardAmount how to list the waits: 1 standard, 2 seven pairs, 3
// thirteen orphans, 0 not ready. The standard test comes first, so a hand that also fits seven
// pairs reports 1.
int RobotCore::CheckListen(const unsigned char* card)
{
    unsigned char counts[kKindCount] = {};
    CountTiles(card, 13, counts);
    int complete = 0, pair = 0, partial = 0, both = 0, single = 0;
    for (int suit = 0; suit < 4; ++suit)
    {
        switch (CheckStatus(counts, suit, suit * 9))
        {
        case 1: ++complete; break;
        case 3: ++pair; break;
        case 4: ++partial; break;
        case 6: ++both; break;
        case 2:
        case 5:
        case 7: ++single; break;
        default: break;
        }
    }
    if (single == 1 && complete == 3) return 1;
    if (complete == 2 &&
        (pair == 2 || (pair == 1 && partial == 1) || both == 2 || (pair == 1 && both == 1) ||
         (partial == 1 && both == 1)))
        return 1;
    if (CheckListenSevenPair(card) != -1) return 2;
    if (CheckListenThirteenYoungOld(card) != -1) return 3;
    return 0;
}

// Returns the code of the unpaired tile or -1. An empty slot or a third copy of a kind fails at
// once. Six pairs and a lone kind 11 give 0x12.
int RobotCore::CheckListenSevenPair(const unsigned char* card) const
{
    unsigned char counts[kKindCount] = {};
    for (int i = 0; i < 13; ++i)
    {
        if (card[i] == kNoTile || KindOf(card[i]) > kLastKind) return -1;
        ++counts[KindOf(card[i])];
    }
    int pairs = 0;
    int single = -1;
    for (int k = 0; k < kKindCount; ++k)
    {
        if (counts[k] == 2)
            ++pairs;
        else if (counts[k] == 1)
            single = k;
        else if (counts[k] != 0)
            return -1;
    }
    return pairs == 6 && single >= 0 ? KindToCode(single) : -1;
}

// Gives -1 when not ready, the code of the single missing orphan, or 128 when all thirteen are
// held and each of them is a wait. Tile codes end at 0x36, so 128 cannot be mistaken for one.
int RobotCore::CheckListenThirteenYoungOld(const unsigned char* card) const
{
    unsigned char sorted[13];
    std::memcpy(sorted, card, 13);
    std::sort(sorted, sorted + 13);
    int repeats = 0;
    for (int i = 0; i < 13; ++i)
    {
        const unsigned char t = sorted[i];
        if (!IsTileCode(t)) return -1;
        if (!IsHonourCode(t) && RankOf(t) != 0 && RankOf(t) != 8) return -1;
        if (i > 0 && sorted[i - 1] == t)
        {
            // Sorting puts equal tiles side by side, so looking two places back finds a third
            // copy.
            if (i > 1 && sorted[i - 2] == t) return -1;
            ++repeats;
        }
    }
    if (repeats > 1) return -1;
    for (unsigned char code : kOrphanCodes)
        if (std::find(sorted, sorted + 13, code) == sorted + 13) return code;
    return 128;
}

// Judges a suit by its number of tiles alone and clears its counts when that divides by three. Six
// dots return 0 and zero kinds 9-17; seven return 1 and keep their counts.
int RobotCore::CheckTypeHaveGroup(unsigned char* counts, int suit) const
{
    const int base = suit * 9;
    const int last = suit == 3 ? kLastKind : base + 8;
    int total = 0;
    for (int k = base; k <= last; ++k) total += counts[k];
    if (total % 3 != 0) return total % 3;
    for (int k = base; k <= last; ++k) counts[k] = 0;
    return 0;
}

void RobotCore::CheckListenCardAmount(USER user)
{
    if (!IsSeat(user)) return;
    UserCard& card = Seat(user);
    // A declared seat keeps the wait list it already has.
    if (card.m_bListenFlag) return;
    switch (CheckListen(card.m_aucHandCard))
    {
    case 1:
    {
        unsigned char counts[kKindCount] = {};
        CountTiles(card.m_aucHandCard, 13, counts);
        int n = 0;
        for (int suit = 0; suit < 4; ++suit)
        {
            if (CheckTypeHaveGroup(counts, suit) == 0) continue;
            const int ranks = suit == 3 ? 7 : 9;
            for (int r = 0; r < ranks; ++r)
            {
                const int k = suit * 9 + r;
                // With four copies in hand no fifth can arrive. Other tiles are added, tested and
                // taken off again, so each trial starts from the same counts.
                if (counts[k] == 4) continue;
                ++counts[k];
                if (CheckWhoForType(counts) && n < kWaitSlots)
                    card.m_aucListenCard[n++] = static_cast<unsigned char>(suit * 16 + r);
                --counts[k];
            }
        }
        card.m_ucListenCardPoint = static_cast<unsigned char>(n);
        break;
    }
    case 2:
        card.m_aucListenCard[0] = static_cast<unsigned char>(CheckListenSevenPair(card.m_aucHandCard));
        card.m_ucListenCardPoint = 1;
        break;
    case 3:
    {
        const int wait = CheckListenThirteenYoungOld(card.m_aucHandCard);
        if (wait == 128)
        {
            std::memcpy(card.m_aucListenCard, kOrphanCodes, kOrphanCount);
            card.m_ucListenCardPoint = kOrphanCount;
        }
        else
        {
            card.m_aucListenCard[0] = static_cast<unsigned char>(wait);
            card.m_ucListenCardPoint = 1;
        }
        break;
    }
    default:
        // Zeroing the count is enough, since IsComputerWait looks only at the counted entries.
        card.m_ucListenCardPoint = 0;
        break;
    }
}

bool RobotCore::IsComputerWait(unsigned char tile) const
{
    const UserCard& computer = m_aUserCard[COMPUTER];
    return ListContains(computer.m_aucListenCard, std::min<int>(computer.m_ucListenCardPoint, kWaitSlots), tile);
}

// Refreshes the computer's waits before looking up the player's drawn tile in them, so the answer
// follows the mirrored hand. An empty drawn slot gives false.
bool RobotCore::CanDonDenWho()
{
    if (!Seat(PLAYER).m_bListenFlag) return false;
    CheckListenCardAmount(COMPUTER);
    return IsComputerWait(Seat(PLAYER).m_aucHandCard[kDrawnSlot]);
}

void RobotCore::CheckNotifyAfterTakeMJ(const PB_TAKE_MJ_AND_CHANGE_STEP* step)
{
    if (!step) return;
    UserCard& player = Seat(PLAYER);
    unsigned char copy[kHandSlots];
    SortedCopy(player.m_aucHandCard, copy);
    bool mismatch = false;
    if (!player.m_bListenFlag && player.m_ucSeaCardPoint <= 19 && Seat(COMPUTER).m_ucSeaCardPoint < 20)
    {
        const bool kan = CanOnGun(copy, step->play) || CanPonGun(player.m_aucOpenCard, step->play);
        mismatch |= (step->ucCanGun != 0) != kan;
    }
    // Both sides are negated, so this is true when the notice and CanWin disagree; any nonzero
    // ucCanWho counts as yes. A declared player skips the tai check.
    mismatch |= (step->ucCanWho == 0) != !CanWin(step->play, player.m_bListenFlag, false);
    if (!player.m_bListenFlag) mismatch |= CanListen() != (step->ucCanListen != 0);
    if (mismatch)
    {
        // Kept for a debugger: nothing reads it.
        volatile std::size_t length = (PrintCard(player.m_aucHandCard) + PrintOneCard(step->play)).size();
        (void)length;
    }
}

void RobotCore::CheckNotifyAfterComputerDesert3MJ(const PB_COMP_DESERT_AND_CHANGE_STEP* step)
{
    if (!step) return;
    UserCard& player = Seat(PLAYER);
    const UserCard& computer = Seat(COMPUTER);
    unsigned char copy[kHandSlots];
    SortedCopy(player.m_aucHandCard, copy);
    bool mismatch = false;
    // Claims are compared only while the player is undeclared and both seats have fewer than 20
    // discards, the size of the discard list.
    if (!player.m_bListenFlag && player.m_ucSeaCardPoint <= 19 && computer.m_ucSeaCardPoint <= 19)
    {
        mismatch |= CanChea(copy, step->play) != (step->ucCanChea != 0);
        mismatch |= CanPon(player.m_aucHandCard, step->play) != (step->ucCanPon != 0);
    }
    bool skip = player.m_bListenFlag;
    if (!player.m_bListenFlag && player.m_ucSeaCardPoint <= 19 && computer.m_ucSeaCardPoint < 20)
    {
        skip = CanGun(player.m_aucHandCard, step->play) != (step->ucCanGun != 0);
        mismatch |= skip;
    }
    mismatch |= (step->ucCanWho == 0) != !CanWin(step->play, skip, false);
    if (mismatch)
    {
        volatile std::size_t length = (PrintCard(player.m_aucHandCard) + PrintOneCard(step->play)).size();
        (void)length;
    }
}

} // namespace Pelanbo
