// Discard search: groups each suit of seat 0's hand every sensible way,
// values the groupings by the tiles still live, raises the tiles that serve
// a recognised hand form, and gives up the least valuable tile.
#include "RobotCore.h"

#include <cstring>

namespace Pelanbo {

namespace {

// Matches the 0xFF bytes ClearEntries writes, so a cleared entry reads as empty in each of its
// 16-bit fields.
constexpr std::uint16_t kEmpty = 0xFFFF;

// These codes name a group's shape and also serve as its starting value. They have to fit in a
// byte, because candidate lists hold them as unsigned char, and zero must stay free to mark the
// end of a list.
constexpr std::uint16_t kSingle = 1;
constexpr std::uint16_t kPair = 20;
constexpr std::uint16_t kGap = 40;
constexpr std::uint16_t kTwo = 80;
constexpr std::uint16_t kRun = 200;
constexpr std::uint16_t kTriplet = 201;

// Run and gap bonus by the rank (0-6) they start at.
const std::uint16_t kRankBonus[7] = {0, 1, 2, 3, 2, 1, 0};
// Value of a partial group by the live copies of the tiles it waits on.
const std::uint16_t kWaitValue[13] = {0, 21, 22, 40, 41, 80, 81, 82, 83, 84, 85, 86, 87};
// Bonus of a single suit tile by its rank.
const std::uint16_t kSingleRankBonus[9] = {2, 3, 4, 5, 6, 5, 4, 3, 2};

// Groupings already reached through another order: (distance of the
// candidate's rank above an earlier group, earlier code, candidate code).
struct Repetition {
    // Has to stay within 0 to 3, the first dimension of RepetitionTable::repeats.
    int distance;
    std::uint16_t earlier;
    // Zeros pad the row and are skipped when the table is built.
    std::uint16_t candidates[5];
};
const Repetition kRepetitions[] = {
    {0, kPair, {kSingle, kPair, kGap, kTwo, 0}},
    {0, kSingle, {kSingle, kPair, 0, 0, 0}},
    {0, kGap, {kPair, kTwo, 0, 0, 0}},
    {0, kTwo, {kPair, kGap, 0, 0, 0}},
    {1, kSingle, {kSingle, kTwo, 0, 0, 0}},
    {1, kPair, {kTwo, 0, 0, 0, 0}},
    {1, kGap, {kSingle, kPair, kGap, kTwo, kRun}},
    {1, kTwo, {kPair, kTwo, 0, 0, 0}},
    {2, kSingle, {kSingle, 0, 0, 0, 0}},
    {2, kGap, {kPair, 0, 0, 0, 0}},
    {2, kTwo, {kSingle, kPair, kGap, kTwo, 0}},
    {3, kGap, {kTwo, 0, 0, 0, 0}},
};

// The repetition rules above as a lookup by (distance, earlier, candidate),
// since the search asks them for every group on the path at every step.
struct RepetitionTable {
    signed char shape[256]; // index of a group code, -1 for none
    bool repeats[4][6][6] = {};
    // The index in this array is the shape number used by repeats and stops, and it also picks the
    // byte in a verdict word: kRun has index 4, so its verdict sits in bits 32 to 39.
    std::uint16_t codes[6] = {kSingle, kPair, kGap, kTwo, kRun, kTriplet};
    RepetitionTable()
    {
        // Shape 0 is kSingle, so a byte that is no group code needs a mark of its own.
        for (signed char& index : shape) index = -1;
        for (int i = 0; i < 6; ++i) shape[codes[i]] = static_cast<signed char>(i);
        for (const Repetition& rule : kRepetitions)
            for (std::uint16_t c : rule.candidates)
                if (c != 0) repeats[rule.distance][shape[rule.earlier]][shape[c]] = true;
        // Folds the rules into one mask and one verdict word per earlier shape and distance, which
        // lets a search step update six candidates at once.
        for (int earlier = 0; earlier < 6; ++earlier) {
            for (int distance = 0; distance < 4; ++distance) {
                Stops& s = stops[earlier][distance];
                for (int candidate = 0; candidate < 6; ++candidate) {
                    // 0 lets the candidate through, 1 drops it and 2 ends the path; 2 is tested
                    // first and wins. At the same rank, kTwo after kGap gives 2 because 40 is
                    // below 80, while kGap after kTwo gives 1 from the rule list.
                    std::uint64_t verdict = 0;
                    // A lower code at the same rank was tried first: abandon.
                    if (distance == 0 && codes[earlier] < codes[candidate])
                        verdict = 2;
                    else if (repeats[distance][earlier][candidate])
                        verdict = 1;
                    // The mask byte stays clear here, so a verdict set by a group further back on
                    // the path survives.
                    if (verdict == 0) continue;
                    s.mask |= 0xFFull << (8 * candidate);
                    s.verdicts |= verdict << (8 * candidate);
                }
            }
        }
    }
    // What a group of one shape stops `distance` ranks above it, as the
    // verdict bytes of the six candidate shapes and the bytes it sets.
    struct Stops {
        std::uint64_t mask = 0;
        std::uint64_t verdicts = 0;
    };
    Stops stops[6][4];
    // The bound keeps larger codes, kEmpty among them, from indexing past the array.
    int Shape(std::uint16_t code) const { return code < 256 ? shape[code] : -1; }
};
const RepetitionTable kRepetitionTable;

// The candidate groups at a suit rank, most tiles first, by the rank's
// count and whether the next two ranks hold tiles; a lookup because the
// search refills them at every step.
struct CandidateTable {
    // By count (0, 1, 2, 3+) << 2 | afterNext << 1 | next.
    unsigned char lists[16][5] = {};
    CandidateTable()
    {
        // Keys 0 to 3 mean no tiles at the rank; their lists stay all zero, so an empty rank
        // offers nothing.
        for (int key = 4; key < 16; ++key) Fill(lists[key], key >> 2, (key & 1) != 0, (key & 2) != 0);
    }
    // For two tiles with only the next rank held, the key is 2 << 2 | 1 = 9 and the list becomes
    // kTwo, kPair. A rank offers kPair or kSingle but not both; the odd tile of a split pair turns
    // up as a single once the counts are refilled.
    static void Fill(unsigned char* list, int count, bool next, bool afterNext)
    {
        int n = 0;
        const bool run = next && afterNext;
        const unsigned char pairOrSingle = count >= 2 ? kPair : kSingle;
        // With three or more tiles the triplet has a single alternative, so this list holds two
        // entries: with both following ranks held it is kTriplet, kRun.
        if (count >= 3) {
            list[n++] = static_cast<unsigned char>(kTriplet);
            if (run) {
                list[n++] = static_cast<unsigned char>(kRun);
            } else if (next) {
                list[n++] = kTwo;
                if (afterNext) list[n++] = kGap;
            } else if (afterNext) {
                list[n++] = kGap;
            } else {
                list[n++] = kPair;
            }
            return;
        }
        if (run) {
            list[n++] = static_cast<unsigned char>(kRun);
            list[n++] = kTwo;
            list[n++] = kGap;
        } else if (next) {
            list[n++] = kTwo;
            if (afterNext) list[n++] = kGap;
        } else if (afterNext) {
            list[n++] = kGap;
        }
        // The longest list has four entries, run, two, gap and this one, so the fifth byte stays
        // zero and ends the list.
        list[n++] = pairOrSingle;
    }
};
const CandidateTable kCandidateTable;

int TilesOfGroup(int code)
{
    switch (code) {
    case kSingle:
        return 1;
    case kRun:
    case kTriplet:
        return 3;
    default:
        return 2;
    }
}

// The upper bound is inclusive. Live counts are signed, and this is what keeps a negative one from
// becoming a bad table index.
int Clamp(int value, int last)
{
    if (value < 0) return 0;
    return value > last ? last : value;
}

void ClearEntries(void* entries, std::size_t bytes)
{
    std::memset(entries, 0xFF, bytes);
}

// Cuts the rank counts to the connected stretch around rank r; the ranks
// next to r may be empty without cutting.
void TakeOutMJ(unsigned char* c, int r)
{
    // The search for a hole starts two ranks away, so an empty neighbour does not cut. With r = 2
    // and tiles at ranks 2, 4, 5 and 8, the empty rank 3 is passed over, rank 6 ends the stretch
    // and the tile at 8 is cleared.
    for (int u = r + 2; u < 9; ++u) {
        if (c[u] == 0) {
            for (int k = u + 1; k < 9; ++k) c[k] = 0;
            break;
        }
    }
    if (r >= 1) {
        // The same cut downwards: the first hole at r - 2 or lower clears everything beneath it.
        for (int d = r - 2; d >= 0; --d) {
            if (c[d] == 0) {
                for (int k = 0; k < d; ++k) c[k] = 0;
                break;
            }
        }
    }
}

int SlotKind(unsigned char code)
{
    // High nibble is the suit and low nibble the rank: 0x25 gives 2 * 9 + 5 = 23.
    return (code >> 4) * 9 + (code & 0x0F);
}

} // namespace

// Returns the hand slot to give up. The stages depend on their order: clear the memory, count the
// hand, find the best groupings of each suit, merge them into one list, adjust singles and collect
// form bonuses, spread group values over tiles, then add the bonuses. The tile left with the
// lowest value is chosen.
int RobotCore::SearchDesertCard()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    InitRuleStc2();
    CountHeld();
    for (int suit = 0; suit < 4; ++suit) SearchBestAssembly(suit);
    SelectBestFinalAssembly();
    SecondAdjust();
    ChangeAssemblyToExpvValue();
    AddCardFormImportance();

    const TileValue* values = m_search.tileValues;
    int pick = 0;
    // An empty first entry starts at the highest 16-bit value, so a real tile below it can take
    // over. The comparison is strict, so on a tie the earlier entry stays.
    std::uint16_t best = values[0].kind == kEmpty ? kEmpty : values[0].value;
    for (int i = 1; i < 14; ++i) {
        if (values[i].kind == kEmpty) continue;
        if (values[i].value < best) {
            best = values[i].value;
            pick = i;
        }
    }
    const int kind = values[pick].kind;
    const unsigned char* hand = m_aUserCard[PLAYER].m_aucHandCard;
    // The drawn slot is tried first, so when the chosen kind was also just drawn, the drawn copy
    // goes and the other slots stay as they are.
    if (kind == SlotKind(hand[kDrawnSlot])) return kDrawnSlot;
    for (int i = 0; i < 13; ++i)
        if (SlotKind(hand[i]) == kind) return i;
    // Also reached when the list is empty: the kind is then 0xFFFF, which SlotKind cannot produce.
    return kDrawnSlot;
}

// Needed before each search, because a suit without tiles writes nothing of its own and must show
// empty lists and a zero suitValue. The verdict layers are not cleared here; SearchBestAssembly
// resets layer 0, and each push writes the next one.
void RobotCore::InitRuleStc2()
{
    SearchMemory& m = m_search;
    std::memset(m.live, 0, sizeof(m.live));
    // Makes the first FirstAdjust of this search count the live tiles again, as the table may have
    // changed.
    m.liveCounted = false;
    std::memset(m.importance, 0, sizeof(m.importance));
    ClearEntries(m.bestA, sizeof(m.bestA));
    ClearEntries(m.bestB, sizeof(m.bestB));
    ClearEntries(m.finalList, sizeof(m.finalList));
    ClearEntries(m.tileValues, sizeof(m.tileValues));
    std::memset(m.suitValue, 0, sizeof(m.suitValue));
}

// Counts hand slots only; the form checks add the melds themselves.
void RobotCore::CountHeld()
{
    std::memset(m_search.held, 0, sizeof(m_search.held));
    for (unsigned char t : m_aUserCard[PLAYER].m_aucHandCard)
        if (t != kNoTile && KindOf(t) <= kLastKind) ++m_search.held[KindOf(t)];
}

// Starts from four copies of each kind and takes one off for each code seen. The computer's hand
// is not read, so a tile counted as live may be sitting there. Results are signed and are not
// stopped at zero.
void RobotCore::CountCardPileHave(signed char* out) const
{
    for (int k = 0; k < kKindCount; ++k) out[k] = 4;
    auto seen = [out](unsigned char code) {
        if (code == kNoTile) return;
        const int k = KindOf(code); // the meld flags sit above the kind bits
        if (k <= kLastKind) --out[k];
    };
    const UserCard& player = m_aUserCard[PLAYER];
    const UserCard& computer = m_aUserCard[COMPUTER];
    for (unsigned char t : player.m_aucHandCard) seen(t);
    for (unsigned char m : player.m_aucOpenCard) seen(m);
    for (unsigned char t : player.m_aucSeaCard) seen(t);
    for (unsigned char m : computer.m_aucOpenCard)
        if (!IsConcealedKanMeld(m)) seen(m);
    for (unsigned char t : computer.m_aucSeaCard) seen(t);
    for (unsigned char t : m_aucDolaCard) seen(t);
}

// Clears both halves of entries, the grouping and its plain copy, and leaves the candidate lists
// empty until SetupPossibleAssembly fills them.
void RobotCore::InitRuleStc1(RULE_STC1& rule, const unsigned char* counts) const
{
    ClearEntries(rule.entries, sizeof(rule.entries));
    rule.count = 0;
    std::memcpy(rule.counts, counts, sizeof(rule.counts));
    std::memset(rule.candidates, 0, sizeof(rule.candidates));
}

int RobotCore::SetupPossibleAssembly(RULE_STC1& rule, int suit, int lastRank, int firstRank) const
{
    const unsigned char* c = rule.counts;
    // Honours have seven kinds, the suits nine ranks.
    const int ranks = suit == 3 ? 7 : 9;
    const int end = lastRank + 1 < ranks ? lastRank + 1 : ranks;
    if (suit == 3) {
        // Honours form no runs, so a rank offers only a triplet and then a pair or single. This
        // branch ignores firstRank and rebuilds from rank 0.
        std::memset(rule.candidates, 0, static_cast<std::size_t>(end) * sizeof(rule.candidates[0]));
        for (int r = 0; r < end; ++r) {
            if (c[r] == 0) continue;
            unsigned char* list = rule.candidates[r];
            int n = 0;
            if (c[r] >= 3) list[n++] = static_cast<unsigned char>(kTriplet);
            list[n++] = c[r] >= 2 ? kPair : kSingle;
        }
        return LowestCandidateRank(rule, 0);
    }
    unsigned held = 0; // bit r: rank r holds tiles
    for (int r = 0; r < 9; ++r)
        if (c[r]) held |= 1u << r;
    // The zero test is required, since __builtin_ctz is undefined for zero; 255 stands for no
    // tiles.
    const int lowest = held != 0 ? __builtin_ctz(held) : 255;
    // Below both firstRank and the lowest rank holding tiles every list is
    // already empty: those ranks hold no tiles and were not touched.
    const int start = firstRank < lowest ? firstRank : lowest;
    // Starting at the lowest held rank also gives candidates back to a lower rank that still has
    // tiles but had its whole list dropped.
    for (int r = start; r < end; ++r) {
        const unsigned count = c[r] < 3 ? c[r] : 3u;
        // Two low bits tell whether the next two ranks are held. With one tile each at ranks 0 and
        // 2, held is 101 in binary, so rank 0 gets key 4 | 2 = 6 and the list kGap, kSingle. At
        // rank 8 both bits are zero, so no group runs past the suit.
        const unsigned key = count << 2 | ((held >> (r + 1)) & 3u);
        std::memcpy(rule.candidates[r], kCandidateTable.lists[key], sizeof(rule.candidates[r]));
    }
    return lowest;
}

int RobotCore::CheckPossibleAssembly(const RULE_STC1& rule) const
{
    return LowestCandidateRank(rule, 0);
}

int RobotCore::LowestCandidateRank(const RULE_STC1& rule, int from) const
{
    // Lists are packed from the front, so a zero first entry means the whole list is empty.
    for (int r = from; r < 9; ++r)
        if (rule.candidates[r][0] != 0) return r;
    return 255;
}

// Takes the group's tiles off the counts. The counts are unsigned and unchecked, so the code must
// come from a candidate list that matches them. Afterwards the lists from rank to rank + 2 are
// stale until the next refill.
void RobotCore::SearchPossibleAssembly(RULE_STC1& rule, int rank, int code) const
{
    unsigned char* c = rule.counts;
    switch (code) {
    case kSingle:
        --c[rank];
        break;
    case kPair:
        c[rank] -= 2;
        break;
    case kGap:
        --c[rank];
        --c[rank + 2];
        break;
    case kTwo:
        --c[rank];
        --c[rank + 1];
        break;
    case kRun:
        --c[rank];
        --c[rank + 1];
        --c[rank + 2];
        break;
    case kTriplet:
        c[rank] -= 3;
        break;
    default:
        break;
    }
}

int RobotCore::CheckStopPossibleAssembly(const RULE_STC1& rule, int code, int id) const
{
    if (rule.count < 1) return 0;
    const int candidate = kRepetitionTable.Shape(static_cast<std::uint16_t>(code));
    // The layer for rule.count already sums up the whole path; id % 9 turns the kind into a rank,
    // for honours too.
    if (candidate >= 0) return static_cast<int>((m_search.verdict[rule.count][id % 9] >> (8 * candidate)) & 0xFF);
    // Not a group code: only an earlier group of the same id can stop it.
    for (int j = rule.count - 1; j >= 0; --j)
        if (rule.entries[j].id == id && rule.entries[j].code < code) return 2;
    return 0;
}

// CheckStopPossibleAssembly for the first candidate at a suit rank, read
// straight from the path's verdict layer (candidate lists hold group codes).
int RobotCore::StopVerdict(const RULE_STC1& rule, int rank) const
{
    // The rank must have a candidate: an empty list would give shape -1 and a negative shift.
    const int candidate = kRepetitionTable.shape[rule.candidates[rank][0]];
    return static_cast<int>((m_search.verdict[rule.count][rank] >> (8 * candidate)) & 0xFF);
}

void RobotCore::PushRepetitionVerdicts(int depth, int rank, int code)
{
    // The nearest group on the path that stops a candidate decides, so the
    // new top group overrides the layer below wherever it stops one.
    SearchMemory& m = m_search;
    // Each depth has its own layer, so going back needs no undo: a saved choice point with n
    // groups reads layer n, and the deeper walk writes only layers above it. The caller pushes at
    // depth 13 at most, which fills layer 14, the last one.
    std::memcpy(m.verdict[depth + 1], m.verdict[depth], sizeof(m.verdict[depth]));
    const int shape = kRepetitionTable.Shape(static_cast<std::uint16_t>(code));
    // Rules reach no further than three ranks up. A kSingle at rank 4, for instance, marks kSingle
    // and kTwo at rank 5 as drops, since the two tiles together make a kTwo.
    for (int distance = 0; distance <= 3 && rank + distance < 9; ++distance) {
        std::uint64_t& row = m.verdict[depth + 1][rank + distance];
        if (shape >= 0) {
            const RepetitionTable::Stops& stops = kRepetitionTable.stops[shape][distance];
            // Only bytes under the mask change; other candidates keep the verdict inherited from
            // the layer below.
            row = (row & ~stops.mask) | stops.verdicts;
            continue;
        }
        if (distance != 0) continue;
        for (int candidate = 0; candidate < 6; ++candidate)
            if (code < kRepetitionTable.codes[candidate])
                row = (row & ~(0xFFull << (8 * candidate))) | (2ull << (8 * candidate));
    }
}

namespace {

// The candidate list of one rank, first entry dropped.
void DropFirstCandidate(unsigned char* list)
{
    // Shifting keeps the list packed and ended by zero, which LowestCandidateRank relies on.
    for (int i = 0; i < 4; ++i) list[i] = list[i + 1];
    list[4] = 0;
}

} // namespace

// Walks the groupings of one suit depth first, with an explicit stack of choice points in place of
// recursion. Two winners are kept: bestA by values in which a lone pair counts as the eyes, bestB
// by the plain values. They may be different groupings.
void RobotCore::SearchBestAssembly(int suit)
{
    SearchMemory& m = m_search;
    unsigned char counts[9] = {};
    int total = 0;
    const int ranks = suit == 3 ? 7 : 9;
    for (unsigned char t : m_aUserCard[PLAYER].m_aucHandCard) {
        if (t == kNoTile || (t >> 4) != suit || RankOf(t) >= ranks) continue;
        ++counts[RankOf(t)];
        ++total;
    }
    // Leaves the empty lists and zero suitValue from InitRuleStc2 in place.
    if (total == 0) return;

    // No group is on the path yet, so nothing is stopped at layer 0.
    std::memset(m.verdict[0], 0, sizeof(m.verdict[0]));
    RULE_STC1& rule = m.rule;
    InitRuleStc1(rule, counts);
    SetupPossibleAssembly(rule, suit);
    std::uint32_t bestA = 0;
    std::uint32_t bestB = 0;
    // One saved choice point per group on the current path at most.
    RULE_STC1 saved[15];
    int savedCount = 0;
    RULE_STC1 choice;
    auto sum = [](const GroupEntry* e, int n) {
        std::uint32_t total = 0;
        for (int i = 0; i < n; ++i) total += e[i].value;
        return total;
    };

    // Each pass follows one path to its end, scores it if it is complete, then resumes from the
    // newest choice point.
    for (;;) {
        bool abandon = false;
        bool leaf = true;
        int left = 0;
        // Recounted on each pass because the number of ungrouped tiles is not part of a saved
        // choice point.
        for (unsigned char c : rule.counts) left += c;
        // Lowest rank with candidates when known: right after a refill every
        // rank holding tiles has candidates again; unknown after a restore.
        int lowest = -1;
        for (;;) {
            if (!m_bPruneBeforeSave) choice = rule;
            int rank = -1;
            bool dead = false;
            // Honours and the first group of a path skip the repetition verdicts and take the
            // first candidate found below.
            if (suit < 3 && rule.count >= 1) {
                for (;;) {
                    // A drop only shortens the list at `rank`, so the lowest rank
                    // with candidates never moves below it.
                    if (rank < 0 && lowest >= 0)
                        rank = lowest;
                    else
                        rank = LowestCandidateRank(rule, rank < 0 ? 0 : rank);
                    // Tiles remain but every candidate was dropped, so this path is a repeat and
                    // must not be scored.
                    if (rank == 255) {
                        dead = true;
                        break;
                    }
                    if (rank == 0) break;
                    // Verdict 1 drops this candidate and looks at the next one; verdict 2 gives up
                    // the whole path, while saved choice points are still resumed.
                    const int verdict = StopVerdict(rule, rank);
                    if (verdict == 0) break;
                    if (verdict == 2) {
                        abandon = true;
                        break;
                    }
                    DropFirstCandidate(rule.candidates[rank]);
                }
            }
            if (dead) {
                leaf = false;
                break;
            }
            if (rank < 0) rank = CheckPossibleAssembly(rule);
            if (rank == 255) break;
            const int code = rule.candidates[rank][0];
            const int taken = TilesOfGroup(code);
            // A choice point is kept when the rank has another candidate and
            // tiles will remain to group after this one.
            const bool keep = rule.candidates[rank][1] != 0 && left > taken && savedCount < 15;
            if (keep && m_bPruneBeforeSave) {
                // Saved after the drops: the same groupings as saving before
                // them, without walking the dropped ones' subtrees twice.
                saved[savedCount] = rule;
                // Only the saved copy loses the candidate: this path takes it now, and the resumed
                // one starts with the next.
                DropFirstCandidate(saved[savedCount].candidates[rank]);
                ++savedCount;
            }
            if (rule.count < 14) {
                const std::uint16_t id = static_cast<std::uint16_t>(suit * 9 + rank);
                PushRepetitionVerdicts(rule.count, rank, code);
                GroupEntry& entry = rule.entries[rule.count++];
                // Identifies the group by the kind of its lowest tile: rank 4 of suit 2 is 22.
                entry.id = id;
                entry.code = static_cast<std::uint16_t>(code);
                // The code is a provisional value; FirstAdjust replaces it for runs, pairs, gaps
                // and twos, while triplets stay at 201 and singles at 1 for now.
                entry.value = static_cast<std::uint16_t>(code);
            }
            SearchPossibleAssembly(rule, rank, code);
            left -= taken;
            // All tiles are grouped; leaf is still true, so the path is scored below.
            if (left <= 0) break;
            if (keep && !m_bPruneBeforeSave) {
                DropFirstCandidate(choice.candidates[rank]);
                saved[savedCount++] = choice;
            }
            // Ranks above rank + 2 kept their counts and were never dropped
            // from (drops happen at or below the applied rank), so their lists
            // are already what a refill would give.
            lowest = SetupPossibleAssembly(rule, suit, rank + 2, rank);
        }
        if (leaf && !abandon) {
            FirstAdjust(rule);
            const std::uint32_t a = sum(rule.entries, rule.count);
            const std::uint32_t b = sum(rule.entries + 14, rule.count);
            // Strictly greater, so among equal groupings the one reached first is kept. As the
            // longest candidates are tried first, the order of the lists affects the result.
            if (a > bestA) {
                bestA = a;
                std::memcpy(m.bestA[suit], rule.entries, sizeof(m.bestA[suit]));
            }
            if (b > bestB) {
                bestB = b;
                std::memcpy(m.bestB[suit], rule.entries + 14, sizeof(m.bestB[suit]));
            }
        }
        if (savedCount == 0) break;
        rule = saved[--savedCount];
    }
    // What the suit gains by supplying the eyes. It cannot be negative: a lone pair is raised to
    // 100 and its plain value is at most 87.
    m.suitValue[suit] = static_cast<std::uint16_t>(bestA - bestB);
}

// Turns shape codes into values, using the live tiles each partial group waits on. The first 14
// entries end up with the eyes bonus, the last 14 without it.
void RobotCore::FirstAdjust(RULE_STC1& rule)
{
    SearchMemory& m = m_search;
    // The live copies depend on the table only, so one count serves the search.
    if (!m.liveCounted) {
        CountCardPileHave(m.live);
        m.liveCounted = true;
    }
    const signed char* live = m.live;
    GroupEntry* entries = rule.entries;
    int used = 0;
    while (used < 14 && entries[used].code != kEmpty) ++used;
    auto hasRunAt = [entries, used](int id) {
        for (int i = 0; i < used; ++i)
            if (entries[i].code == kRun && entries[i].id == id) return true;
        return false;
    };
    // A kind outside the table counts as having no live copies.
    auto L = [live](int kind) { return kind >= 0 && kind < kKindCount ? static_cast<int>(live[kind]) : 0; };

    for (int j = 0; j < 14; ++j) {
        GroupEntry& e = entries[j];
        if (e.code == kEmpty) continue;
        const int i = e.id;
        switch (e.code) {
        case kRun:
            // Runs in the middle are worth a little more: one starting at rank 3 gets 203, one at
            // rank 0 or 6 gets 200.
            e.value = static_cast<std::uint16_t>(200 + kRankBonus[Clamp(i % 9, 6)]);
            break;
        case kPair:
            if (i >= kFirstDragonKind)
                e.value = 87;
            else if (i >= kFirstWindKind)
                e.value = 27;
            else
                e.value = static_cast<std::uint16_t>(20 + Clamp(L(i), 2));
            break;
        case kGap:
            // A gap waits on the one kind between its tiles. Starting at rank 3 with two live
            // copies it gets 3 + 2 + 22 = 27.
            e.value = static_cast<std::uint16_t>(kRankBonus[Clamp(i % 9, 6)] + 2 + kWaitValue[Clamp(L(i + 1), 12)]);
            break;
        case kTwo: {
            // A two at rank 0 or 7 touches the end of the suit and waits on one kind; others wait
            // on both sides. At rank 2 with all eight copies live, s is 8 and the value 83.
            const int r = i % 9;
            int s = 0;
            if (r == 0)
                s = L(i + 2);
            else if (r <= 6)
                s = L(i + 2) + L(i - 1);
            else
                s = L(i - 1);
            // A run directly above the two extends its wait by three ranks. With the two at rank 0
            // and runs at 2 and 5, it waits on ranks 2, 5 and 8.
            if (r <= 3 && hasRunAt(i + 2)) {
                s += L(i + 5);
                if (r == 0 && hasRunAt(i + 5)) s += L(i + 8);
            } else if (r >= 4 && hasRunAt(i - 3)) {
                s += L(i - 4);
                if (r == 7 && hasRunAt(i - 6)) s += L(i - 7);
            }
            e.value = kWaitValue[Clamp(s, 12)];
            break;
        }
        default:
            break;
        }
    }
    // The copy must be made before the eyes bonus below, or both halves would carry it.
    std::memcpy(entries + 14, entries, 14 * sizeof(GroupEntry));
    int pairs = 0;
    int pairAt = -1;
    for (int j = 0; j < 14; ++j) {
        if (entries[j].code == kPair) {
            ++pairs;
            pairAt = j;
        }
    }
    // The one pair of a grouping is its eyes.
    if (pairs == 1) entries[pairAt].value = 100;
}

// Joins the suits into one list. A hand has one pair of eyes, so the chosen suit gives its bestA
// grouping and the others their plain bestB.
void RobotCore::SelectBestFinalAssembly()
{
    SearchMemory& m = m_search;
    int chosen = 0;
    std::uint16_t test = 0;
    if (m.suitValue[3] != 0) {
        chosen = 3;
        test = m.suitValue[0];
    } else {
        // Picks the suit that gains most from holding the eyes; on a tie the lower suit stays.
        // Gains of 13, 80 and 0 choose suit 1.
        for (int suit = 1; suit < 3; ++suit)
            if (m.suitValue[suit] > m.suitValue[chosen]) chosen = suit;
        m.suitValue[0] = m.suitValue[chosen];
        test = m.suitValue[0];
    }
    int n = 0;
    for (int suit = 0; suit < 4; ++suit) {
        const GroupEntry* source = (test == 0 || suit == chosen) ? m.bestA[suit] : m.bestB[suit];
        // The list is packed from the front and capped at 14 entries.
        for (int i = 0; i < 14 && source[i].code != kEmpty && n < 14; ++i) m.finalList[n++] = source[i];
    }
}

void RobotCore::SecondAdjust()
{
    SecondAdjustSingleAdjust();
    CheckCardTypeImportance();
}

void RobotCore::SecondAdjustSingleAdjust()
{
    SearchMemory& m = m_search;
    for (GroupEntry& e : m.finalList) {
        // Only singles change here. With no neighbours a wind stays at 1, a dragon gets 2 and a
        // tile at rank 0 or 8 gets 3, so they are given up in that order.
        if (e.code != kSingle) continue;
        if (e.id <= kLastSuitKind) {
            const int r = e.id % 9;
            const int base = e.id - r;
            int value = e.value + kSingleRankBonus[r];
            unsigned char c[9];
            std::memcpy(c, m.held + base, 9);
            // Works on a copy, so held stays whole for the form checks that follow.
            TakeOutMJ(c, r);
            int n = 0;
            for (int k = 0; k < 9; ++k)
                if (k != r) n += c[k];
            // n is the number of other tiles in the same connected stretch. A single at rank 5
            // beside one tile each at ranks 2, 3 and 4 gets 1 + 5, then 2 + 1 + 3, which makes 12.
            if (n >= 3)
                value += 2 + c[r] + n;
            else if (n >= 1)
                value += c[r] < 2 ? 5 : 7;
            e.value = static_cast<std::uint16_t>(value);
        } else if (e.id >= kFirstDragonKind && e.id <= kLastKind) {
            e.value = static_cast<std::uint16_t>(e.value + 1);
        }
    }
}

bool RobotCore::HasRoom(int progress) const
{
    const int m = m_aUserCard[PLAYER].m_ucSeaCardPoint > m_aUserCard[COMPUTER].m_ucSeaCardPoint
                      ? m_aUserCard[PLAYER].m_ucSeaCardPoint
                      : m_aUserCard[COMPUTER].m_ucSeaCardPoint;
    // Asks for three turns per missing tile, measured against the longer discard row. Progress 11
    // needs 9, so it passes up to 11 discards; progress 9 needs 15 and passes only up to 5.
    return (14 - progress) * 3 <= 20 - m;
}

// The second index of importance is the copy of the tile, so a form can favour two copies and
// leave a third unprotected. Bonuses of several forms add up; a bad kind is ignored.
void RobotCore::AddImportance(int kind, int copies, int bonus)
{
    if (kind < 0 || kind > kLastKind) return;
    for (int i = 0; i < copies && i < 4; ++i)
        m_search.importance[kind][i] = static_cast<std::int16_t>(m_search.importance[kind][i] + bonus);
}

void RobotCore::CheckCardTypeImportance()
{
    // Must run before the seven pairs check, which clears the bonus this one gives to a third
    // copy.
    CheckCardFormType1();
    CheckCardFormType2();
    CheckCardFormType3();
    CheckCardFormType4();
    CheckCardFormType5();
    CheckCardFormType6();
    CheckCardFormType7();
}

// All triplets and pairs
void RobotCore::CheckCardFormType1()
{
    const UserCard& player = m_aUserCard[PLAYER];
    const int melds = MeldCount(player);
    // A single run among the melds rules the form out.
    for (int i = 0; i < melds; ++i)
        if (IsRunMeld(player.m_aucOpenCard[i])) return;
    const unsigned char* h = m_search.held;
    int v = 3 * melds;
    unsigned char mark[kKindCount] = {};
    bool pairCounted = false;
    for (int k = 0; k < kKindCount; ++k) {
        if (h[k] == 2) {
            // The first pair may serve as the eyes and counts as it is; a later one needs a live
            // copy to become a triplet.
            if (pairCounted && m_search.live[k] == 0) continue;
            v += 2;
            mark[k] = 2;
            pairCounted = true;
        } else if (h[k] == 3 || h[k] == 4) {
            v += 3;
            // Four of a kind counts as a triplet, so its fourth copy gets no bonus.
            mark[k] = 3;
        }
    }
    if (v > 8 && HasRoom(v))
        for (int k = 0; k < kKindCount; ++k)
            if (mark[k]) AddImportance(k, mark[k], 200);
}

// Seven pairs
void RobotCore::CheckCardFormType2()
{
    if (MeldCount(m_aUserCard[PLAYER]) != 0) return;
    const unsigned char* h = m_search.held;
    int v = 0;
    bool mark[kKindCount] = {};
    for (int k = 0; k < kKindCount; ++k) {
        // A kind counts as one pair even when held three or four times.
        if (h[k] >= 2 && h[k] <= 4) {
            v += 2;
            mark[k] = true;
        }
    }
    // Six pairs, one short of the form, skip the room test. The first single tile in kind order
    // gets 500 so that it is kept for the seventh pair, and the break leaves other singles free to
    // go.
    if (v == 12) {
        for (int k = 0; k < kKindCount; ++k) {
            if (h[k] == 3) m_search.importance[k][2] = 0;
            if (h[k] == 1) {
                AddImportance(k, 1, 500);
                break;
            }
        }
    } else if (v < 9 || !HasRoom(v)) {
        return;
    }
    for (int k = 0; k < kKindCount; ++k)
        if (mark[k]) AddImportance(k, 2, 200);
}

int RobotCore::OneSuitTotals(int* totals) const
{
    const unsigned char* h = m_search.held;
    auto held = [h](int k) { return k >= 0 && k < kKindCount && h[k] != 0; };
    for (int s = 0; s < 3; ++s) {
        totals[s] = 0;
        for (int k = s * 9; k < s * 9 + 9; ++k) {
            if (h[k] == 0) continue;
            // A kind held once counts only when a kind close to it is held as well; two or more
            // copies count on their own.
            const bool counts =
                h[k] >= 2 || held(k + 1) || held(k + 2) || (s >= 1 && held(k - 1)) || (s == 2 && held(k - 2));
            if (counts) totals[s] += h[k];
        }
    }
    return totals[2] > totals[0] ? 2 : (totals[1] > totals[0] ? 1 : 0);
}

bool RobotCore::MeldsFitOneSuit(int suit, int& total) const
{
    const UserCard& player = m_aUserCard[PLAYER];
    const int melds = MeldCount(player);
    for (int i = 0; i < melds; ++i) {
        // Suit 3 is the honours. When false is returned, total may already include earlier melds,
        // so callers must drop it.
        const int meldSuit = SuitOf(player.m_aucOpenCard[i]);
        if (meldSuit != suit && meldSuit != 3) return false;
        total += 3;
    }
    return true;
}

// One suit with honours
void RobotCore::CheckCardFormType3()
{
    int totals[3];
    const int t = OneSuitTotals(totals);
    if (!MeldsFitOneSuit(t, totals[t])) return;
    const unsigned char* h = m_search.held;
    int v = totals[t];
    for (int k = kFirstWindKind; k <= kLastKind; ++k) {
        // A single honour adds nothing to the progress, though it still gets the bonus below once
        // the form qualifies.
        if (h[k] == 2) v += 2;
        if (h[k] == 3 || h[k] == 4) v += 3;
    }
    if (v < 9 || !HasRoom(v)) return;
    // Kinds that are not held pass zero copies, which adds nothing.
    for (int k = t * 9; k < t * 9 + 9; ++k) AddImportance(k, h[k], 200);
    for (int k = kFirstWindKind; k <= kLastKind; ++k)
        if (h[k]) AddImportance(k, h[k], 200);
}

// One suit
void RobotCore::CheckCardFormType4()
{
    int totals[3];
    const int t = OneSuitTotals(totals);
    if (!MeldsFitOneSuit(t, totals[t])) return;
    const int v = totals[t];
    if (v < 9 || !HasRoom(v)) return;
    // Adds to the 200 from the form with honours, whose progress is never lower than this one's.
    // Suit tiles then stand at 500 and honours at 200, so the honours leave first.
    for (int k = t * 9; k < t * 9 + 9; ++k) AddImportance(k, m_search.held[k], 300);
}

// Thirteen orphans
void RobotCore::CheckCardFormType5()
{
    if (MeldCount(m_aUserCard[PLAYER]) != 0) return;
    const unsigned char* h = m_search.held;
    int v = 0;
    int remembered = -1;
    for (unsigned char k : kOrphanKinds) {
        if (h[k] == 0) continue;
        // Only the first doubled orphan counts twice, as the form has a single pair. Eight
        // different orphans with one doubled give 7 + 2 = 9, just enough.
        if (h[k] >= 2 && remembered < 0) {
            v += 2;
            remembered = k;
        } else {
            v += 1;
        }
    }
    if (v < 9) return;
    for (unsigned char k : kOrphanKinds)
        if (h[k]) AddImportance(k, 1, 400);
    // Protects the second copy of the pair; spare copies of other orphans get nothing.
    if (remembered >= 0)
        m_search.importance[remembered][1] = static_cast<std::int16_t>(m_search.importance[remembered][1] + 400);
}

// Nine gates in characters
void RobotCore::CheckCardFormType6()
{
    if (MeldCount(m_aUserCard[PLAYER]) != 0) return;
    unsigned char c[9];
    // A copy, since the counts are trimmed below to the tiles the form can use, and these then
    // decide how many copies get the bonus.
    std::memcpy(c, m_search.held, 9);
    int v = c[0];
    // The form has room for one extra tile, and a fourth tile at rank 0 already takes it.
    bool pairUsed = c[0] == 4;
    for (int r = 1; r <= 7; ++r) {
        if (c[r] == 0) continue;
        // The first middle rank held twice takes the extra tile; other middle ranks count once.
        // Counts 3,1,1,1,2,0,1,1,1 give a progress of 11.
        if (!pairUsed && c[r] >= 2) {
            c[r] = 2;
            v += 2;
            pairUsed = true;
        } else {
            c[r] = 1;
            v += 1;
        }
    }
    // With the extra tile already used, the last rank counts three at most.
    if (pairUsed && c[8] == 4) {
        c[8] = 3;
        v += 3;
    } else {
        v += c[8];
    }
    if (v > 8 && HasRoom(v))
        for (int r = 0; r < 9; ++r) AddImportance(r, c[r], 400);
}

// Winds: also decides the wind-form mode of the policies.
void RobotCore::CheckCardFormType7()
{
    // Cleared first, so each early return below leaves the mode off.
    m_bBFForm = false;
    const UserCard& player = m_aUserCard[PLAYER];
    if (player.m_bListenFlag) return;
    const int melds = MeldCount(player);
    for (int i = 0; i < melds; ++i) {
        const unsigned char code = player.m_aucOpenCard[i];
        const int tile = code & 0x3F;
        // The mask strips the flags above the tile code. A meld with a code below kPonFlag, or of
        // a tile other than the winds 0x30 to 0x33, rules the form out.
        if (code < kPonFlag || tile < 0x30 || tile > 0x33) return;
    }
    const unsigned char* h = m_search.held;
    int v = 3 * melds;
    for (int k = kFirstWindKind; k < kFirstDragonKind; ++k) v += h[k];
    // Two wind melds and two winds in hand are just enough: 6 + 2 = 8.
    if (v < 8) return;
    for (int k = kFirstWindKind; k < kFirstDragonKind; ++k)
        if (h[k]) AddImportance(k, h[k], 500);
    m_bBFForm = true;
}

// Spreads each group's value over its tiles, so a tile is judged by the group it belongs to.
void RobotCore::ChangeAssemblyToExpvValue()
{
    SearchMemory& m = m_search;
    int n = 0;
    auto put = [&m, &n](int kind, int value) {
        if (n >= 14) return;
        m.tileValues[n].kind = static_cast<std::uint16_t>(kind);
        m.tileValues[n].value = static_cast<std::uint16_t>(value);
        ++n;
    };
    for (const GroupEntry& e : m.finalList) {
        if (e.code == kEmpty) continue;
        const int i = e.id;
        const int v = e.value;
        // In the upper ranks the lower tile of a gap or two gets one point more: a two at rank 5
        // worth 80 gives 81 and 80, so the tile nearer the end goes first. At ranks 0 to 3 the
        // values tie, and the tile listed first, the lower one, goes.
        const int edge = i % 9 > 3 ? 1 : 0;
        switch (e.code) {
        case kSingle:
            put(i, v);
            break;
        case kPair:
            put(i, v);
            put(i, v);
            break;
        case kGap:
            put(i, v + edge);
            put(i + 2, v);
            break;
        case kTwo:
            put(i, v + edge);
            put(i + 1, v);
            break;
        case kRun:
            put(i, v);
            put(i + 1, v);
            put(i + 2, v);
            break;
        case kTriplet:
            put(i, v);
            put(i, v);
            put(i, v);
            break;
        default:
            // An unknown code ends the conversion, leaving the remaining tile entries empty.
            return;
        }
    }
}

void RobotCore::AddCardFormImportance()
{
    SearchMemory& m = m_search;
    for (TileValue& tv : m.tileValues) {
        // Entries are filled from the front, so the first empty one ends the list.
        if (tv.kind == kEmpty) break;
        if (tv.kind > kLastKind) continue;
        std::int16_t* bonus = m.importance[tv.kind];
        if (bonus[0] == 0) continue;
        tv.value = static_cast<std::uint16_t>(tv.value + bonus[0]);
        // Each tile uses up one bonus and moves the rest forward. With bonuses 200, 200, 0 for a
        // kind held three times, the first two entries gain 200 and the third stays cheap enough
        // to be chosen.
        bonus[0] = bonus[1];
        bonus[1] = bonus[2];
        bonus[2] = bonus[3];
        bonus[3] = 0;
    }
}

} // namespace Pelanbo
