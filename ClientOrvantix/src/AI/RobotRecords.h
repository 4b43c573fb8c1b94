/*
 * Plain structs that carry one robot operation's inputs and results between Lua tables and C++.
 * They have no constructors or default values, so a local one holds indeterminate data until its
 * fields are assigned. Field names double as the Lua keys used by the converters, so a rename
 * affects scripts too.
 */
#pragma once
// The fixed records that the Lua methods fill from a table argument before
// calling a robot operation, and whose result fields they write back.

namespace Pelanbo {

struct PB_TAKE_MJ_AND_CHANGE_STEP
{
    unsigned char play;
    int iPlayerNextStep;
    unsigned char ucCanWho;
    unsigned char ucCanGun;
    unsigned char ucCanListen;
    unsigned char ucIfListenGun;
};

struct PB_COMP_DESERT_AND_CHANGE_STEP
{
    unsigned char play;
    int iPlayerNextStep;
    unsigned char ucCanWho;
    unsigned char ucCanChea;
    unsigned char ucCanPon;
    unsigned char ucCanGun;
};

struct PB_STILL_LISTEN
{
    unsigned char IfStillListen;
    // The lengths of these arrays are repeated as literal counts in ConvertToStillListen; change
    // both together.
    unsigned char UserListenMJ[13];
    unsigned char CompPlay[14];
    unsigned char CompOpen[4];
    unsigned char CompChea[4];
    int iPlayerNextStep;
};

struct PB_COMP_ACT_MJ_AND_STEP
{
    unsigned char play;
    int iCompGunMode;
    unsigned char ucCompTakeMJ;
    unsigned char ucCompNewDola;
    int iPlayerNextStep;
};

struct PB_INIT_DONDEN
{
    // Thirteen tile codes, with unused slots holding the empty mark; open takes meld codes
    // instead, and chea tile codes again.
    unsigned char play[13];
    unsigned char open[4];
    unsigned char chea[4];
    unsigned char ucCanWho;
    unsigned char ucCanGun;
    unsigned char ucCanListen;
    unsigned char ucIfListenGun;
    int iPlayerNextStep;
};

struct PB_DESERT_MJ_OR_ACTION
{
    int iPlayerAction;
    unsigned char play;
};

struct PB_TAKE_MJ_OR_ACTION
{
    int iPlayerAction;
};

struct PB_USER_LISTEN_ACT
{
    // Unsigned here, while the two action records above use int; a script's -1 arrives as
    // 4294967295.
    unsigned int iPlayerAction;
};

struct PB_USER_LISTEN_GUN
{
    unsigned int iPlayerAction;
};

struct PB_USER_LAST_CHANCE
{
    int iUserLastChoose;
};

struct PB_PLAYER_CHEA_SELECT
{
    unsigned char CheaPlace;
};

struct PB_PLAYER_GUN_SELECT
{
    unsigned char GunPlace;
};

struct PB_DESERT2_MJ
{
    unsigned char play;
};

struct PB_SO_MJ
{
    unsigned char play;
};

struct PB_PLAYER_FIRST_CHANGE
{
    unsigned char value;
};

struct PB_USER_DUP_CHOOSE
{
    unsigned int value;
};

struct PB_DUP_BIG_SMALL
{
    unsigned int value;
};

} // namespace Pelanbo
