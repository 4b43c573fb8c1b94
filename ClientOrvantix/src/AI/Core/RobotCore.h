#pragma once
// The robot's table mirror and every decision it makes for seat 0.
//
//   RobotCore robot;                       // a fresh table
//   robot.SetUserHandCard(PLAYER, tiles);  // feed the hand's events...
//   PB_DESERT_MJ_OR_ACTION act = {0, 13};
//   robot.CountPlayerDesert1MJ(&act);      // ...and ask for decisions
//
// Main thread only; no locks, no allocation after construction. The
// component `RobotAI` adds the component and Lua plumbing on top of this.
// Copies are plain value copies of the whole table (used by the bench); a
// copy is bound to the first thread that drives it.

#include "RobotRecords.h"
#include "TileCode.h"
#include "UserCard.h"

#include "Nodrik/ThreadChecker.h"

#include <cstdint>
#include <string>

namespace Pelanbo {

struct HandProfile;

class RobotCore {
public:
    RobotCore();
    virtual ~RobotCore() = default;

    // Table state
    void InitVariable();
    void SortCard(USER user, int count);
    unsigned char Normalize(unsigned char tile);
    int GetPlayerHandCard(int pos) const;
    bool GetWhoOnMySelf() const { return m_bWhoOnMySelf; }
    bool GetComputerDesertPlayerCanDo() const { return m_bComputerDesertPlayerCanDo; }
    bool GetPlayDup() const { return m_bPlayDup; }
    void SetWhoOnMySelf(bool value) { m_bWhoOnMySelf = value; }
    void SetComputerDesertPlayerCanDo(bool value) { m_bComputerDesertPlayerCanDo = value; }
    void SetPlayDup(bool value) { m_bPlayDup = value; }

    // Read-only views for the Lua tables and the callers' checks.
    const UserCard& GetUserCard(int seat) const { return m_aUserCard[seat == 0 ? 0 : 1]; }
    const unsigned char* GetDolaCards() const { return m_aucDolaCard; }
    unsigned char GetDolaCardPoint() const { return m_ucDolaCardPoint; }
    bool GetPlayerCanChi() const { return m_bPlayerCanChi; }
    bool GetPlayerCanPon() const { return m_bPlayerCanPon; }
    bool GetPlayerCanGun() const { return m_bPlayerCanGun; }
    bool GetPlayerCanListen() const { return m_bPlayerCanListen; }
    bool GetPlayerCanWho() const { return m_bPlayerCanWho; }
    int GetTakeCardUser() const { return m_iTakeCardUser; }
    unsigned char GetCheaForm() const { return m_ucCheaForm; }
    bool GetBFForm() const { return m_bBFForm; }

    // Seat mirroring
    void SetUserHandCard(USER user, const unsigned char* tiles);
    void SetUserTakeCard(int user, int tile);
    void SetUserListenFlag(int user, bool flag);
    void SetDolaCard(int tile);
    void SetLastChanceOverCard(int number);
    void SetPlayerCanSo(const unsigned char* flags);
    void SetPlayerCanDo(USER user, const PB_TAKE_MJ_AND_CHANGE_STEP* step);
    void SetPlayerCanDo(USER user, const PB_COMP_DESERT_AND_CHANGE_STEP* step);
    void SetPlayerListenCard(const PB_STILL_LISTEN* listen);
    void SetPlayerDesert1MJ(int pos);
    void SetPlayerDesert2MJ(int pos);
    void SetPlayerAction(int action, int pos);
    void SetPlayerCheaCard(unsigned char tile);
    void SetPlayerOpenCard(unsigned char code);
    void CountComputerDesertMJ(int tile);
    void CountComputerCheaMJ(const PB_COMP_ACT_MJ_AND_STEP* act);
    void CountComputerPonMJ(const PB_COMP_ACT_MJ_AND_STEP* act);
    void CountComputerGunMJ(const PB_COMP_ACT_MJ_AND_STEP* act);
    void CountPlayerDonden(const PB_INIT_DONDEN* donden);

    // Claims, ready hands and wins
    bool CanChea(const unsigned char* hand, unsigned char tile) const;
    bool CanPon(const unsigned char* hand, unsigned char tile) const;
    bool CanGun(const unsigned char* hand, unsigned char tile) const;
    bool CanPonGun(const unsigned char* melds, unsigned char tile) const;
    bool CanOnGun(const unsigned char* hand, unsigned char tile) const;
    bool CanWin(unsigned char tile, bool skipScore, bool addOne);
    int CanTin(bool skipScore, bool addOne);
    bool CanListen();
    void WhichOneCanListen(unsigned char tile, unsigned char* out);
    int CheckListen(const unsigned char* card);
    int CheckListenSevenPair(const unsigned char* card) const;
    int CheckListenThirteenYoungOld(const unsigned char* card) const;
    void CheckListenCardAmount(USER user);
    bool CanDonDenWho();
    void CheckNotifyAfterTakeMJ(const PB_TAKE_MJ_AND_CHANGE_STEP* step);
    void CheckNotifyAfterComputerDesert3MJ(const PB_COMP_DESERT_AND_CHANGE_STEP* step);
    // The hand and tile of the last self-check that disagreed with the game,
    // as tile names; kept for a debugger, no decision reads it.
    const std::string& GetNotifyText() const { return m_notifyText; }

    // Scoring of seat 0's hand with a tile in slot 13
    bool CheckTaiAmount(unsigned char tile, bool addOne);
    int GetResultTai(int row) const;
    void CalculateResult();
    const unsigned char* GetResultFlags() const { return m_score.flags; }

    // Discard search
    int SearchDesertCard();

    // Action policies
    unsigned char CheckActionForCheaPon();
    void CountPlayerTakeMJ(PB_TAKE_MJ_OR_ACTION* act);
    void CountPlayerChea(PB_PLAYER_CHEA_SELECT* select);
    void CountPlayerDesert1MJ(PB_DESERT_MJ_OR_ACTION* act);
    void CountPlayerDesert2MJ(PB_DESERT2_MJ* act);
    void CountPlayerGun(PB_PLAYER_GUN_SELECT* select);
    void CountPlayerCanWhoPro(PB_USER_LISTEN_ACT* act);
    void CountPlayerListenGun(PB_USER_LISTEN_GUN* act);
    void CountPlayerSoCard(PB_SO_MJ* so);
    void CountLastChancePro(PB_USER_LAST_CHANCE* chance);
    void CountPlayerFirstChangeMJ(PB_PLAYER_FIRST_CHANGE* change);
    void CountPlayerPon();
    void CountDoubleChooseKey(PB_USER_DUP_CHOOSE* choose);
    void CountDoubleChooseBigSmall(PB_DUP_BIG_SMALL* choose);

protected:
    // One group of a grouping: id is the kind of its lowest tile, code its shape.
    struct GroupEntry {
        std::uint16_t id;
        std::uint16_t code;
        std::uint16_t value;
    };

    struct RULE_STC1 {
        GroupEntry entries[28]; // 0-13 the grouping, 14-27 its plain copy
        unsigned char count;
        unsigned char counts[9];
        unsigned char candidates[9][5];
    };

    struct TileValue {
        std::uint16_t kind;
        std::uint16_t value;
    };

    struct ScorerMemory {
        unsigned char countAll[kKindCount];   // hand, melds as 3/4/run
        unsigned char countNoKan[kKindCount]; // as above without kans
        unsigned char countHand[kKindCount];  // hand slots only
        unsigned char countHandLessPair[kKindCount];
        unsigned char countLessPair[kKindCount];
        unsigned char flags[100];
        int winKind;
        unsigned char runs[5];
        int runCount;
        unsigned char concealedRuns[5];
        int concealedRunCount;
        unsigned char triplets[5];
        int tripletCount;
        int tripletGroups;
        int exposedTriplets;
        unsigned char pairs[8];
        int pairCount;
    };

    struct SearchMemory {
        signed char live[kKindCount];
        bool liveCounted;
        RULE_STC1 rule;
        GroupEntry bestA[4][14];
        GroupEntry bestB[4][14];
        std::uint16_t suitValue[4];
        GroupEntry finalList[14];
        TileValue tileValues[14];
        std::int16_t importance[kKindCount][4];
        unsigned char held[kKindCount]; // seat 0's slots 0-13 by kind
        // Repetition verdicts (0 none, 1 drop, 2 abandon) of the six candidate
        // shapes at a rank, one byte each, given the path's first n groups; one
        // layer per path depth, so a step looks its verdict up instead of
        // walking the path.
        std::uint64_t verdict[15][9];
    };

    // Scoring steps
    void CheckChon(unsigned char* counts);
    bool CheckChon2(const unsigned char* counts);
    void Result13();
    void FindRuns(unsigned char* counts, unsigned char* runs, int& runCount);
    int MeldCount(const UserCard& card) const;
    void CheckWho13_27();
    void CheckWho13_02();
    void CheckWho13_03();
    void CheckWho13_04();
    void CheckWho13_07();
    void CheckWho13_08();
    void CheckWho13_09();
    void CheckWho13_10();
    void CheckWho13_11();
    void CheckWho13_12();
    void CheckWho13_13();
    void CheckWho13_14();
    void CheckWho13_15();
    void CheckWho13_16();
    void CheckWho13_17();
    void CheckWho13_18();
    void CheckWho13_19();
    void CheckWho13_20();
    void CheckWho13_21();
    void CheckWho13_22();
    void CheckWho13_23();
    void CheckWho13_24();
    void CheckWho13_26();
    void CheckWho13_28();
    void CheckWho13_29();
    void CheckWho13_30();
    void CheckWho13_31();
    void CheckWho13_32();
    void CheckWho13_33();
    void CheckWho13_34();

    // Claims helpers
    int CheckTypeHaveGroup(unsigned char* counts, int suit) const;
    int CountWins(bool skipScore, bool addOne, bool firstOnly);
    bool AnyWin(bool addOne);
    bool WinsWith(const HandProfile& profile, unsigned char tile, bool skipScore, bool addOne);
    bool SeatHasFourOfAKind() const;
    bool IsComputerWait(unsigned char tile) const;

    // Discard search steps
    void InitRuleStc2();
    void CountCardPileHave(signed char* out) const;
    void SearchBestAssembly(int suit);
    void InitRuleStc1(RULE_STC1& rule, const unsigned char* counts) const;
    // Refills the candidate lists of ranks firstRank..lastRank (and of lower
    // ranks holding tiles); gives the lowest rank holding tiles, 255 for none.
    int SetupPossibleAssembly(RULE_STC1& rule, int suit, int lastRank = 8, int firstRank = 0) const;
    int CheckPossibleAssembly(const RULE_STC1& rule) const;
    int LowestCandidateRank(const RULE_STC1& rule, int from) const;
    void SearchPossibleAssembly(RULE_STC1& rule, int rank, int code) const;
    int CheckStopPossibleAssembly(const RULE_STC1& rule, int code, int id) const;
    // The repetition verdict of the first candidate at a suit rank, from the path layer.
    int StopVerdict(const RULE_STC1& rule, int rank) const;
    // Records the repetition verdicts once a group of `code` at `rank` becomes path entry `depth`.
    void PushRepetitionVerdicts(int depth, int rank, int code);
    void FirstAdjust(RULE_STC1& rule);
    void SelectBestFinalAssembly();
    void SecondAdjust();
    void SecondAdjustSingleAdjust();
    void CheckCardTypeImportance();
    void CheckCardFormType1();
    void CheckCardFormType2();
    void CheckCardFormType3();
    void CheckCardFormType4();
    void CheckCardFormType5();
    void CheckCardFormType6();
    void CheckCardFormType7();
    void ChangeAssemblyToExpvValue();
    void AddCardFormImportance();
    void CountHeld();
    bool HasRoom(int progress) const;
    void AddImportance(int kind, int copies, int bonus);
    int OneSuitTotals(int* totals) const;
    // Adds 3 to total for each of seat 0's melds; false when one is of a
    // suit other than suit or the honours.
    bool MeldsFitOneSuit(int suit, int& total) const;

    // Wind-form partners of the policies
    bool BF_WhenTake(PB_TAKE_MJ_OR_ACTION* act);
    bool BF_WhenDesert(PB_DESERT_MJ_OR_ACTION* act);
    bool BF_CheckListen() const;
    bool BF_WhenGun(PB_PLAYER_GUN_SELECT* select);
    bool BF_WhenCanWho(PB_USER_LISTEN_ACT* act);
    bool BF_WhenSoCard(PB_SO_MJ* so);
    bool IsAllowedSoTile(unsigned char tile) const;

    UserCard& Seat(int seat) { return m_aUserCard[seat]; }
    static bool IsSeat(int seat) { return seat == PLAYER || seat == COMPUTER; }

    // Traps a table driven from two threads (checking builds only).
    Nodrik::ThreadChecker m_threadChecker;
    bool m_bWhoOnMySelf;
    bool m_bComputerDesertPlayerCanDo;
    bool m_bPlayDup;
    UserCard m_aUserCard[2];
    unsigned char m_aucDolaCard[kDoraSlots];
    unsigned char m_ucDolaCardPoint;
    bool m_bPlayerCanChi;
    bool m_bPlayerCanPon;
    bool m_bPlayerCanGun;
    bool m_bPlayerCanListen;
    bool m_bPlayerCanWho;
    unsigned char m_aucPlayerCanSo[kKindCount];
    int m_iTakeCardUser;
    unsigned char m_aucLastChanceOverCard[kLastChanceSlots];
    unsigned char m_ucLastChanceOverCardPoint;
    ScorerMemory m_score;
    SearchMemory m_search;

    // While WhichOneCanListen runs, the table is fixed but for seat 0's
    // slots 0-12, and many of the hands it tries are the same tiles in
    // another order: remember whether each such hand has a winning tile.
    struct WinMemo {
        static constexpr int kSlots = 256; // more than the hands one call tries
        bool active;
        bool used[kSlots];
        unsigned char counts[kSlots][kKindCount];
        bool addOne[kSlots];
        bool result[kSlots];
    };
    WinMemo m_winMemo;
    std::string m_notifyText;
    unsigned char m_ucCheaForm;
    bool m_bBFForm;
    // Saves a choice point after its repeated candidates are dropped; off
    // reproduces the plain order, which walks those subtrees twice.
    bool m_bPruneBeforeSave = true;
};

} // namespace Pelanbo
