/*
 * Decides from tile counts per kind whether tiles split into triplets and runs, with or without a
 * pair, and classifies what a single suit has left over. The two whole-hand tests share
 * CheckPairAndGroups, which uses each suit's total modulo three to pick the suit that must hold
 * the pair, then tests the suits one by one; a kind held five or more times sends it to the slower
 * scan over CheckFourOk. CheckStatus is a separate path: honours are counted directly, number
 * suits by a recursion that takes groups off and merges the answers. No state is kept between
 * calls.
 */
#include "HandShape.h"

#include "TileCode.h"

#include <cstring>

namespace Pelanbo {

void CountTiles(const unsigned char* slots, int slotCount, unsigned char* counts)
{
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i] == kNoTile) continue;
        const int kind = KindOf(slots[i]);
        if (kind <= kLastKind) ++counts[kind];
    }
}

bool CheckFourOk(const unsigned char* counts)
{
    // Lowest kind first: its triplets, then as many runs as its remainder.
    unsigned char work[kKindCount];
    std::memcpy(work, counts, sizeof(work));
    for (int kind = 0; kind < kKindCount; ++kind) {
        // What is left over after triplets has to go into runs starting here, since the lower
        // kinds are already used up. Three equal runs are the same tiles as three triplets, so the
        // remainder is enough. Counts 4, 1, 1 need one run and leave a triplet.
        const int need = work[kind] % 3;
        if (need == 0) continue;
        if (!CanStartRun(kind) || work[kind + 1] < need || work[kind + 2] < need) return false;
        work[kind + 1] = static_cast<unsigned char>(work[kind + 1] - need);
        work[kind + 2] = static_cast<unsigned char>(work[kind + 2] - need);
    }
    return true;
}

namespace {

// The pair-first scan as written: pairs tried in kind order.
bool ScanPairAndGroups(const unsigned char* counts, bool stopAtFive)
{
    unsigned char work[kKindCount];
    std::memcpy(work, counts, sizeof(work));
    for (int kind = 0; kind < kKindCount; ++kind) {
        // The stop applies when the scan reaches the kind, not beforehand: counts 2, 0, 0, 5, 2, 2
        // still pass, because the pair at kind 0 succeeds first.
        if (stopAtFive && work[kind] >= 5) return false;
        if (work[kind] < 2) continue;
        work[kind] -= 2;
        const bool ok = CheckFourOk(work);
        work[kind] += 2;
        if (ok) return true;
    }
    return false;
}

} // namespace

bool SuitGroupsOk(const unsigned char* counts, int suit)
{
    const int base = suit * 9;
    if (suit == 3) {
        for (int k = base; k < kKindCount; ++k)
            if (counts[k] % 3 != 0) return false;
        return true;
    }
    int next1 = 0; // runs already started that use the next kinds
    int next2 = 0;
    for (int r = 0; r < 9; ++r) {
        // Counts 1, 2, 2, 1 trace as left = 1, 1, 0, 0: runs start at the first two ranks, and
        // next1 is 1, 2, 1, 0 after each rank.
        const int left = counts[base + r] - next1;
        if (left < 0) return false;
        const int need = left % 3;
        if (need != 0 && r > 6) return false;
        next1 = next2 + need;
        next2 = need;
    }
    return next1 == 0 && next2 == 0;
}

bool SuitPairGroupsOk(const unsigned char* counts, int suit)
{
    unsigned char work[kKindCount];
    std::memcpy(work, counts, sizeof(work));
    const int first = suit * 9;
    const int last = suit == 3 ? kLastKind : first + 8;
    for (int k = first; k <= last; ++k) {
        if (work[k] < 2) continue;
        work[k] -= 2;
        const bool ok = SuitGroupsOk(work, suit);
        work[k] += 2;
        if (ok) return true;
    }
    return false;
}

namespace {

// Same answer as the scan, found faster: a complete hand has its pair in
// the one suit whose total leaves 2 over threes, and every other suit
// complete. Counts of five or more keep the scan, whose early stop matters.
bool CheckPairAndGroups(const unsigned char* counts, bool stopAtFive)
{
    int totals[4] = {0, 0, 0, 0};
    for (int k = 0; k < kKindCount; ++k) {
        if (counts[k] >= 5) return ScanPairAndGroups(counts, stopAtFive);
        totals[k / 9] += counts[k];
    }
    int pairSuit = -1;
    for (int suit = 0; suit < 4; ++suit) {
        const int rest = totals[suit] % 3;
        // Groups take threes and the pair two, so a suit with one tile over cannot belong to a
        // complete hand. Totals 6, 5, 3, 0 put the pair in suit 1.
        if (rest == 1) return false;
        if (rest == 2) {
            if (pairSuit >= 0) return false;
            pairSuit = suit;
        }
    }
    if (pairSuit < 0) return false;
    for (int suit = 0; suit < 4; ++suit)
        if (suit != pairSuit && !SuitGroupsOk(counts, suit)) return false;
    return SuitPairGroupsOk(counts, pairSuit);
}

// The first nonzero answer stands, except that 3 and 4 found in different splits combine to 6: the
// suit can leave either a pair or a two-tile partial run.
void MergeStatus(unsigned char& result, unsigned char sub)
{
    if (result == 0)
        result = sub;
    else if (result == 3 && (sub == 4 || sub == 6))
        result = 6;
    else if (result == 4 && (sub == 6 || sub == 3))
        result = 6;
}

unsigned char CheckHonourStatus(unsigned char* counts, int base)
{
    int total = 0;
    int kinds = 0;
    for (int k = base; k < base + 7 && k < kKindCount; ++k) {
        if (counts[k] >= 3) counts[k] -= 3;
        total += counts[k];
        if (counts[k] != 0) ++kinds;
    }
    if (total == 0) return 1;
    if (total == 1) return 7;
    if (total == 2 && kinds == 1) return 3;
    if (total == 4 && kinds == 2) return 2;
    return 0;
}

unsigned char CheckNumberStatus(unsigned char* c, int base)
{
    unsigned char result = 0;
    bool removed = false;
    bool tripletTried = false;
    for (int r = 0; r < 9; ++r) {
        const int k = base + r;
        if (c[k] == 0) continue;
        if (!tripletTried && c[k] >= 3) {
            tripletTried = true;
            removed = true;
            c[k] -= 3;
            MergeStatus(result, CheckNumberStatus(c, base));
            c[k] += 3;
        }
        if (r <= 6 && c[k + 1] != 0 && c[k + 2] != 0) {
            removed = true;
            --c[k];
            --c[k + 1];
            --c[k + 2];
            MergeStatus(result, CheckNumberStatus(c, base));
            ++c[k];
            ++c[k + 1];
            ++c[k + 2];
        }
    }
    // Leftovers are judged only when no group can come off at this level; otherwise the answer is
    // the one merged from the smaller hands, whose tiles have been put back by now.
    if (removed) return result;

    int total = 0;
    int ranks = 0;
    int lo = -1;
    int hi = -1;
    for (int r = 0; r < 9; ++r) {
        total += c[base + r];
        if (c[base + r] != 0) ++ranks;
        if (c[base + r] == 1) {
            if (lo < 0) lo = r;
            hi = r;
        }
    }
    if (lo < 0) lo = hi = 0;
    if (total == 0) return 1;
    if (total == 1) return 7;
    // Single tiles at ranks 3 and 5 give hi - lo = 2 and status 4; ranks 3 and 6 cannot share a
    // run and give 0.
    if (total == 2) {
        if (ranks == 1) return 3;
        if (ranks == 2 && hi - lo < 3) return 4;
        return 0;
    }
    if (total == 4) {
        if (ranks == 2) return 2;
        if (ranks == 3 && hi - lo < 3) return 5;
    }
    return 0;
}

} // namespace

bool CheckWho34(const unsigned char* counts)
{
    return CheckPairAndGroups(counts, true);
}

bool CheckWhoForType(const unsigned char* counts)
{
    return CheckPairAndGroups(counts, false);
}

unsigned char CheckStatus(unsigned char* counts, int suit, int base)
{
    if (suit == 3) return CheckHonourStatus(counts, base);
    if (suit > 3 || base < 0 || base + 9 > kKindCount) return 0;
    return CheckNumberStatus(counts, base);
}

} // namespace Pelanbo
