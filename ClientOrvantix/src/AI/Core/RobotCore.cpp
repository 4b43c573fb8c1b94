/*
 * Resets the robot's mirror of the table, sorts a seat's hand and reads tiles and melds back out
 * of it. The constructor zeroes the scoring, search and win memories, then has InitVariable put
 * the table arrays to their empty marks. Table methods share one thread checker, which is detached
 * once construction is over. Seat and slot arguments are checked before they index an array.
 */
#include "RobotCore.h"

#include "RobotDiagnostics.h"

#include <cstring>

namespace Pelanbo {

RobotCore::RobotCore()
    : m_bWhoOnMySelf(false), m_bComputerDesertPlayerCanDo(false), m_bPlayDup(false), m_ucCheaForm(0), m_bBFForm(false)
{
    // Working memory is rebuilt by every run that reads it; zero it once so
    // that copies of a fresh robot compare equal.
    std::memset(&m_score, 0, sizeof(m_score));
    std::memset(&m_search, 0, sizeof(m_search));
    std::memset(&m_winMemo, 0, sizeof(m_winMemo));
    // InitVariable runs the thread check itself, so it has to come before the detach below.
    InitVariable();
    // The first table call, not the constructor, binds the robot to its thread.
    m_threadChecker.Detach();
}

// The flags with public setters, m_ucCheaForm and m_bBFForm are left alone, so they keep their
// values across a call.
void RobotCore::InitVariable()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    for (UserCard& card : m_aUserCard) {
        std::memset(card.m_aucHandCard, kNoTile, sizeof(card.m_aucHandCard));
        std::memset(card.m_aucCheaCard, kNoTile, sizeof(card.m_aucCheaCard));
        std::memset(card.m_aucOpenCard, kNoTile, sizeof(card.m_aucOpenCard));
        std::memset(card.m_aucSeaCard, kNoTile, sizeof(card.m_aucSeaCard));
        std::memset(card.m_aucListenCard, kNoTile, sizeof(card.m_aucListenCard));
        card.m_ucOpenCardPoint = 0;
        card.m_ucSeaCardPoint = 0;
        card.m_ucListenCardPoint = 0;
        card.m_bListenFlag = false;
    }
    std::memset(m_aucDolaCard, kNoTile, sizeof(m_aucDolaCard));
    m_ucDolaCardPoint = 0;
    m_bPlayerCanChi = false;
    m_bPlayerCanPon = false;
    m_bPlayerCanGun = false;
    m_bPlayerCanListen = false;
    m_bPlayerCanWho = false;
    std::memset(m_aucPlayerCanSo, 255, sizeof(m_aucPlayerCanSo));
    m_iTakeCardUser = 0;
    std::memset(m_aucLastChanceOverCard, kNoTile, sizeof(m_aucLastChanceOverCard));
    m_ucLastChanceOverCardPoint = 0;
}

void RobotCore::SortCard(USER user, int count)
{
    // Only the first count slots are sorted; a count below 2 changes nothing. For example 5,
    // empty, 3 becomes empty, 3, 5.
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsSeat(user)) return;
    if (count > kHandSlots) count = kHandSlots;
    unsigned char* hand = Seat(user).m_aucHandCard;
    // Empty slots first, then tiles ascending: the order the scripts expect.
    for (int i = 0; i + 1 < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (hand[j] == kNoTile || (hand[j] < hand[i] && hand[i] != kNoTile)) {
                const unsigned char t = hand[i];
                hand[i] = hand[j];
                hand[j] = t;
            }
        }
    }
}

unsigned char RobotCore::Normalize(unsigned char tile)
{
    const int kind = KindOf(tile);
    // A bad code is only reported; its out-of-range kind is still returned, so check it before
    // indexing with it.
    if (kind > kLastKind) WarnKindOverflow(tile);
    return static_cast<unsigned char>(kind);
}

int RobotCore::GetPlayerHandCard(int pos) const
{
    // A bad position reads the same as an empty slot.
    if (pos < 0 || pos >= kHandSlots) return kNoTile;
    return m_aUserCard[PLAYER].m_aucHandCard[pos];
}

int RobotCore::MeldCount(const UserCard& card) const
{
    // Melds are counted from the front, so the first empty slot ends the count.
    int n = 0;
    while (n < kMeldSlots && card.m_aucOpenCard[n] != kNoTile) ++n;
    return n;
}

void RobotCore::CountPlayerFirstChangeMJ(PB_PLAYER_FIRST_CHANGE*) {}

void RobotCore::CountPlayerPon() {}

void RobotCore::CountDoubleChooseKey(PB_USER_DUP_CHOOSE* choose)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (choose) choose->value = 0;
}

void RobotCore::CountDoubleChooseBigSmall(PB_DUP_BIG_SMALL* choose)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (choose) choose->value = 0;
}

} // namespace Pelanbo
