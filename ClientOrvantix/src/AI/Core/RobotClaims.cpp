// Claim tests, win and ready-hand tests, and the wait lists.
#include "RobotCore.h"

#include "HandShape.h"
#include "TileNames.h"

#include <algorithm>
#include <cstring>

namespace Pelanbo {

namespace {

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

bool RobotCore::CanChea(const unsigned char* hand, unsigned char tile) const
{
    if (tile == kNoTile || IsHonourCode(tile) || !hand) return false;
    bool up1 = false, up2 = false, down1 = false, down2 = false;
    for (int i = 0; i < 13; ++i) {
        const unsigned char h = hand[i];
        if (h == kNoTile || SuitOf(h) != SuitOf(tile)) continue;
        const int d = RankOf(h) - RankOf(tile);
        if (d == 1) up1 = true;
        if (d == 2) up2 = true;
        if (d == -1) down1 = true;
        if (d == -2) down2 = true;
    }
    // The tile can be the low, middle or high end of the run. Holding ranks 3 and 5 for a tile of
    // rank 4 sets down1 and up1. No edge test is needed, as no tile has a rank outside 0-8 to set
    // a flag.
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

bool RobotCore::CanPonGun(const unsigned char* melds, unsigned char tile) const
{
    if (tile == kNoTile || !melds) return false;
    for (int i = 0; i < kMeldSlots; ++i) {
        const unsigned char c = melds[i];
        // The mask compares the low six bits, so the two top bits of the meld byte do not disturb
        // the match: 0x92 and 0x12 would count as equal here.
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

// The first test looks at the hand passed in, the second at seat 0's own slots. The second does
// not ask whether tile belongs to the four of a kind; a valid tile of another kind passes too once
// such a set is held.
bool RobotCore::CanOnGun(const unsigned char* hand, unsigned char tile) const
{
    if (CanGun(hand, tile)) return true;
    if (tile == kNoTile || KindOf(tile) > kLastKind) return false;
    return SeatHasFourOfAKind();
}

// Seat 0's slots 0-12 by kind, with what the win test needs of them worked
// out once, so that testing one more tile touches only that tile's suit.
struct HandProfile {
    unsigned char counts[kKindCount];
    int suitTotals[4];
    bool suitComplete[4]; // for a suit whose total is a multiple of three
    bool suitPairOk[4];   // for a suit whose total leaves two over threes
    bool fullKind;        // a kind is held four times: one more needs the plain scan
    int pairs;            // kinds held exactly twice
    int orphansPresent;   // thirteen-orphans kinds held
    int orphansDoubled;   // thirteen-orphans kinds held exactly twice
    bool badTile;         // a slot holds a code of no kind
};

namespace {

// Must mark the same kinds as kOrphanKinds: BuildProfile counts from that list and WinsWith
// adjusts the counts by this table.
const bool kIsOrphanKind[kKindCount] = {
    true, false, false, false, false, false, false, false, true,  true, false, false, false, false, false, false, false,
    true, true,  false, false, false, false, false, false, false, true, true,  true,  true,  true,  true,  true,  true,
};

void BuildProfile(const unsigned char* hand, HandProfile& p)
{
    // Callers pass an uninitialised profile, so it is cleared here. On a bad code the rest stays
    // unfilled, and WinsWith has to check badTile before using the other fields.
    std::memset(&p, 0, sizeof(p));
    for (int i = 0; i < 13; ++i) {
        if (hand[i] == kNoTile) continue;
        const int k = KindOf(hand[i]);
        if (k > kLastKind) {
            p.badTile = true;
            return;
        }
        ++p.counts[k];
        ++p.suitTotals[k / 9];
    }
    for (int k = 0; k < kKindCount; ++k) {
        if (p.counts[k] == 2) ++p.pairs;
        if (p.counts[k] >= 4) p.fullKind = true;
    }
    for (unsigned char k : kOrphanKinds) {
        if (p.counts[k] != 0) ++p.orphansPresent;
        if (p.counts[k] == 2) ++p.orphansDoubled;
    }
    for (int suit = 0; suit < 4; ++suit) {
        const int rest = p.suitTotals[suit] % 3;
        if (rest == 0) p.suitComplete[suit] = SuitGroupsOk(p.counts, suit);
        if (rest == 2) p.suitPairOk[suit] = SuitPairGroupsOk(p.counts, suit);
    }
}

// The suits other than `suit` are as they were, so their answers are known;
// only the suit that gets the tile is tested again.
bool StandardWith(const HandProfile& p, int kind)
{
    const int suit = kind / 9;
    // With four held, the new tile could make five of a kind, where the suit tests and CheckWho34
    // may answer differently, so the full test decides.
    if (p.fullKind) {
        unsigned char counts[kKindCount];
        std::memcpy(counts, p.counts, sizeof(counts));
        ++counts[kind];
        return CheckWho34(counts);
    }
    int pairSuits = 0;
    for (int s = 0; s < 4; ++s) {
        // The totals settle many cases without a shape test. For 4, 3, 6, 0 a tile of suit 0 makes
        // 5, 3, 6, 0 and leaves one pair suit; a tile of suit 1 leaves suit 0 at 4, one over, and
        // fails at once.
        const int rest = (p.suitTotals[s] + (s == suit ? 1 : 0)) % 3;
        if (rest == 1) return false;
        if (rest == 2) ++pairSuits;
        if (s == suit) continue;
        if (rest == 0 && !p.suitComplete[s]) return false;
        if (rest == 2 && !p.suitPairOk[s]) return false;
    }
    if (pairSuits != 1) return false;
    unsigned char counts[kKindCount];
    std::memcpy(counts, p.counts, sizeof(counts));
    ++counts[kind];
    return (p.suitTotals[suit] + 1) % 3 == 0 ? SuitGroupsOk(counts, suit) : SuitPairGroupsOk(counts, suit);
}

} // namespace

bool RobotCore::CanWin(unsigned char tile, bool skipScore, bool addOne)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    HandProfile profile;
    BuildProfile(m_aUserCard[PLAYER].m_aucHandCard, profile);
    return WinsWith(profile, tile, skipScore, addOne);
}

bool RobotCore::WinsWith(const HandProfile& p, unsigned char tile, bool skipScore, bool addOne)
{
    if (tile == kNoTile || KindOf(tile) > kLastKind || p.badTile) return false;
    const int kind = KindOf(tile);
    const int held = p.counts[kind];

    bool standard = false;
    // The score is asked for the standard shape alone; seven pairs and thirteen orphans return
    // true without it, whatever skipScore says.
    if (StandardWith(p, kind)) standard = skipScore ? true : CheckTaiAmount(tile, addOne);

    // A tile held once becomes a pair and a tile held twice stops being one. Six pairs and a
    // matching single reach 7; a kind held four times is not counted as two pairs.
    const int pairs = p.pairs + (held == 1 ? 1 : 0) - (held == 2 ? 1 : 0);
    if (pairs == 7) return true;

    // Two hands pass: twelve orphan kinds with one doubled plus the missing kind, or all thirteen
    // kinds once plus a second copy of one of them.
    const int present = p.orphansPresent + (kIsOrphanKind[kind] && held == 0 ? 1 : 0);
    const int doubled = p.orphansDoubled + (kIsOrphanKind[kind] ? (held == 1 ? 1 : 0) - (held == 2 ? 1 : 0) : 0);
    if (present == kOrphanCount && doubled == 1) return true;
    return standard;
}

int RobotCore::CanTin(bool skipScore, bool addOne)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return CountWins(skipScore, addOne, false);
}

// Tries the 34 tile codes against one profile, since the hand's tiles are the same for each. The
// result is the number of different winning tiles, not of copies left; with firstOnly it is 0 or
// 1.
int RobotCore::CountWins(bool skipScore, bool addOne, bool firstOnly)
{
    HandProfile profile;
    BuildProfile(m_aUserCard[PLAYER].m_aucHandCard, profile);
    int n = 0;
    for (int suit = 0; suit < 4; ++suit) {
        const int ranks = suit == 3 ? 7 : 9;
        for (int r = 0; r < ranks; ++r) {
            if (!WinsWith(profile, static_cast<unsigned char>(suit * 16 + r), skipScore, addOne)) continue;
            ++n;
            if (firstOnly) return n;
        }
    }
    return n;
}

// Remembers answers while WhichOneCanListen is running, because its swaps lead to the same 13
// tiles repeatedly. The key is the counts and addOne alone, so anything else the win test reads
// must stay unchanged while the memo is active.
bool RobotCore::AnyWin(bool addOne)
{
    if (!m_winMemo.active) return CountWins(false, addOne, true) > 0;
    unsigned char counts[kKindCount] = {};
    CountTiles(m_aUserCard[PLAYER].m_aucHandCard, 13, counts);
    std::uint64_t hash = addOne ? 1469598103934665603ull : 1099511628211ull;
    for (unsigned char c : counts) hash = (hash ^ c) * 1099511628211ull;
    // Open addressing; a full table just stops remembering.
    for (int probe = 0; probe < WinMemo::kSlots; ++probe) {
        const int slot = static_cast<int>((hash + static_cast<std::uint64_t>(probe)) % WinMemo::kSlots);
        // Entries are not removed during a scan, so an unused slot proves the key absent and ends
        // the probing.
        if (!m_winMemo.used[slot]) {
            const bool result = CountWins(false, addOne, true) > 0;
            m_winMemo.used[slot] = true;
            std::memcpy(m_winMemo.counts[slot], counts, kKindCount);
            m_winMemo.addOne[slot] = addOne;
            m_winMemo.result[slot] = result;
            return result;
        }
        if (m_winMemo.addOne[slot] == addOne && std::memcmp(m_winMemo.counts[slot], counts, kKindCount) == 0)
            return m_winMemo.result[slot];
    }
    return CountWins(false, addOne, true) > 0;
}

bool RobotCore::CanListen()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    UserCard& player = Seat(PLAYER);
    for (unsigned char meld : player.m_aucOpenCard)
        if (meld != kNoTile && (meld & 0xC0) != 0xC0) return false;
    // Only whether some tile wins matters here, so the count stops at the first.
    if (AnyWin(true)) return true;

    unsigned char* hand = player.m_aucHandCard;
    for (int i = 0; i < 13; ++i) {
        if (hand[i] == kNoTile) continue;
        const unsigned char kept = hand[i];
        // Putting the drawn tile in slot i stands for discarding hand[i]; the test before the loop
        // covers discarding the drawn tile itself. The slot is restored before the result is
        // looked at, so an early return leaves the hand as it was.
        hand[i] = hand[kDrawnSlot];
        const bool ready = AnyWin(false);
        hand[i] = kept;
        if (ready) return true;
    }
    return false;
}

// out[i] gets the tile of slot i when CanListen holds with tile put in its place, and kNoTile
// otherwise. There are up to 14 calls of CanListen with up to 14 win searches each, 196 in all,
// which is why the memo is switched on here.
void RobotCore::WhichOneCanListen(unsigned char tile, unsigned char* out)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::memset(out, kNoTile, kHandSlots);
    std::memset(m_winMemo.used, 0, sizeof(m_winMemo.used));
    // The destructor switches the memo off on the way out even when a call throws, so later
    // CanListen calls work from the live position.
    struct MemoScope {
        bool& active;
        explicit MemoScope(bool& flag) : active(flag) { active = true; }
        ~MemoScope() { active = false; }
    } memoScope(m_winMemo.active);
    unsigned char* hand = Seat(PLAYER).m_aucHandCard;
    unsigned char saved[kHandSlots];
    std::memcpy(saved, hand, kHandSlots);
    for (int i = 0; i < 13; ++i) {
        if (saved[i] == kNoTile) continue;
        hand[i] = tile;
        if (CanListen()) out[i] = saved[i];
        hand[i] = saved[i];
        if (out[i] == tile) out[13] = tile;
    }
    if (CanListen()) out[13] = tile;
    std::memcpy(hand, saved, kHandSlots);
}

// Returns 1 for a standard wait, 2 for seven pairs, 3 for thirteen orphans and 0 for none, in that
// order of preference. The honour test alters counts, which does no harm because suit 3 comes last
// and counts is a local array.
int RobotCore::CheckListen(const unsigned char* card)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    unsigned char counts[kKindCount] = {};
    CountTiles(card, 13, counts);
    int complete = 0, pair = 0, partial = 0, both = 0, single = 0;
    for (int suit = 0; suit < 4; ++suit) {
        switch (CheckStatus(counts, suit, suit * 9)) {
        case 1:
            ++complete;
            break;
        case 3:
            ++pair;
            break;
        case 4:
            ++partial;
            break;
        case 6:
            ++both;
            break;
        case 2:
        case 5:
        case 7:
            ++single;
            break;
        default:
            break;
        }
    }
    // Here one suit holds the whole wait and the other three are complete. In the next test two
    // suits share it: statuses 1, 4, 3, 1 give complete 2, partial 1 and pair 1, so a two-tile
    // partial run waits beside the pair.
    if (single == 1 && complete == 3) return 1;
    if (complete == 2 && (pair == 2 || (pair == 1 && partial == 1) || both == 2 || (pair == 1 && both == 1) ||
                          (partial == 1 && both == 1)))
        return 1;
    if (CheckListenSevenPair(card) != -1) return 2;
    if (CheckListenThirteenYoungOld(card) != -1) return 3;
    return 0;
}

int RobotCore::CheckListenSevenPair(const unsigned char* card) const
{
    unsigned char counts[kKindCount] = {};
    for (int i = 0; i < 13; ++i) {
        // An empty slot ends the test, so a hand that has given tiles to melds cannot wait on
        // seven pairs.
        if (card[i] == kNoTile || KindOf(card[i]) > kLastKind) return -1;
        ++counts[KindOf(card[i])];
    }
    int pairs = 0;
    int single = -1;
    for (int k = 0; k < kKindCount; ++k) {
        if (counts[k] == 2)
            ++pairs;
        else if (counts[k] == 1)
            single = k;
        else if (counts[k] != 0)
            return -1;
    }
    return pairs == 6 && single >= 0 ? KindToCode(single) : -1;
}

int RobotCore::CheckListenThirteenYoungOld(const unsigned char* card) const
{
    unsigned char sorted[13];
    std::memcpy(sorted, card, 13);
    std::sort(sorted, sorted + 13);
    int repeats = 0;
    for (int i = 0; i < 13; ++i) {
        const unsigned char t = sorted[i];
        if (!IsTileCode(t)) return -1;
        if (!IsHonourCode(t) && RankOf(t) != 0 && RankOf(t) != 8) return -1;
        if (i > 0 && sorted[i - 1] == t) {
            if (i > 1 && sorted[i - 2] == t) return -1;
            ++repeats;
        }
    }
    if (repeats > 1) return -1;
    // Thirteen orphans with one repeat cover twelve kinds, so one is missing and is returned.
    // Without a repeat all thirteen are there, and 128 stands for a wait on each of them; tile
    // codes stop at 0x36, so the two cannot be confused.
    for (unsigned char code : kOrphanCodes)
        if (std::find(sorted, sorted + 13, code) == sorted + 13) return code;
    return 128;
}

// Clears a suit whose total is a multiple of three without checking that it splits into groups.
// CheckListenCardAmount relies on CheckListen having returned 1 before it calls this.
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
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsSeat(user)) return;
    UserCard& card = Seat(user);
    if (card.m_bListenFlag) return;
    switch (CheckListen(card.m_aucHandCard)) {
    case 1: {
        unsigned char counts[kKindCount] = {};
        CountTiles(card.m_aucHandCard, 13, counts);
        int n = 0;
        for (int suit = 0; suit < 4; ++suit) {
            // A further tile in a suit of full threes would leave one over and cannot win, so such
            // suits are skipped.
            if (CheckTypeHaveGroup(counts, suit) == 0) continue;
            const int ranks = suit == 3 ? 7 : 9;
            for (int r = 0; r < ranks; ++r) {
                const int k = suit * 9 + r;
                // All four copies are in the hand, so no fifth can arrive to complete it.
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
    case 3: {
        const int wait = CheckListenThirteenYoungOld(card.m_aucHandCard);
        if (wait == 128) {
            std::memcpy(card.m_aucListenCard, kOrphanCodes, kOrphanCount);
            card.m_ucListenCardPoint = kOrphanCount;
        } else {
            card.m_aucListenCard[0] = static_cast<unsigned char>(wait);
            card.m_ucListenCardPoint = 1;
        }
        break;
    }
    default:
        // The old entries stay in the array, so readers must go by m_ucListenCardPoint.
        card.m_ucListenCardPoint = 0;
        break;
    }
}

bool RobotCore::IsComputerWait(unsigned char tile) const
{
    const UserCard& computer = m_aUserCard[COMPUTER];
    return ListContains(computer.m_aucListenCard, std::min<int>(computer.m_ucListenCardPoint, kWaitSlots), tile);
}

bool RobotCore::CanDonDenWho()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!Seat(PLAYER).m_bListenFlag) return false;
    CheckListenCardAmount(COMPUTER);
    return IsComputerWait(Seat(PLAYER).m_aucHandCard[kDrawnSlot]);
}

// Works out kan, win and ready from the stored position and compares them with the flags in step.
// m_notifyText is written on a mismatch and left alone otherwise, so an earlier text stays.
void RobotCore::CheckNotifyAfterTakeMJ(const PB_TAKE_MJ_AND_CHANGE_STEP* step)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!step) return;
    UserCard& player = Seat(PLAYER);
    unsigned char copy[kHandSlots];
    SortedCopy(player.m_aucHandCard, copy);
    bool mismatch = false;
    // The kan flag is not compared once either seat has 20 discards or the player's listen flag is
    // set.
    if (!player.m_bListenFlag && player.m_ucSeaCardPoint <= 19 && Seat(COMPUTER).m_ucSeaCardPoint < 20) {
        const bool kan = CanOnGun(copy, step->play) || CanPonGun(player.m_aucOpenCard, step->play);
        mismatch |= (step->ucCanGun != 0) != kan;
    }
    mismatch |= (step->ucCanWho == 0) != !CanWin(step->play, player.m_bListenFlag, false);
    if (!player.m_bListenFlag) mismatch |= CanListen() != (step->ucCanListen != 0);
    if (mismatch) m_notifyText = PrintCard(player.m_aucHandCard) + PrintOneCard(step->play);
}

void RobotCore::CheckNotifyAfterComputerDesert3MJ(const PB_COMP_DESERT_AND_CHANGE_STEP* step)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!step) return;
    UserCard& player = Seat(PLAYER);
    const UserCard& computer = Seat(COMPUTER);
    unsigned char copy[kHandSlots];
    SortedCopy(player.m_aucHandCard, copy);
    bool mismatch = false;
    if (!player.m_bListenFlag && player.m_ucSeaCardPoint <= 19 && computer.m_ucSeaCardPoint <= 19) {
        mismatch |= CanChea(copy, step->play) != (step->ucCanChea != 0);
        mismatch |= CanPon(player.m_aucHandCard, step->play) != (step->ucCanPon != 0);
    }
    bool skip = player.m_bListenFlag;
    if (!player.m_bListenFlag && player.m_ucSeaCardPoint <= 19 && computer.m_ucSeaCardPoint < 20) {
        skip = CanGun(player.m_aucHandCard, step->play) != (step->ucCanGun != 0);
        mismatch |= skip;
    }
    mismatch |= (step->ucCanWho == 0) != !CanWin(step->play, skip, false);
    if (mismatch) m_notifyText = PrintCard(player.m_aucHandCard) + PrintOneCard(step->play);
}

} // namespace Pelanbo
