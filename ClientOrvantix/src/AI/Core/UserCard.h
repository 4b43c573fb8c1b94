#pragma once
// One seat's tiles as the robot mirrors them, and the seat numbers.

namespace Pelanbo {

enum USER {
    PLAYER = 0,   // the seat the robot decides for
    COMPUTER = 1, // the seat the robot only mirrors
};

// 59 bytes, in the order the scripts see them through GetUserCard.
struct UserCard {
    unsigned char m_aucHandCard[14]; // slot 13 holds the tile just drawn
    unsigned char m_aucCheaCard[4];  // tile claimed for each meld slot (runs)
    unsigned char m_aucOpenCard[4];  // meld codes in the order made
    unsigned char m_ucOpenCardPoint;
    unsigned char m_aucSeaCard[20]; // discards in order
    unsigned char m_ucSeaCardPoint;
    unsigned char m_aucListenCard[13]; // waits of a ready hand
    unsigned char m_ucListenCardPoint;
    bool m_bListenFlag; // the seat has declared a ready hand
};

static_assert(sizeof(UserCard) == 59, "UserCard keeps its fixed layout");

} // namespace Pelanbo
