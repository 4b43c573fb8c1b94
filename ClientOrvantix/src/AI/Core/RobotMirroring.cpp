// Keeps the mirror in step with the game's events, one operation per event.
#include "RobotCore.h"

#include "RobotDiagnostics.h"

#include <cstring>

namespace Pelanbo {

namespace {

// Removing a tile empties the first slot (in slot order) that holds it.
void RemoveFirst(unsigned char* slots, int count, unsigned char tile)
{
    if (tile == kNoTile) return;
    for (int i = 0; i < count; ++i) {
        if (slots[i] == tile) {
            slots[i] = kNoTile;
            return;
        }
    }
}

// The count doubles as the index of the next free slot, so a full list drops the new code silently
// instead of writing past the array.
void AppendMeld(UserCard& card, unsigned char code)
{
    if (card.m_ucOpenCardPoint >= kMeldSlots) return;
    card.m_aucOpenCard[card.m_ucOpenCardPoint++] = code;
}

// Follows the same rule as AppendMeld: the count is the next free slot, and a discard that arrives
// when the list is full is dropped.
void AppendDiscard(UserCard& card, unsigned char tile)
{
    if (card.m_ucSeaCardPoint >= kSeaSlots) return;
    card.m_aucSeaCard[card.m_ucSeaCardPoint++] = tile;
}

// Takes the last discard off a seat's list; 255 when the list is empty.
unsigned char TakeLastDiscard(UserCard& card)
{
    if (card.m_ucSeaCardPoint == 0) return kNoTile;
    --card.m_ucSeaCardPoint;
    const unsigned char tile = card.m_aucSeaCard[card.m_ucSeaCardPoint];
    // Clearing the slot keeps entries past the count at 255, so a taken discard leaves no stale
    // tile behind.
    card.m_aucSeaCard[card.m_ucSeaCardPoint] = kNoTile;
    return tile;
}

// Reads the same tile TakeLastDiscard would return but leaves the list alone, so SetPlayerAction
// can validate a claim before it changes anything.
unsigned char PeekLastDiscard(const UserCard& card)
{
    return card.m_ucSeaCardPoint == 0 ? kNoTile : card.m_aucSeaCard[card.m_ucSeaCardPoint - 1];
}

// Melds written whole keep the count equal to the melds present, so no
// later append lands past them or reads a stale slot.
void WriteMelds(UserCard& card, const unsigned char* open, const unsigned char* chea)
{
    std::memcpy(card.m_aucOpenCard, open, kMeldSlots);
    std::memcpy(card.m_aucCheaCard, chea, kMeldSlots);
    // The count stops at the first 255, so the source must be packed from the front: two codes
    // followed by 255 give 2, and a code after a gap is not counted.
    unsigned char n = 0;
    while (n < kMeldSlots && card.m_aucOpenCard[n] != kNoTile) ++n;
    card.m_ucOpenCardPoint = n;
}

// The lowest tile of the run made of hand tile h and claimed tile c, or 255
// when the two make no run.
unsigned char ChiRunStart(unsigned char h, unsigned char c)
{
    if (!IsTileCode(h) || !IsTileCode(c) || IsHonourCode(h) || SuitOf(h) != SuitOf(c)) return kNoTile;
    int start = -1;
    // h is taken as the lower of the two hand tiles. With codes 3 and 5 in hand and 4 claimed, h =
    // 3 gives start 3; passing h = 5 instead would give start 4, a different run. If c is the
    // lowest tile, as in 4 and 5 claiming 3, the run starts at c.
    if (c + 1 == h)
        start = c;
    else if (c == h + 1 || c == h + 2)
        start = h;
    // A run needs two more ranks above its start, so 6 is the highest start allowed: it covers
    // ranks 6, 7 and 8. A higher start would spill out of the suit.
    if (start < 0 || RankOf(static_cast<unsigned char>(start)) > 6) return kNoTile;
    return static_cast<unsigned char>(start);
}

} // namespace

// Copies kHandSlots bytes, so tiles must be at least that long, and the drawn slot is overwritten
// together with the rest of the hand.
void RobotCore::SetUserHandCard(USER user, const unsigned char* tiles)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsSeat(user) || !tiles) return;
    std::memcpy(Seat(user).m_aucHandCard, tiles, kHandSlots);
    SortCard(user, 13);
}

// COMPUTER's drawn tile is stored only while PLAYER's listen flag is set; otherwise the slot is
// emptied, so the mirror holds no tile there. m_iTakeCardUser is remembered because
// CountPlayerDonden uses it to decide who keeps the drawn tile.
void RobotCore::SetUserTakeCard(int user, int tile)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_iTakeCardUser = user;
    if (user == PLAYER)
        Seat(PLAYER).m_aucHandCard[kDrawnSlot] = static_cast<unsigned char>(tile);
    else if (user == COMPUTER)
        Seat(COMPUTER).m_aucHandCard[kDrawnSlot] =
            Seat(PLAYER).m_bListenFlag ? static_cast<unsigned char>(tile) : kNoTile;
}

void RobotCore::SetUserListenFlag(int user, bool flag)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (IsSeat(user)) Seat(user).m_bListenFlag = flag;
}

// Indicators are appended in call order, and those beyond kDoraSlots are ignored.
// CountComputerGunMJ also adds its new indicator through here.
void RobotCore::SetDolaCard(int tile)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_ucDolaCardPoint >= kDoraSlots) return;
    m_aucDolaCard[m_ucDolaCardPoint++] = static_cast<unsigned char>(tile);
}

void RobotCore::SetLastChanceOverCard(int number)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_ucLastChanceOverCardPoint >= kLastChanceSlots) return;
    m_aucLastChanceOverCard[m_ucLastChanceOverCardPoint++] = static_cast<unsigned char>(number);
}

void RobotCore::SetPlayerCanSo(const unsigned char* flags)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (flags) std::memcpy(m_aucPlayerCanSo, flags, kKindCount);
}

// Sets the options that follow PLAYER's own draw. Chi and pon claim a discard from the other seat,
// so both are cleared here. Once the listen flag is set, the kan option comes from ucIfListenGun
// instead of ucCanGun.
void RobotCore::SetPlayerCanDo(USER user, const PB_TAKE_MJ_AND_CHANGE_STEP* step)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (user != PLAYER || !step) return;
    m_bPlayerCanChi = false;
    m_bPlayerCanPon = false;
    m_bPlayerCanListen = step->ucCanListen != 0;
    m_bPlayerCanWho = step->ucCanWho != 0;
    m_bPlayerCanGun = Seat(PLAYER).m_bListenFlag ? step->ucIfListenGun != 0 : step->ucCanGun != 0;
}

// Sets the options that follow COMPUTER's discard. Listen is cleared because it is offered on
// PLAYER's own draw, not on a claim.
void RobotCore::SetPlayerCanDo(USER user, const PB_COMP_DESERT_AND_CHANGE_STEP* step)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (user != COMPUTER || !step) return;
    m_bPlayerCanChi = step->ucCanChea != 0;
    m_bPlayerCanPon = step->ucCanPon != 0;
    m_bPlayerCanGun = step->ucCanGun != 0;
    m_bPlayerCanListen = false;
    m_bPlayerCanWho = step->ucCanWho != 0;
}

// When the listen state holds, this also fills in COMPUTER's hand and melds from the message. When
// it does not, the flag and stored waits stay as they were, and just the wait count is worked out
// again.
void RobotCore::SetPlayerListenCard(const PB_STILL_LISTEN* listen)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!listen) return;
    UserCard& player = Seat(PLAYER);
    if (listen->IfStillListen != 0) {
        player.m_bListenFlag = true;
        std::memcpy(player.m_aucListenCard, listen->UserListenMJ, kWaitSlots);
        SetUserHandCard(COMPUTER, listen->CompPlay);
        WriteMelds(Seat(COMPUTER), listen->CompOpen, listen->CompChea);
    }
    // Waits are counted up to the first 255, so they must be packed from the front of the list.
    unsigned char n = 0;
    while (n < kWaitSlots && player.m_aucListenCard[n] != kNoTile) ++n;
    player.m_ucListenCardPoint = n;
}

// Discards after a draw: the drawn tile fills the gap left at pos. If pos is the drawn slot
// itself, the copy changes nothing and the slot is then emptied, so the other 13 tiles stay put.
void RobotCore::SetPlayerDesert1MJ(int pos)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (pos < 0 || pos >= kHandSlots) return;
    UserCard& player = Seat(PLAYER);
    AppendDiscard(player, player.m_aucHandCard[pos]);
    player.m_aucHandCard[pos] = player.m_aucHandCard[kDrawnSlot];
    player.m_aucHandCard[kDrawnSlot] = kNoTile;
    SortCard(PLAYER, 13);
}

// Unlike SetPlayerDesert1MJ, this moves no drawn tile into the gap, so the hand becomes one tile
// shorter.
void RobotCore::SetPlayerDesert2MJ(int pos)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (pos < 0 || pos >= kHandSlots) return;
    UserCard& player = Seat(PLAYER);
    AppendDiscard(player, player.m_aucHandCard[pos]);
    player.m_aucHandCard[pos] = kNoTile;
    SortCard(PLAYER, 13);
}

// Writes at the current meld count without advancing it, so it must run before SetPlayerOpenCard.
// Called afterwards, it would attach the claimed tile to the next meld's slot.
void RobotCore::SetPlayerCheaCard(unsigned char tile)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    UserCard& player = Seat(PLAYER);
    if (player.m_ucOpenCardPoint < kMeldSlots) player.m_aucCheaCard[player.m_ucOpenCardPoint] = tile;
}

void RobotCore::SetPlayerOpenCard(unsigned char code)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    AppendMeld(Seat(PLAYER), code);
}

// Applies PLAYER's claim to both seats: the meld is added, its tiles leave the hand and a claimed
// discard leaves COMPUTER's list. pos picks the hand tile for chi and kan; pon takes its tile from
// the discard, but pos must still be in range.
void RobotCore::SetPlayerAction(int action, int pos)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (action < CLAIM_CHI || action > CLAIM_KAN) return;
    if (pos < 0 || pos >= kHandSlots) ThrowNotImplemented(kSetPlayerActionLine, "SetPlayerAction");
    UserCard& player = Seat(PLAYER);
    UserCard& computer = Seat(COMPUTER);
    unsigned char* hand = player.m_aucHandCard;

    if (action == CLAIM_CHI) {
        const unsigned char h = hand[pos];
        const unsigned char c = PeekLastDiscard(computer);
        const unsigned char start = ChiRunStart(h, c);
        // A chi that makes no run would eat the discard and add nothing.
        if (start == kNoTile) ThrowNotImplemented(kSetPlayerActionLine, "SetPlayerAction");
        // The run is known to be valid by now, so the discard can be removed. For a run of 3, 4, 5
        // with c = 4, the meld stores 3, the claimed slot stores 4, and 3 and 5 leave the hand.
        TakeLastDiscard(computer);
        SetPlayerCheaCard(c);
        SetPlayerOpenCard(start);
        // The run's two hand tiles: every tile of the run except c.
        for (int t = start; t < start + 3; ++t)
            if (t != c) RemoveFirst(hand, 13, static_cast<unsigned char>(t));
    } else if (action == CLAIM_PON) {
        const unsigned char c = TakeLastDiscard(computer);
        if (c != kNoTile) {
            AppendMeld(player, static_cast<unsigned char>(kPonFlag | c));
            RemoveFirst(hand, 13, c);
            RemoveFirst(hand, 13, c);
        }
    } else {
        const unsigned char h = hand[pos];
        // The number of copies, drawn slot included, decides the kind of kan: three claim the
        // discard, four are concealed, and one extends an existing pon. An empty slot counts as 0
        // and ends in the throw, as does a pair.
        int copies = 0;
        if (h != kNoTile)
            for (int i = 0; i < kHandSlots; ++i)
                if (hand[i] == h) ++copies;
        if (copies == 3) {
            // An exposed kan claims seat 1's last discard; anything else is
            // not a kan the game could have granted.
            if (PeekLastDiscard(computer) != h) ThrowNotImplemented(kSetPlayerActionLine, "SetPlayerAction");
            AppendMeld(player, static_cast<unsigned char>(kKanFlag | h));
            TakeLastDiscard(computer);
            for (int i = 0; i < 13; ++i)
                if (hand[i] == h) hand[i] = kNoTile;
        } else if (copies == 4) {
            AppendMeld(player, static_cast<unsigned char>(kConcealedKanFlag | h));
            for (int i = 0; i < 13; ++i)
                if (hand[i] == h) hand[i] = kNoTile;
            // Here the drawn tile was the fourth copy, so it belongs to the meld and there is
            // nothing left to move into the hand.
            if (hand[kDrawnSlot] == h) {
                hand[kDrawnSlot] = kNoTile;
                SortCard(PLAYER, 13);
                return;
            }
        } else if (copies == 1) {
            int meld = 0;
            while (meld < kMeldSlots && player.m_aucOpenCard[meld] != (kPonFlag | h)) ++meld;
            // Without a matching pon to extend, the tile stays in the hand and no meld changes.
            if (meld == kMeldSlots) {
                SortCard(PLAYER, 13);
                return;
            }
            // The pon is upgraded in its own slot, so the meld count stays the same.
            player.m_aucOpenCard[meld] = static_cast<unsigned char>(kKanFlag | h);
            hand[pos] = kNoTile;
        } else {
            ThrowNotImplemented(kSetPlayerActionLine, "SetPlayerAction");
        }
        // The drawn tile was not used in the kan, so it moves into the slot just freed at pos.
        // This empties the drawn slot for the replacement draw.
        if (hand[kDrawnSlot] != kNoTile) {
            hand[pos] = hand[kDrawnSlot];
            hand[kDrawnSlot] = kNoTile;
        }
    }
    SortCard(PLAYER, 13);
}

// If the tile is among the first 13, the drawn tile takes its place. If it is not, because it was
// the drawn tile or the hand is not known, the drawn slot is simply emptied. The discard is
// recorded either way.
void RobotCore::CountComputerDesertMJ(int tile)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    UserCard& computer = Seat(COMPUTER);
    unsigned char* hand = computer.m_aucHandCard;
    const unsigned char t = static_cast<unsigned char>(tile);
    int slot = -1;
    for (int i = 0; i < 13 && slot < 0; ++i)
        if (hand[i] == t) slot = i;
    if (slot >= 0) hand[slot] = hand[kDrawnSlot];
    hand[kDrawnSlot] = kNoTile;
    AppendDiscard(computer, t);
    SortCard(COMPUTER, 13);
}

// act->play is the lowest tile of the run and c is the discard taken from PLAYER. The branches
// work out which two tiles came from the hand: with play = 3 and c = 4, those are 3 and 5. With an
// empty discard list, nothing changes.
void RobotCore::CountComputerCheaMJ(const PB_COMP_ACT_MJ_AND_STEP* act)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!act) return;
    UserCard& computer = Seat(COMPUTER);
    const unsigned char c = TakeLastDiscard(Seat(PLAYER));
    if (c == kNoTile) return;
    const unsigned char b = act->play;
    int first = -1;
    int second = -1;
    if (c == b) {
        first = b + 1;
        second = b + 2;
    } else if (c == b + 1) {
        first = b;
        second = b + 2;
    } else if (c == b + 2) {
        first = b;
        second = b + 1;
    }
    if (computer.m_ucOpenCardPoint < kMeldSlots) {
        computer.m_aucOpenCard[computer.m_ucOpenCardPoint] = b;
        computer.m_aucCheaCard[computer.m_ucOpenCardPoint] = c;
        ++computer.m_ucOpenCardPoint;
    }
    if (first >= 0) {
        RemoveFirst(computer.m_aucHandCard, 13, static_cast<unsigned char>(first));
        RemoveFirst(computer.m_aucHandCard, 13, static_cast<unsigned char>(second));
    }
    SortCard(COMPUTER, 13);
}

// Checks for a discard before touching anything, so an empty list adds no meld. Two copies leave
// the hand because the third is the claimed discard; where the hand is filled with 255, the
// removals find nothing.
void RobotCore::CountComputerPonMJ(const PB_COMP_ACT_MJ_AND_STEP* act)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!act) return;
    UserCard& computer = Seat(COMPUTER);
    if (Seat(PLAYER).m_ucSeaCardPoint == 0) return;
    AppendMeld(computer, static_cast<unsigned char>(kPonFlag | act->play));
    TakeLastDiscard(Seat(PLAYER));
    RemoveFirst(computer.m_aucHandCard, 13, act->play);
    RemoveFirst(computer.m_aucHandCard, 13, act->play);
    SortCard(COMPUTER, 13);
}

void RobotCore::CountComputerGunMJ(const PB_COMP_ACT_MJ_AND_STEP* act)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    // Only a concealed (0) or added (1) kan is a move seat 1 can report.
    if (!act || (act->iCompGunMode != 0 && act->iCompGunMode != 1)) return;
    UserCard& computer = Seat(COMPUTER);
    const unsigned char play = act->play;
    if (act->iCompGunMode == 0) {
        AppendMeld(computer, static_cast<unsigned char>(kConcealedKanFlag | play));
    } else {
        // An added kan replaces the matching pon in place, so the meld count is left alone.
        for (int i = 0; i < kMeldSlots; ++i) {
            if (computer.m_aucOpenCard[i] == (kPonFlag | play)) {
                computer.m_aucOpenCard[i] = static_cast<unsigned char>(kKanFlag | play);
                break;
            }
        }
    }
    unsigned char* hand = computer.m_aucHandCard;
    for (int i = 0; i < kHandSlots; ++i)
        if (hand[i] == play) hand[i] = kNoTile;
    // A drawn tile that was not part of the kan moves into the first gap. If it was part of the
    // kan, the slot already holds 255 and the move has no effect.
    for (int i = 0; i < 13; ++i) {
        if (hand[i] == kNoTile) {
            hand[i] = hand[kDrawnSlot];
            hand[kDrawnSlot] = kNoTile;
            break;
        }
    }
    SortCard(COMPUTER, 13);
    SetDolaCard(act->ucCompNewDola);
    // The replacement tile is stored last. Set any earlier, it would be moved into the hand by the
    // gap filling above.
    hand[kDrawnSlot] = act->ucCompTakeMJ;
}

// Exchanges the two seats. COMPUTER's hand and melds are loaded from the message first, since the
// mirror may hold 255 for its tiles. The swap then carries over whole cards, including discards,
// melds and listen flags.
void RobotCore::CountPlayerDonden(const PB_INIT_DONDEN* donden)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!donden) return;
    UserCard& computer = Seat(COMPUTER);
    std::memcpy(computer.m_aucHandCard, donden->play, 13);
    WriteMelds(computer, donden->open, donden->chea);

    const UserCard swap = m_aUserCard[PLAYER];
    m_aUserCard[PLAYER] = m_aUserCard[COMPUTER];
    m_aUserCard[COMPUTER] = swap;
    SortCard(COMPUTER, 13);
    SortCard(PLAYER, 13);

    // The swap also moved the drawn tile. When m_iTakeCardUser is 0, the tile that sat in PLAYER's
    // slot is now in COMPUTER's, so it is handed back and the other slot is emptied.
    if (m_iTakeCardUser == 0) {
        Seat(PLAYER).m_aucHandCard[kDrawnSlot] = Seat(COMPUTER).m_aucHandCard[kDrawnSlot];
        Seat(COMPUTER).m_aucHandCard[kDrawnSlot] = kNoTile;
    }
    // The flag read here came over with the swapped card. If it is not set, COMPUTER's 13 tiles
    // are blanked again, which has to wait until after the swap because they were PLAYER's own
    // hand before it.
    if (Seat(PLAYER).m_bListenFlag) {
        m_bPlayerCanGun = donden->ucIfListenGun != 0;
    } else {
        std::memset(Seat(COMPUTER).m_aucHandCard, kNoTile, 13);
        m_bPlayerCanGun = donden->ucCanGun != 0;
    }
    m_bPlayerCanChi = false;
    m_bPlayerCanPon = false;
    m_bPlayerCanListen = donden->ucCanListen != 0;
    m_bPlayerCanWho = donden->ucCanWho != 0;
}

} // namespace Pelanbo
