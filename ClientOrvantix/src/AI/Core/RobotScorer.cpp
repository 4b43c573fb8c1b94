// Pattern scoring of seat 0's hand against the tai table.
#include "RobotCore.h"

#include "HandShape.h"
#include "TaiTable.h"

#include <cstring>

namespace Pelanbo {

namespace {

// Values beyond the capacity are dropped without notice, so count never passes the size given by
// the caller.
void Append(unsigned char* list, int& count, int capacity, unsigned char value)
{
    if (count < capacity) list[count++] = value;
}

// A run is stored by its lowest tile, so one starting at rank 3 covers ranks 3, 4 and 5 of its
// suit.
bool RunCovers(unsigned char run, unsigned char tile)
{
    return SuitOf(run) == SuitOf(tile) && RankOf(run) <= RankOf(tile) && RankOf(tile) <= RankOf(run) + 2;
}

// Ranks count from 0, so these are the tiles numbered 2, 5 and 8.
bool IsRank147(unsigned char code)
{
    return RankOf(code) == 1 || RankOf(code) == 4 || RankOf(code) == 7;
}

// Both ends of the range are included.
bool AnyInRange(const unsigned char* counts, int first, int last, int atLeast)
{
    for (int k = first; k <= last; ++k)
        if (counts[k] >= atLeast) return true;
    return false;
}

} // namespace

// Tells whether seat 0's hand would score anything with this tile as the winning one. m_score
// keeps the flags and lists of that trial afterwards.
bool RobotCore::CheckTaiAmount(unsigned char tile, bool addOne)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    unsigned char* hand = Seat(PLAYER).m_aucHandCard;
    // CalculateResult reads the winning tile from the drawn slot, so the candidate is placed there
    // for the call and the real tile put back at once.
    const unsigned char kept = hand[kDrawnSlot];
    hand[kDrawnSlot] = tile;
    CalculateResult();
    hand[kDrawnSlot] = kept;
    int sum = 0;
    for (int row = 0; row < kResultFlagCount; ++row)
        if (m_score.flags[row] != 0) sum += GetResultTai(row);
    if (addOne) sum += 1;
    // The game keeps the total in a byte.
    return static_cast<unsigned char>(sum) != 0;
}

// Rows 0 and 1 are valued together: with both set, row 0 gives 2 and row 1 gives 0, for a total of
// 2; if one alone is set, it gives 1.
int RobotCore::GetResultTai(int row) const
{
    if (row == 0) return m_score.flags[0] == m_score.flags[1] ? 2 : 1;
    if (row == 1) return m_score.flags[0] != m_score.flags[1] ? 1 : 0;
    return GetTaiRow(row).tai;
}

// Prepares the counts and hand splits and then runs the pattern checks. The winning tile must
// already be in the drawn slot.
void RobotCore::CalculateResult()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    ScorerMemory& s = m_score;
    const UserCard& player = m_aUserCard[PLAYER];
    s.winKind = KindOf(player.m_aucHandCard[kDrawnSlot]);
    // Three views of the hand: countAll includes melds with kans as four, countNoKan leaves kans
    // out, and countHand holds the concealed tiles alone.
    std::memset(s.countAll, 0, kKindCount);
    std::memset(s.countNoKan, 0, kKindCount);
    std::memset(s.countHand, 0, kKindCount);
    for (int i = 0; i < kHandSlots; ++i) {
        const unsigned char t = player.m_aucHandCard[i];
        if (t == kNoTile || KindOf(t) > kLastKind) continue;
        const int k = KindOf(t);
        ++s.countAll[k];
        ++s.countNoKan[k];
        ++s.countHand[k];
    }
    // The melds are packed from the front, so the first empty slot ends the list.
    for (int i = 0; i < kMeldSlots && player.m_aucOpenCard[i] != kNoTile; ++i) {
        const unsigned char code = player.m_aucOpenCard[i];
        const int k = KindOf(code);
        if (k > kLastKind) continue;
        if (IsPonMeld(code)) {
            s.countAll[k] += 3;
            s.countNoKan[k] += 3;
        } else if (code >= kKanFlag) {
            // A kan enters countAll and not countNoKan, because its fourth tile does not fit a
            // split into groups of three.
            s.countAll[k] += 4;
        } else {
            // A code that is neither pon nor kan is a run named by its lowest tile, so that kind
            // and the next two gain one each.
            for (int j = k; j < k + 3 && j <= kLastKind; ++j) {
                ++s.countAll[j];
                ++s.countNoKan[j];
            }
        }
    }
    CheckChon(s.countHand);
    // The full counts are tried first. When a kan prevents a split, the counts without kans supply
    // the runs and triplets of the rest.
    if (!CheckChon2(s.countAll)) CheckChon2(s.countNoKan);
    // The flags must be cleared before Result13, since many checks set a row and leave it alone
    // otherwise; rows from the previous tile would linger.
    std::memset(s.flags, 0, sizeof(s.flags));
    Result13();
}

// Tries each kind as the pair and lists those whose removal leaves counts that CheckFourOk
// accepts. The tiles 11123444 yield two pairs, 1 with 123 444 and 4 with 111 234.
void RobotCore::CheckChon(unsigned char* counts)
{
    ScorerMemory& s = m_score;
    std::memset(s.countHandLessPair, 0, kKindCount);
    std::memset(s.pairs, kNoTile, sizeof(s.pairs));
    s.pairCount = 0;
    for (int k = 0; k < kKindCount; ++k) {
        // A count above four ends the scan, so no pair is looked for from that kind on.
        if (counts[k] > 4) break;
        if (counts[k] < 2) continue;
        counts[k] -= 2;
        if (CheckFourOk(counts)) {
            // Each success overwrites the last, so with several possible pairs the split of the
            // highest kind is kept, while s.pairs lists them together.
            std::memcpy(s.countHandLessPair, counts, kKindCount);
            Append(s.pairs, s.pairCount, 8, KindToCode(k));
        }
        // The pair goes back so that the next kind is tried against the full counts.
        counts[k] += 2;
    }
}

// Does the same for counts that include melds, without touching the list of pairs. The result
// tells CalculateResult whether to retry without kans.
bool RobotCore::CheckChon2(const unsigned char* source)
{
    ScorerMemory& s = m_score;
    unsigned char counts[kKindCount];
    std::memcpy(counts, source, kKindCount);
    // Stays zero if no split is found, and CheckWho13_02 then finds no runs.
    std::memset(s.countLessPair, 0, kKindCount);
    bool found = false;
    for (int k = 0; k < kKindCount; ++k) {
        if (counts[k] > 4) break;
        if (counts[k] < 2) continue;
        counts[k] -= 2;
        if (CheckFourOk(counts)) {
            std::memcpy(s.countLessPair, counts, kKindCount);
            found = true;
        }
        counts[k] += 2;
    }
    return found;
}

// Takes runs out of counts from the lowest kind up, so callers pass a copy. Runs are preferred to
// triplets: 111222333 comes out as 123 three times.
void RobotCore::FindRuns(unsigned char* counts, unsigned char* runs, int& runCount)
{
    runCount = 0;
    for (int k = 0; k <= kLastSuitKind; ++k) {
        if (!CanStartRun(k)) continue;
        while (counts[k] && counts[k + 1] && counts[k + 2]) {
            --counts[k];
            --counts[k + 1];
            --counts[k + 2];
            // A run is kept only if the rest still divides. In 111234, taking 123 would leave 1 1
            // 4, so it is put back and 234 is found at the next start.
            if (!CheckFourOk(counts)) {
                ++counts[k];
                ++counts[k + 1];
                ++counts[k + 2];
                break;
            }
            Append(runs, runCount, 5, KindToCode(k));
        }
    }
}

// The order matters. Row 48 is decided first because several checks skip such a hand; the run and
// triplet lists are filled before the checks that read them; and later checks clear rows that
// earlier ones set.
void RobotCore::Result13()
{
    CheckWho13_27();
    CheckWho13_02();
    CheckWho13_03();
    CheckWho13_04();
    CheckWho13_07();
    CheckWho13_08();
    CheckWho13_09();
    CheckWho13_10();
    CheckWho13_11();
    CheckWho13_12();
    CheckWho13_13();
    CheckWho13_14();
    CheckWho13_15();
    CheckWho13_16();
    CheckWho13_17();
    CheckWho13_18();
    CheckWho13_19();
    CheckWho13_20();
    CheckWho13_21();
    CheckWho13_22();
    CheckWho13_23();
    CheckWho13_24();
    CheckWho13_26();
    CheckWho13_28();
    CheckWho13_29();
    CheckWho13_30();
    CheckWho13_31();
    CheckWho13_32();
    CheckWho13_33();
    CheckWho13_34();
}

// Thirteen orphans
void RobotCore::CheckWho13_27()
{
    if (MeldCount(m_aUserCard[PLAYER]) != 0) return;
    int present = 0;
    int doubled = 0;
    // With no melds, thirteen kinds present and exactly one of them doubled account for the full
    // fourteen tiles.
    for (unsigned char k : kOrphanKinds) {
        if (m_score.countAll[k] != 0) ++present;
        if (m_score.countAll[k] > 1) ++doubled;
    }
    if (present == kOrphanCount && doubled == 1) m_score.flags[48] = 1;
}

// All runs
void RobotCore::CheckWho13_02()
{
    unsigned char counts[kKindCount];
    // FindRuns uses up its input, so countLessPair is copied first. The runs found, melds
    // included, stay in m_score for the later checks.
    std::memcpy(counts, m_score.countLessPair, kKindCount);
    FindRuns(counts, m_score.runs, m_score.runCount);
    if (m_score.runCount == 4) m_score.flags[2] = 1;
}

// Concealed hand, own draw
void RobotCore::CheckWho13_03()
{
    // Row 58 is set before the melds are looked at, so an open hand can have it; a concealed kan
    // does not cost the hand row 57.
    if (m_iTakeCardUser == 0) m_score.flags[58] = 1;
    const UserCard& player = m_aUserCard[PLAYER];
    for (int i = 0; i < kMeldSlots && player.m_aucOpenCard[i] != kNoTile; ++i)
        if (!IsConcealedKanMeld(player.m_aucOpenCard[i])) return;
    m_score.flags[57] = 1;
}

// Dragons
void RobotCore::CheckWho13_04()
{
    const unsigned char* a = m_score.countAll;
    int triplets = 0;
    for (int k = kFirstDragonKind; k <= kLastKind; ++k)
        if (a[k] >= 3) ++triplets;
    if (triplets == 3) {
        m_score.flags[8] = 1;
        return;
    }
    // Two triplets plus a pair of the third dragon earn row 7 in place of the single rows. Without
    // the pair the code falls through and sets one row per triplet, 4 to 6 in kind order.
    if (triplets == 2) {
        for (int k = kFirstDragonKind; k <= kLastKind; ++k) {
            if (a[k] == 2) {
                m_score.flags[7] = 1;
                return;
            }
        }
    }
    for (int k = kFirstDragonKind; k <= kLastKind; ++k)
        if (a[k] >= 3) m_score.flags[4 + k - kFirstDragonKind] = 1;
}

// Triplet-type groups and concealed triplets
void RobotCore::CheckWho13_07()
{
    ScorerMemory& s = m_score;
    const UserCard& player = m_aUserCard[PLAYER];
    int concealed = 0;
    s.tripletGroups = 0;
    s.exposedTriplets = 0;
    s.tripletCount = 0;
    // Concealed kans have the highest codes and are tested first; what remains from kPonFlag up
    // counts as exposed. The appended codes still carry their meld flags.
    for (int i = 0; i < kMeldSlots && player.m_aucOpenCard[i] != kNoTile; ++i) {
        const unsigned char code = player.m_aucOpenCard[i];
        if (code >= kConcealedKanFlag) {
            ++s.tripletGroups;
            ++concealed;
            Append(s.triplets, s.tripletCount, 5, code);
        } else if (code >= kPonFlag) {
            ++s.tripletGroups;
            ++s.exposedTriplets;
            Append(s.triplets, s.tripletCount, 5, code);
        }
    }
    unsigned char* d = s.countHandLessPair;
    for (int k = 0; k < kKindCount; ++k) {
        // Three copies count as a triplet if the rest still divides without them. With four
        // copies, the triplet is complete even without the winning tile, so it is concealed
        // whoever supplied that tile.
        if (d[k] == 4 || d[k] == 3) {
            const bool four = d[k] == 4;
            d[k] -= 3;
            const bool ok = CheckFourOk(d);
            // The tiles are put back because CheckWho13_13 later searches the same counts for
            // runs.
            d[k] += 3;
            if (four && !ok) continue;
            if (ok) {
                ++s.tripletGroups;
                // A triplet finished on the opponent's discard is not concealed.
                if (four || !(k == s.winKind && m_iTakeCardUser != 0)) ++concealed;
                Append(s.triplets, s.tripletCount, 5, KindToCode(k));
            }
        }
        // Tested for kinds without a triplet too, so three concealed kans with no triplet in hand
        // still reach row 11.
        if (concealed == 3) s.flags[11] = 1;
        if (concealed == 4) s.flags[12] = 1;
    }
}

void RobotCore::CheckWho13_08()
{
    if (m_score.tripletGroups == 4) m_score.flags[13] = 1;
}

void RobotCore::CheckWho13_09()
{
    if (m_score.exposedTriplets == 4) m_score.flags[14] = 1;
}

// A single winning tile
void RobotCore::CheckWho13_10()
{
    // CheckWho13_11 may take row 15 away again, so this check has to come first.
    if (CanTin(true, false) == 1) m_score.flags[15] = 1;
}

void RobotCore::CheckWho13_11()
{
    // Four melds leave a single tile in hand to be paired. On a discard row 16 replaces row 15; on
    // an own draw row 17 is added beside it.
    if (MeldCount(m_aUserCard[PLAYER]) != 4) return;
    if (m_iTakeCardUser == 0) {
        m_score.flags[17] = 1;
    } else {
        m_score.flags[15] = 0;
        m_score.flags[16] = 1;
    }
}

// Suits present
void RobotCore::CheckWho13_12()
{
    ScorerMemory& s = m_score;
    // Such a hand has all three suits, winds and dragons, and would otherwise earn row 21 as well.
    if (s.flags[48]) return;
    const unsigned char* a = s.countAll;
    int numberSuits = 0;
    for (int suit = 0; suit < 3; ++suit)
        if (AnyInRange(a, suit * 9, suit * 9 + 8, 1)) ++numberSuits;
    const bool winds = AnyInRange(a, kFirstWindKind, kFirstDragonKind - 1, 1);
    const bool dragons = AnyInRange(a, kFirstDragonKind, kLastKind, 1);
    const bool honours = winds || dragons;
    // Honours count together as one suit. One number suit with winds therefore makes 2 and sets
    // row 19, while two number suits without honours set row 20.
    const int suits = numberSuits + (honours ? 1 : 0);
    if (suits == 1 && numberSuits == 1) s.flags[18] = 1;
    if (suits == 2) s.flags[honours ? 19 : 20] = 1;
    if (suits == 4 && winds && dragons) s.flags[21] = 1;
}

// Pure straight among the concealed runs
void RobotCore::CheckWho13_13()
{
    ScorerMemory& s = m_score;
    unsigned char counts[kKindCount];
    // Uses the hand without its melds, so a straight completed by a claimed run does not count.
    // The runs found are read again by CheckWho13_19.
    std::memcpy(counts, s.countHandLessPair, kKindCount);
    FindRuns(counts, s.concealedRuns, s.concealedRunCount);
    if (s.concealedRunCount < 3) return;
    for (int suit = 0; suit < 3; ++suit) {
        int inSuit = 0;
        bool at0 = false, at3 = false, at6 = false;
        for (int i = 0; i < s.concealedRunCount; ++i) {
            const unsigned char run = s.concealedRuns[i];
            if (SuitOf(run) != suit) continue;
            ++inSuit;
            at0 |= RankOf(run) == 0;
            at3 |= RankOf(run) == 3;
            at6 |= RankOf(run) == 6;
        }
        // With at most four runs in a hand, no second suit can hold three, so the search stops
        // here whether or not the straight is there.
        if (inSuit >= 3) {
            if (at0 && at3 && at6) s.flags[22] = 1;
            return;
        }
    }
}

// Kans
void RobotCore::CheckWho13_14()
{
    const UserCard& player = m_aUserCard[PLAYER];
    int kans = 0;
    for (int i = 0; i < kMeldSlots && player.m_aucOpenCard[i] != kNoTile; ++i)
        if (player.m_aucOpenCard[i] >= kKanFlag) ++kans;
    // Two, three and four kans map to rows 23, 24 and 25.
    if (kans >= 2 && kans <= 4) m_score.flags[23 + kans - 2] = 1;
}

// Winds
void RobotCore::CheckWho13_15()
{
    ScorerMemory& s = m_score;
    int triplets = 0;
    bool pair = false;
    for (int k = kFirstWindKind; k < kFirstDragonKind; ++k) {
        // Uses countAll, so pons and kans of winds count alongside concealed triplets.
        if (s.countAll[k] >= 3)
            ++triplets;
        else if (s.countAll[k] == 2)
            pair = true;
    }
    int row = -1;
    if (triplets == 4)
        row = 27;
    else if (triplets == 3 && pair)
        row = 26;
    if (row < 0) return;
    s.flags[row] = 1;
    // Rows 26 and 27 take the place of rows 0 and 1.
    s.flags[0] = 0;
    s.flags[1] = 0;
}

void RobotCore::CheckWho13_16() {}

// Pair of 2, 5 or 8
void RobotCore::CheckWho13_17()
{
    // The list holds each pair the hand can be split around, and one that matches is enough.
    for (int i = 0; i < m_score.pairCount; ++i) {
        if (IsRank147(m_score.pairs[i])) {
            m_score.flags[30] = 1;
            return;
        }
    }
}

// Simples, terminals and fives
void RobotCore::CheckWho13_18()
{
    ScorerMemory& s = m_score;
    if (s.flags[48]) return;
    // All three rows start set and tiles strike them out: a 5 clears rows 32 and 33, a 1 or 9
    // clears row 31, and the other ranks clear row 32.
    s.flags[31] = s.flags[32] = s.flags[33] = 1;
    bool suitTile = false;
    for (int k = 0; k <= kLastSuitKind; ++k) {
        if (s.countAll[k] == 0) continue;
        suitTile = true;
        const int r = k % 9;
        if (r >= 1 && r <= 7) s.flags[32] = 0;
        if (r == 4) s.flags[33] = 0;
        if (r == 0 || r == 8) s.flags[31] = 0;
    }
    // A hand without suit tiles has struck nothing out, so the rows are cleared here. Honours
    // beside suit tiles cost the hand row 31 alone.
    if (!suitTile) s.flags[31] = s.flags[32] = s.flags[33] = 0;
    if (AnyInRange(s.countAll, kFirstWindKind, kLastKind, 1)) s.flags[31] = 0;
}

// Identical and mixed runs
void RobotCore::CheckWho13_19()
{
    ScorerMemory& s = m_score;
    // Looks for one starting rank in all three suits among the runs, melds included; the doubled
    // runs below are sought in the concealed ones.
    for (int r = 0; r <= 6; ++r) {
        bool inSuit[3] = {false, false, false};
        for (int i = 0; i < s.runCount; ++i)
            if (RankOf(s.runs[i]) == r && SuitOf(s.runs[i]) < 3) inSuit[SuitOf(s.runs[i])] = true;
        if (inSuit[0] && inSuit[1] && inSuit[2]) s.flags[36] = 1;
    }
    int doubledPlaces = 0;
    for (int i = 0; i < s.concealedRunCount; ++i) {
        bool seenBefore = false;
        int same = 0;
        for (int j = 0; j < s.concealedRunCount; ++j) {
            if (s.concealedRuns[j] != s.concealedRuns[i]) continue;
            if (j < i) seenBefore = true;
            ++same;
        }
        // A repeated run is counted at its first appearance: 123 123 456 456 gives two and sets
        // row 35, while four copies of one run give one and set row 34.
        if (!seenBefore && same >= 2) ++doubledPlaces;
    }
    if (doubledPlaces >= 2)
        s.flags[35] = 1;
    else if (doubledPlaces == 1)
        s.flags[34] = 1;
}

// Terminal runs or terminal triplets of one suit
void RobotCore::CheckWho13_20()
{
    ScorerMemory& s = m_score;
    // A straight contains the runs 123 and 789, so without this it would earn row 37 too. It
    // relies on CheckWho13_13 having run.
    if (s.flags[22]) return;
    for (int suit = 0; suit < 3; ++suit) {
        bool run0 = false, run6 = false, trip0 = false, trip8 = false;
        for (int i = 0; i < s.runCount; ++i) {
            if (SuitOf(s.runs[i]) != suit) continue;
            run0 |= RankOf(s.runs[i]) == 0;
            run6 |= RankOf(s.runs[i]) == 6;
        }
        for (int i = 0; i < s.tripletCount; ++i) {
            if (SuitOf(s.triplets[i]) != suit) continue;
            trip0 |= RankOf(s.triplets[i]) == 0;
            trip8 |= RankOf(s.triplets[i]) == 8;
        }
        if ((run0 && run6) || (trip0 && trip8)) {
            s.flags[37] = 1;
            return;
        }
    }
}

// Four of a kind spread over groups
void RobotCore::CheckWho13_21()
{
    ScorerMemory& s = m_score;
    for (int k = 0; k <= kLastSuitKind; ++k) {
        // The fourth copies are traced to their groups: 22 with 234 234 sets row 39, and 222 with
        // 234 sets row 38. A kan has no run covering it and sets neither.
        if (s.countAll[k] != 4) continue;
        const unsigned char code = KindToCode(k);
        int n = 0;
        for (int i = 0; i < s.runCount; ++i)
            if (RunCovers(s.runs[i], code)) ++n;
        bool paired = false;
        for (int i = 0; i < s.pairCount; ++i)
            if (s.pairs[i] == code) paired = true;
        // Melded triplets are stored with flag bits, which the mask 0x3F removes before comparing
        // with a plain tile code.
        bool tripled = false;
        for (int i = 0; i < s.tripletCount; ++i)
            if ((s.triplets[i] & 0x3F) == code) tripled = true;
        if (n >= 2 && paired) {
            s.flags[39] = 1;
            return;
        }
        if (n == 1 && tripled) {
            s.flags[38] = 1;
            return;
        }
    }
}

// Terminals or honours in every group
void RobotCore::CheckWho13_22()
{
    ScorerMemory& s = m_score;
    if (s.flags[48] || !AnyInRange(s.countAll, 0, kLastSuitKind, 1)) return;
    // Both rows start set and any unfit group strikes them out. Row 40 tolerates honours, whereas
    // row 41 demands a terminal in each group.
    s.flags[40] = s.flags[41] = 1;
    auto judge = [&s](unsigned char code) {
        if (SuitOf(code) == 3) {
            s.flags[41] = 0;
        } else if (RankOf(code) >= 1 && RankOf(code) <= 7) {
            s.flags[40] = 0;
            s.flags[41] = 0;
        }
    };
    for (int i = 0; i < s.tripletCount; ++i) judge(s.triplets[i]);
    for (int i = 0; i < s.runCount; ++i) {
        // Runs starting at ranks 1 to 5 contain neither end of the suit; those at 0 and 6 do.
        if (RankOf(s.runs[i]) >= 1 && RankOf(s.runs[i]) <= 5) {
            s.flags[40] = 0;
            s.flags[41] = 0;
        }
    }
    for (int i = 0; i < s.pairCount; ++i) judge(s.pairs[i]);
    // Row 41 is the stricter pattern, so it replaces row 40 when both survive.
    if (s.flags[41]) s.flags[40] = 0;
}

// One rank in every group
void RobotCore::CheckWho13_23()
{
    ScorerMemory& s = m_score;
    if (AnyInRange(s.countAll, kFirstWindKind, kLastKind, 1)) return;
    for (int r = 0; r < 9; ++r) {
        int n = 0;
        for (int i = 0; i < s.tripletCount; ++i)
            if (RankOf(s.triplets[i]) == r) ++n;
        for (int i = 0; i < s.runCount; ++i)
            if (RankOf(s.runs[i]) <= r && r <= RankOf(s.runs[i]) + 2) ++n;
        if (n <= 3 && s.pairCount <= 6) continue;
        bool allPairs = true;
        for (int i = 0; i < s.pairCount; ++i) {
            if (RankOf(s.pairs[i]) == r)
                ++n;
            else
                allPairs = false;
        }
        // Four groups and the pair must share the rank: 345, 456, 567 and 555 with the pair 55
        // make n equal 5 for the rank of the fives.
        if (allPairs && n > 4) {
            s.flags[42] = 1;
            return;
        }
    }
}

// Triplet hands by rank
void RobotCore::CheckWho13_24()
{
    ScorerMemory& s = m_score;
    if (s.tripletCount != 4) return;
    bool all147 = true;
    for (int i = 0; i < s.tripletCount; ++i)
        if (SuitOf(s.triplets[i]) == 3 || !IsRank147(s.triplets[i])) all147 = false;
    for (int i = 0; i < s.pairCount; ++i)
        if (SuitOf(s.pairs[i]) == 3 || !IsRank147(s.pairs[i])) all147 = false;
    if (all147) {
        s.flags[43] = 1;
        return;
    }
    // Counts the different ranks held at least twice, regardless of suit. Winds add one in total
    // and so do dragons: 333 in three suits with 777 and a pair of 7s makes 2 and sets row 45.
    bool rank[9] = {};
    for (int k = 0; k <= kLastSuitKind; ++k)
        if (s.countAll[k] >= 2) rank[k % 9] = true;
    int total = 0;
    for (bool held : rank) total += held ? 1 : 0;
    if (AnyInRange(s.countAll, kFirstWindKind, kFirstDragonKind - 1, 2)) ++total;
    if (AnyInRange(s.countAll, kFirstDragonKind, kLastKind, 2)) ++total;
    if (total == 2) s.flags[45] = 1;
    if (total == 3) s.flags[44] = 1;
}

// Seven pairs
void RobotCore::CheckWho13_26()
{
    ScorerMemory& s = m_score;
    if (MeldCount(m_aUserCard[PLAYER]) != 0) return;
    int pairs = 0;
    // Exactly two copies are needed, so four of a kind does not pass as two pairs.
    for (int k = 0; k < kKindCount; ++k)
        if (s.countAll[k] == 2) ++pairs;
    if (pairs != 7) return;
    s.flags[47] = 1;
    // The tiles can also read as runs, as 11223344556677 does, so rows earned by that reading are
    // withdrawn.
    s.flags[2] = s.flags[34] = s.flags[40] = s.flags[41] = s.flags[42] = 0;
}

// Shifted triplets and triplets of one rank in three suits
void RobotCore::CheckWho13_28()
{
    ScorerMemory& s = m_score;
    bool marked[kKindCount] = {};
    for (int i = 0; i < s.tripletCount; ++i) {
        const int k = KindOf(s.triplets[i]);
        if (k <= kLastKind) marked[k] = true;
    }
    int result = 0;
    for (int suit = 0; suit < 3; ++suit) {
        const int base = suit * 9;
        int hit = 0;
        // Three neighbouring triplets give 1 and four give 2. The test r + 3 <= 8 keeps the fourth
        // from being taken from the next suit.
        for (int r = 0; r <= 6 && hit == 0; ++r)
            if (marked[base + r] && marked[base + r + 1] && marked[base + r + 2])
                hit = (r + 3 <= 8 && marked[base + r + 3]) ? 2 : 1;
        for (int r = 0; r < 9 && hit == 0; ++r)
            if (marked[r] && marked[9 + r] && marked[18 + r]) hit = 3;
        if (hit != 0) result = hit;
    }
    // Neighbouring triplets such as 111222333 also read as three equal runs, so rows set from that
    // reading are cleared.
    if (result == 1) {
        s.flags[49] = 1;
        s.flags[40] = s.flags[41] = s.flags[34] = 0;
    } else if (result == 2) {
        s.flags[50] = 1;
        s.flags[34] = 0;
    } else if (result == 3) {
        s.flags[51] = 1;
        s.flags[34] = 0;
    }
}

// All honours; all green
void RobotCore::CheckWho13_29()
{
    ScorerMemory& s = m_score;
    // Without a suit tile the hand is all honours, and row 52 replaces rows 45 and 13.
    if (!AnyInRange(s.countAll, 0, kLastSuitKind, 1)) {
        s.flags[52] = 1;
        s.flags[45] = 0;
        s.flags[13] = 0;
    }
    // Judged by the kinds present, so a kan (four in the count) still qualifies.
    static const bool kGreen[kKindCount] = {
        false, false, false, false, false, false, false, false, false, // characters
        false, false, false, false, false, false, false, false, false, // dots
        false, true,  true,  true,  false, true,  false, true,  false, // bamboo 2 3 4 6 8
        false, false, false, false, false, true,  false,               // green dragon
    };
    // An empty count array would pass as green, so at least one tile must have been seen.
    bool any = false;
    bool green = true;
    for (int k = 0; k < kKindCount; ++k) {
        if (s.countAll[k] == 0) continue;
        any = true;
        if (!kGreen[k]) green = false;
    }
    if (any && green) s.flags[53] = 1;
}

// Terminals (and honours) only
void RobotCore::CheckWho13_30()
{
    ScorerMemory& s = m_score;
    if (s.flags[48]) return;
    bool middle = false;
    bool terminalPair = false;
    for (int k = 0; k <= kLastSuitKind; ++k) {
        const int r = k % 9;
        if (r >= 1 && r <= 7 && s.countAll[k] != 0) middle = true;
        if ((r == 0 || r == 8) && s.countAll[k] >= 2) terminalPair = true;
    }
    // Requiring a terminal held twice or more keeps an all-honours hand out, since that has no
    // middle tiles either.
    if (middle || !terminalPair) return;
    if (AnyInRange(s.countAll, kFirstWindKind, kLastKind, 1)) {
        s.flags[54] = 1;
    } else {
        s.flags[55] = 1;
        // Hands of pure terminals meet these lesser patterns as well, so their rows give way to
        // row 55.
        s.flags[41] = s.flags[33] = s.flags[45] = s.flags[13] = s.flags[37] = 0;
    }
}

// Nine gates
void RobotCore::CheckWho13_31()
{
    ScorerMemory& s = m_score;
    for (int suit = 0; suit < 3; ++suit) {
        const unsigned char* a = s.countAll + suit * 9;
        // Three 1s, three 9s and one of each rank between make thirteen tiles of a suit; the
        // fourteenth is not restricted here. Row 18, set by CheckWho13_12, is then withdrawn.
        if (a[0] < 3 || a[8] < 3) continue;
        bool middle = true;
        for (int r = 1; r <= 7; ++r)
            if (a[r] == 0) middle = false;
        if (middle) {
            s.flags[56] = 1;
            s.flags[18] = 0;
            return;
        }
    }
}

// Declared ready hand
void RobotCore::CheckWho13_32()
{
    // Reads row 57, so it has to come after CheckWho13_03.
    if (m_aUserCard[PLAYER].m_bListenFlag && (m_score.flags[57] || m_score.flags[3])) m_score.flags[59] = 1;
}

void RobotCore::CheckWho13_33() {}

void RobotCore::CheckWho13_34() {}

} // namespace Pelanbo
