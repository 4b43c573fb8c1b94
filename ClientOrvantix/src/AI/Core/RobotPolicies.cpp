// The answers to the scripts' questions for seat 0, one policy per step.
#include "RobotCore.h"

#include "HandShape.h"
#include "RobotDiagnostics.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace Pelanbo {

namespace {

// Groups in a count array: one triplet per kind first, then runs greedily.
int CheckImportanceForCheaPon(const unsigned char* counts)
{
    // Works on a copy because the counting uses up tiles, and CheckActionForCheaPon compares
    // several results taken from one array.
    unsigned char x[kKindCount];
    std::memcpy(x, counts, sizeof(x));
    int groups = 0;
    // Taking triplets first makes this an estimate of the hand: counts 3, 2, 2 give one group,
    // since the triplet uses tiles that two runs would need.
    for (int k = 0; k < kKindCount; ++k) {
        if (x[k] >= 3) {
            x[k] -= 3;
            ++groups;
        }
    }
    for (int k = 0; k <= kLastSuitKind; ++k) {
        if (!CanStartRun(k)) continue;
        while (x[k] && x[k + 1] && x[k + 2]) {
            --x[k];
            --x[k + 1];
            --x[k + 2];
            ++groups;
        }
    }
    return groups;
}

// m_ucSeaCardPoint is a count, so the newest discard sits one below it: 5 reads index 4. A count
// of 0 or beyond the array gives kNoTile instead of a bad read.
unsigned char LastDiscard(const UserCard& card)
{
    return card.m_ucSeaCardPoint == 0 || card.m_ucSeaCardPoint > kSeaSlots
               ? kNoTile
               : card.m_aucSeaCard[card.m_ucSeaCardPoint - 1];
}

// Clamps the stored count to the array size, so loops over m_aucListenCard stay inside it.
int WaitCount(const UserCard& card)
{
    return card.m_ucListenCardPoint > kWaitSlots ? kWaitSlots : card.m_ucListenCardPoint;
}

// Callers also rely on this range for indexing: a code that passes gives 0 to 3 after subtracting
// 0x30.
bool IsWindCode(unsigned char code)
{
    return code >= 0x30 && code <= 0x33;
}

// Empty slots hold kNoTile themselves, so searching for it would report an empty slot as a match;
// hence the early -1. Passing 13 as slots leaves the drawn tile out of the search.
int FirstSlotHolding(const unsigned char* hand, int slots, unsigned char tile)
{
    if (tile == kNoTile) return -1;
    for (int i = 0; i < slots; ++i)
        if (hand[i] == tile) return i;
    return -1;
}

} // namespace

// Returns 0 for no claim, 1 for a pon, or the chi form: 2 when the discard is the top of the run,
// 3 the middle, 4 the bottom. CountPlayerTakeMJ stores the value for CountPlayerChea.
unsigned char RobotCore::CheckActionForCheaPon()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    unsigned char h[kKindCount] = {};
    CountTiles(m_aUserCard[PLAYER].m_aucHandCard, 13, h);
    const unsigned char c = LastDiscard(m_aUserCard[COMPUTER]);
    if (c == kNoTile || KindOf(c) > kLastKind) return 0;
    const int o = KindOf(c);

    // The untouched hand sets the mark, and a claim must beat it strictly. Holding 3 4 5 with a 5
    // discarded, the mark is 1 and taking 3 4 also yields 0 + 1, so nothing is claimed.
    int best = CheckImportanceForCheaPon(h);
    unsigned char answer = 0;
    if (!IsHonourCode(c)) {
        const int rank = o % 9;
        // Values the hand without the two tiles, plus 1 for the run they complete, then puts them
        // back so that the next form starts from the same counts.
        auto tryForm = [&](unsigned char form, int a, int b) {
            if (!h[a] || !h[b]) return;
            --h[a];
            --h[b];
            const int value = CheckImportanceForCheaPon(h) + 1;
            ++h[a];
            ++h[b];
            if (value > best) {
                best = value;
                answer = form;
            }
        };
        // The rank limits keep both partner tiles in the discard's suit; at rank 1, for example, o
        // - 2 would be a kind of another suit or a negative index.
        if (rank >= 2) tryForm(2, o - 2, o - 1);
        if (rank >= 1 && rank <= 7) tryForm(3, o - 1, o + 1);
        if (rank <= 6) tryForm(4, o + 1, o + 2);
    }
    // A pon needs two copies in hand. It is tried last and must beat the best chi, so a tie stays
    // with the chi. The added tile is not removed because h is not read again.
    if (h[o] + 1 >= 3) {
        ++h[o];
        if (CheckImportanceForCheaPon(h) > best) answer = 1;
    }
    return answer;
}

// Returns true when it has settled the answer and false to let CountPlayerTakeMJ go on. Apart from
// a win it claims nothing but winds, a kan before a pon.
bool RobotCore::BF_WhenTake(PB_TAKE_MJ_OR_ACTION* act)
{
    if (!m_bBFForm) return false;
    if (m_bPlayerCanWho) {
        act->iPlayerAction = TAKE_WIN;
        return true;
    }
    act->iPlayerAction = TAKE_PASS;
    if (IsWindCode(LastDiscard(m_aUserCard[COMPUTER]))) {
        if (m_bPlayerCanGun)
            act->iPlayerAction = TAKE_KAN;
        else if (m_bPlayerCanPon)
            act->iPlayerAction = TAKE_PON;
    }
    return true;
}

void RobotCore::CountPlayerTakeMJ(PB_TAKE_MJ_OR_ACTION* act)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!act || BF_WhenTake(act)) return;
    // With m_bWhoOnMySelf set, the win on a discard is passed over, in line with WIN_DECLINE in
    // CountPlayerCanWhoPro.
    if (m_bPlayerCanWho && !m_bWhoOnMySelf) {
        act->iPlayerAction = TAKE_WIN;
        return;
    }
    act->iPlayerAction = TAKE_PASS;
    const UserCard& player = m_aUserCard[PLAYER];
    // A hand that already waits or is declared is left closed, as a claim would change its shape.
    if (player.m_ucListenCardPoint != 0 || player.m_bListenFlag || !m_bComputerDesertPlayerCanDo) return;
    // The kan is provisional: a pon or chi chosen below replaces it, and it stands when
    // CheckActionForCheaPon returns 0.
    if (m_bPlayerCanGun) act->iPlayerAction = TAKE_KAN;
    if (!m_bPlayerCanChi && !m_bPlayerCanPon) return;
    // Kept in a member because CountPlayerChea later needs the form to know which held tiles go
    // with the discard.
    m_ucCheaForm = CheckActionForCheaPon();
    if (m_ucCheaForm == 1)
        act->iPlayerAction = TAKE_PON;
    else if (m_ucCheaForm >= 2 && m_ucCheaForm <= 4)
        act->iPlayerAction = TAKE_CHI;
}

// Answers with the hand slot of the lowest held tile of the run: c - 2 for form 2, c - 1 for form
// 3, c + 1 for form 4. It depends on the form left by CountPlayerTakeMJ.
void RobotCore::CountPlayerChea(PB_PLAYER_CHEA_SELECT* select)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!select) return;
    const unsigned char* hand = m_aUserCard[PLAYER].m_aucHandCard;
    const unsigned char c = LastDiscard(m_aUserCard[COMPUTER]);
    int tile = -1;
    if (c != kNoTile) {
        if (m_ucCheaForm == 3)
            tile = c - 1;
        else if (m_ucCheaForm == 4)
            tile = c + 1;
        else if (m_ucCheaForm == 2)
            tile = c - 2;
        else if (!IsHonourCode(c)) {
            // Without a stored chi form the hand is searched for a run, trying the discard as top,
            // middle and bottom in that order.
            const int rank = RankOf(c);
            auto held = [hand, c, rank](int delta) {
                // The rank is checked before the search, since a code past either end of the suit
                // is no partner: rank 8 with delta 1 gives 9 and fails.
                const int r = rank + delta;
                return r >= 0 && r <= 8 && FirstSlotHolding(hand, 13, static_cast<unsigned char>(c + delta)) >= 0;
            };
            if (held(-2) && held(-1))
                tile = c - 2;
            else if (held(-1) && held(1))
                tile = c - 1;
            else if (held(1) && held(2))
                tile = c + 1;
        }
    }
    if (tile < 0) ThrowNotImplemented(kCountPlayerCheaLine, "CountPlayerChea");
    const int slot = FirstSlotHolding(hand, 13, static_cast<unsigned char>(tile));
    if (slot >= 0) select->CheaPlace = static_cast<unsigned char>(slot);
}

// Accepts a wait that includes a wind, or a single wait on a tile held exactly once, where the
// draw would complete a pair. A lone wait held twice or not at all fails.
bool RobotCore::BF_CheckListen() const
{
    const UserCard& player = m_aUserCard[PLAYER];
    const int waits = WaitCount(player);
    if (waits == 0) return false;
    for (int i = 0; i < waits && player.m_aucListenCard[i] != kNoTile; ++i)
        if (IsWindCode(player.m_aucListenCard[i])) return true;
    if (waits != 1) return false;
    int copies = 0;
    for (int i = 0; i < 13; ++i)
        if (player.m_aucHandCard[i] == player.m_aucListenCard[0]) ++copies;
    return copies == 1;
}

bool RobotCore::BF_WhenDesert(PB_DESERT_MJ_OR_ACTION* act)
{
    // Both calls precede the test of m_bBFForm, so they run even when the decision falls back to
    // CountPlayerDesert1MJ.
    CountHeld();
    CheckCardFormType7();
    if (!m_bBFForm) return false;
    act->iPlayerAction = DESERT_DISCARD;
    act->play = kDrawnSlot;
    const UserCard& player = m_aUserCard[PLAYER];
    if (!player.m_bListenFlag) {
        // A wait that BF_CheckListen accepts is kept by throwing the drawn tile; any other hand
        // gets a searched discard.
        if (!BF_CheckListen()) {
            CheckListenCardAmount(PLAYER);
            act->play = static_cast<unsigned char>(SearchDesertCard());
        }
        if (m_bPlayerCanWho) {
            act->iPlayerAction = DESERT_WIN;
        } else if (m_bPlayerCanListen && BF_CheckListen()) {
            act->iPlayerAction = DESERT_DECLARE_READY;
        } else if (m_bPlayerCanGun) {
            // Here a kan is declared just for four copies of one wind, counted over the hand
            // including the drawn slot.
            unsigned char winds[4] = {};
            for (unsigned char t : player.m_aucHandCard)
                if (IsWindCode(t)) ++winds[t - 0x30];
            for (unsigned char n : winds)
                if (n == 4) act->iPlayerAction = DESERT_KAN;
        }
        return true;
    }
    // For a declared hand the discard stays the drawn tile. The later assignments overwrite the
    // earlier ones, so a win outranks a kan and a kan outranks the warning about seat 1's wait.
    CheckListenCardAmount(COMPUTER);
    if (IsComputerWait(player.m_aucHandCard[kDrawnSlot])) act->iPlayerAction = DESERT_FEEDS_WAIT;
    if (m_bPlayerCanGun) act->iPlayerAction = DESERT_KAN;
    if (m_bPlayerCanWho) act->iPlayerAction = DESERT_WIN;
    return true;
}

void RobotCore::CountPlayerDesert1MJ(PB_DESERT_MJ_OR_ACTION* act)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!act || BF_WhenDesert(act)) return;
    CheckListenCardAmount(PLAYER);
    act->iPlayerAction = DESERT_DISCARD;
    act->play = kDrawnSlot;
    const UserCard& player = m_aUserCard[PLAYER];
    if (!player.m_bListenFlag) {
        // With waits present the drawn tile goes, which leaves the waiting hand as it was.
        if (player.m_ucListenCardPoint == 0) act->play = static_cast<unsigned char>(SearchDesertCard());
        if (m_bPlayerCanWho)
            act->iPlayerAction = DESERT_WIN;
        else if (m_bPlayerCanListen)
            act->iPlayerAction = DESERT_DECLARE_READY;
        else if (m_bPlayerCanGun && m_bComputerDesertPlayerCanDo)
            act->iPlayerAction = DESERT_KAN;
        return;
    }
    CheckListenCardAmount(COMPUTER);
    const UserCard& computer = m_aUserCard[COMPUTER];
    // The warning is given while both seats have fewer than 20 discards; from the twentieth on,
    // either side silences it.
    if (player.m_ucSeaCardPoint < 20 && computer.m_ucSeaCardPoint < 20 &&
        IsComputerWait(player.m_aucHandCard[kDrawnSlot]))
        act->iPlayerAction = DESERT_FEEDS_WAIT;
    if (m_bPlayerCanGun) act->iPlayerAction = DESERT_KAN;
    if (m_bPlayerCanWho) act->iPlayerAction = DESERT_WIN;
}

void RobotCore::CountPlayerDesert2MJ(PB_DESERT2_MJ* act)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!act) return;
    const int slot = SearchDesertCard();
    // No drawn tile after a claim: slot 13 is never a discard here.
    act->play = static_cast<unsigned char>(slot == kDrawnSlot ? 12 : slot);
}

// Returns false when no wind qualifies, and CountPlayerGun then applies its general search.
bool RobotCore::BF_WhenGun(PB_PLAYER_GUN_SELECT* select)
{
    if (!m_bBFForm) return false;
    const UserCard& player = m_aUserCard[PLAYER];
    const UserCard& computer = m_aUserCard[COMPUTER];
    unsigned char winds[4] = {};
    for (unsigned char t : player.m_aucHandCard)
        if (IsWindCode(t)) ++winds[t - 0x30];
    int wind = -1;
    if (m_iTakeCardUser == 1) {
        // For a kan on seat 1's discard, the sea slot after the last discard must exist and be
        // empty, or no wind is picked.
        const int next = computer.m_ucSeaCardPoint;
        const bool nextEmpty = next < kSeaSlots && computer.m_aucSeaCard[next] == kNoTile;
        for (int w = 0; w < 4 && wind < 0 && nextEmpty; ++w)
            if (winds[w] == 3) wind = w;
    } else if (m_iTakeCardUser == 0) {
        // On seat 0's own turn a wind qualifies with four copies in hand, or with one copy that
        // extends an open pon.
        for (int w = 0; w < 4 && wind < 0; ++w) {
            bool ponned = false;
            for (int i = 0; i < 3; ++i)
                if (player.m_aucOpenCard[i] == (kPonFlag | (0x30 + w))) ponned = true;
            if (winds[w] == 4 || (winds[w] == 1 && ponned)) wind = w;
        }
    }
    if (wind < 0) return false;
    const int slot = FirstSlotHolding(player.m_aucHandCard, kHandSlots, static_cast<unsigned char>(0x30 + wind));
    if (slot >= 0) select->GunPlace = static_cast<unsigned char>(slot);
    return true;
}

void RobotCore::CountPlayerGun(PB_PLAYER_GUN_SELECT* select)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!select || BF_WhenGun(select)) return;
    const UserCard& player = m_aUserCard[PLAYER];
    const unsigned char* hand = player.m_aucHandCard;
    // A declared hand can kan just its drawn tile, so the matching copy among the first 13 slots
    // is named, or the drawn slot if there is none.
    if (player.m_bListenFlag) {
        const int slot = FirstSlotHolding(hand, 13, hand[kDrawnSlot]);
        select->GunPlace = static_cast<unsigned char>(slot >= 0 ? slot : kDrawnSlot);
        return;
    }
    if (m_iTakeCardUser == 1) {
        const int slot = FirstSlotHolding(hand, kHandSlots, LastDiscard(m_aUserCard[COMPUTER]));
        if (slot >= 0) select->GunPlace = static_cast<unsigned char>(slot);
        return;
    }
    if (m_iTakeCardUser != 0) return;
    // Counting copies after slot i makes 3 mean that i is the first of four. That ends the search
    // at once.
    for (int i = 0; i < kHandSlots; ++i) {
        const unsigned char t = hand[i];
        if (t == kNoTile) continue;
        int later = 0;
        for (int j = i + 1; j < kHandSlots; ++j)
            if (hand[j] == t) ++later;
        if (later == 3) {
            select->GunPlace = static_cast<unsigned char>(i);
            return;
        }
        // Extending a pon is merely noted while the loop continues, so four of a kind found later
        // replaces it; among several extensions the last one stands.
        if (later == 0) {
            for (int m = 0; m < 3; ++m)
                if (player.m_aucOpenCard[m] == (kPonFlag | t)) select->GunPlace = static_cast<unsigned char>(i);
        }
    }
}

bool RobotCore::BF_WhenCanWho(PB_USER_LISTEN_ACT* act)
{
    if (!m_bBFForm) return false;
    if (m_iTakeCardUser == 0)
        act->iPlayerAction = WIN_ON_OWN_DRAW;
    else if (m_iTakeCardUser == 1)
        act->iPlayerAction = WIN_ON_DISCARD;
    // Returns true even when m_iTakeCardUser is neither 0 nor 1; iPlayerAction then keeps its
    // incoming value.
    return true;
}

void RobotCore::CountPlayerCanWhoPro(PB_USER_LISTEN_ACT* act)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!act || BF_WhenCanWho(act)) return;
    if (m_iTakeCardUser == 0)
        act->iPlayerAction = WIN_ON_OWN_DRAW;
    else if (m_iTakeCardUser == 1)
        act->iPlayerAction = m_bWhoOnMySelf ? WIN_DECLINE : WIN_ON_DISCARD;
}

void RobotCore::CountPlayerListenGun(PB_USER_LISTEN_GUN* act)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!act) return;
    const unsigned char* hand = m_aUserCard[PLAYER].m_aucHandCard;
    // An empty drawn slot matches the empty hand slots, not a tile.
    act->iPlayerAction =
        hand[kDrawnSlot] != kNoTile && FirstSlotHolding(hand, 13, hand[kDrawnSlot]) >= 0 ? LISTEN_KAN : LISTEN_NO_KAN;
}

bool RobotCore::IsAllowedSoTile(unsigned char tile) const
{
    // The kind is checked against kLastKind before it is used as an index.
    return tile != kNoTile && KindOf(tile) <= kLastKind && m_aucPlayerCanSo[KindOf(tile)] != 0;
}

bool RobotCore::BF_WhenSoCard(PB_SO_MJ* so)
{
    if (!m_bBFForm) return false;
    const UserCard& player = m_aUserCard[PLAYER];
    // The first wait is preferred when permitted; otherwise each later step below may replace the
    // choice of the one before.
    if (WaitCount(player) > 0 && IsAllowedSoTile(player.m_aucListenCard[0])) {
        so->play = player.m_aucListenCard[0];
        return true;
    }
    auto allowed = [this](int kind) { return m_aucPlayerCanSo[kind] != 0; };
    int wind = kNoTile;
    for (int k : {30, 29, 28, 27}) {
        if (allowed(k)) {
            wind = KindToCode(k);
            break;
        }
    }
    int t = wind;
    // About one time in seven a permitted dragon replaces the wind.
    if (std::rand() % 700 < 100) {
        for (int k : {33, 32, 31}) {
            if (allowed(k)) {
                t = KindToCode(k);
                break;
            }
        }
    }
    // The highest permitted suit kind overrides any honour: with 3, 12 and 28 permitted, 12 is
    // played. Honours remain for when no suit kind is permitted.
    for (int k = 0; k <= kLastSuitKind; ++k)
        if (allowed(k)) t = KindToCode(k);
    if (t == kNoTile) return false;
    so->play = static_cast<unsigned char>(t);
    return true;
}

void RobotCore::CountPlayerSoCard(PB_SO_MJ* so)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!so) return;
    // Runs before both choices that read seat 0's wait list, the one in BF_WhenSoCard and the one
    // below.
    CheckListenCardAmount(PLAYER);
    if (BF_WhenSoCard(so)) return;
    const UserCard& player = m_aUserCard[PLAYER];
    if (WaitCount(player) > 0 && IsAllowedSoTile(player.m_aucListenCard[0])) {
        so->play = player.m_aucListenCard[0];
        return;
    }
    bool tried[kHandSlots] = {};
    // Picks hand slots at random without repeats. A slot already tried is swapped for the lowest
    // untried one, so each pass uses up a slot and the loop must end.
    for (;;) {
        int a = std::rand() % kHandSlots;
        if (tried[a]) {
            a = -1;
            for (int i = 0; i < kHandSlots && a < 0; ++i)
                if (!tried[i]) a = i;
        }
        // With the hand exhausted, the lowest permitted kind is played; if none is permitted,
        // so->play is left unchanged.
        if (a < 0) {
            for (int k = 0; k < kKindCount; ++k) {
                if (m_aucPlayerCanSo[k] != 0) {
                    so->play = KindToCode(k);
                    break;
                }
            }
            return;
        }
        tried[a] = true;
        const unsigned char t = player.m_aucHandCard[a];
        if (IsAllowedSoTile(t)) {
            so->play = t;
            return;
        }
    }
}

void RobotCore::CountLastChancePro(PB_USER_LAST_CHANCE* chance)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!chance) return;
    int a = 0;
    // Draws again until the digit differs from the three stored ones. They rule out at most three
    // of ten values, so a free one remains.
    do {
        a = std::rand() % 10;
    } while (a == m_aucLastChanceOverCard[0] || a == m_aucLastChanceOverCard[1] || a == m_aucLastChanceOverCard[2]);
    chance->iUserLastChoose = a;
}

} // namespace Pelanbo
