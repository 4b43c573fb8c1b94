#pragma once
// The fixed records that the Lua methods fill from a table argument before
// calling a robot operation, and whose result fields they write back.

namespace Pelanbo {

// The answers a policy writes into iPlayerAction, one table per question.
// On seat 1's discard (CountPlayerTakeMJ).
enum TakeAction : int { TAKE_PASS = 0, TAKE_WIN = 1, TAKE_CHI = 2, TAKE_PON = 3, TAKE_KAN = 4 };
// On seat 0's turn after a draw (CountPlayerDesert1MJ); DESERT_FEEDS_WAIT:
// the drawn tile completes seat 1's ready hand.
enum DesertAction : int {
    DESERT_DISCARD = 0,
    DESERT_WIN = 1,
    DESERT_KAN = 2,
    DESERT_DECLARE_READY = 3,
    DESERT_FEEDS_WAIT = 4,
};
// When a win is possible (CountPlayerCanWhoPro).
enum WinAction : unsigned int { WIN_DECLINE = 0, WIN_ON_OWN_DRAW = 2, WIN_ON_DISCARD = 3 };
// With a ready hand and a kan offered (CountPlayerListenGun).
enum ListenKanAction : unsigned int { LISTEN_NO_KAN = 0, LISTEN_KAN = 1 };
// What seat 0 claims or declares (SetPlayerAction); other values do nothing.
enum ClaimAction : int { CLAIM_CHI = 0, CLAIM_PON = 1, CLAIM_KAN = 2 };

struct PB_TAKE_MJ_AND_CHANGE_STEP {
    unsigned char play;
    int iPlayerNextStep;
    unsigned char ucCanWho;
    unsigned char ucCanGun;
    unsigned char ucCanListen;
    unsigned char ucIfListenGun;
};

struct PB_COMP_DESERT_AND_CHANGE_STEP {
    unsigned char play;
    int iPlayerNextStep;
    unsigned char ucCanWho;
    unsigned char ucCanChea;
    unsigned char ucCanPon;
    unsigned char ucCanGun;
};

struct PB_STILL_LISTEN {
    unsigned char IfStillListen;
    unsigned char UserListenMJ[13];
    unsigned char CompPlay[14];
    unsigned char CompOpen[4];
    unsigned char CompChea[4];
    int iPlayerNextStep;
};

struct PB_COMP_ACT_MJ_AND_STEP {
    unsigned char play;
    int iCompGunMode;
    unsigned char ucCompTakeMJ;
    unsigned char ucCompNewDola;
    int iPlayerNextStep;
};

struct PB_INIT_DONDEN {
    unsigned char play[13];
    unsigned char open[4];
    unsigned char chea[4];
    unsigned char ucCanWho;
    unsigned char ucCanGun;
    unsigned char ucCanListen;
    unsigned char ucIfListenGun;
    int iPlayerNextStep;
};

struct PB_DESERT_MJ_OR_ACTION {
    int iPlayerAction;
    unsigned char play;
};

struct PB_TAKE_MJ_OR_ACTION {
    int iPlayerAction;
};

struct PB_USER_LISTEN_ACT {
    unsigned int iPlayerAction;
};

struct PB_USER_LISTEN_GUN {
    unsigned int iPlayerAction;
};

struct PB_USER_LAST_CHANCE {
    int iUserLastChoose;
};

struct PB_PLAYER_CHEA_SELECT {
    unsigned char CheaPlace;
};

struct PB_PLAYER_GUN_SELECT {
    unsigned char GunPlace;
};

struct PB_DESERT2_MJ {
    unsigned char play;
};

struct PB_SO_MJ {
    unsigned char play;
};

struct PB_PLAYER_FIRST_CHANGE {
    unsigned char value;
};

struct PB_USER_DUP_CHOOSE {
    unsigned int value;
};

struct PB_DUP_BIG_SMALL {
    unsigned int value;
};

} // namespace Pelanbo
