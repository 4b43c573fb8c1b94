#pragma once
// A ranking event that the game server runs for one theme: announcement, scores,
// histories, top lists, conditions, awards and a monster event.
//
//   auto ranking = game->RequireRankingModel();       // asks the server at once
//   ranking->SetCallBackDelegate(&callbacks);
//   ... on the app's thread, now and then:
//   ranking->CommandProcess();                        // handles the queued commands
//   std::wstring text;
//   while (ranking->GetRankingMsg(text)) show(text);
//
// OnCommand runs on the session's worker thread; CommandProcess, SetCurrentScore and the
// getters belong to the app. Every getter takes the model's lock and returns a copy, so the
// app may read while the worker feeds.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Nodrik/DateTime.h"
#include "Nodrik/Mutex.h"
#include "Qv2/Command.h"
#include "Qv2/SequenceCommandReceiver.h"
#include "Qv2/UserRecords.h"

namespace Qv2 {

class GameClient;
class IGameClient;
class IUserClient;
class UserClient;

struct HaveRankingMsg {
    std::wstring rankingName;
    std::wstring beginMessage;
    std::string webLink;
    uint32_t rankingId = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ConsumeScoreSetting {
    uint32_t kind = 0;
    uint32_t percentages[4] = {100, 100, 100, 100};
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ScoreMultipleData {
    uint32_t multiple = 1;
    Nodrik::DateTime begin = Nodrik::DateTime::MaxValue();
    Nodrik::DateTime end = Nodrik::DateTime::MaxValue();
};

struct RankingInfo {
    uint32_t type = 0;
    std::wstring text;
    Nodrik::DateTime begin = Nodrik::DateTime::MaxValue();
    Nodrik::DateTime end = Nodrik::DateTime::MaxValue();
    ScoreMultipleData scoreMultiple;
    ConsumeScoreSetting consume;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ScoreWithDescription {
    uint32_t value = 0;
    uint32_t score = 0;
    std::wstring description;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct RankingRoundInfo {
    uint32_t roundScore = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct PlayerInfo {
    uint32_t value1 = 0;
    std::wstring name;
    uint32_t value2 = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct PlayerRankInfo {
    PlayerInfo players[3];
    uint32_t playerRank = 0;
    uint32_t value = 0;
    uint32_t beforePlayerScore = 0;
    std::wstring text;
    Nodrik::DateTime time = Nodrik::DateTime::MaxValue(); // not carried by the wire
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ResultInfo {
    std::wstring result;
    std::wstring details[3];
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct RankInfo {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    std::wstring text;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct RankOrderInfo {
    uint32_t values[3] = {0, 0, 0};
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ConditionData {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0; // u8 on the wire
    std::wstring text;
    uint32_t value4 = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ConditionDescription {
    uint32_t value1 = 0;
    std::wstring text;
    uint32_t value2 = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct AwardDescription {
    uint32_t value = 0;
    std::wstring text1;
    std::wstring text2;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ExAwardData {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    std::string text1;
    std::wstring text2;
    uint32_t value3 = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct RankingListInfo {
    uint32_t value = 0;
    std::wstring text;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct MonsterSetting {
    uint32_t value1 = 0;
    uint32_t monsterId = 0;
    uint32_t value2 = 0; // u8 on the wire
    uint32_t value3 = 0; // replaced by the setting-changed command
    uint32_t value4 = 0;
    uint32_t value5 = 0;
    uint32_t value6 = 0; // u8 on the wire
    uint32_t value7 = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct MonsterAttackPoint {
    uint32_t playerId = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    int32_t points = 0; // grows and shrinks with the add and subtract commands
    std::wstring name;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct MonsterAttackHistory {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0;
    std::wstring text;
    uint32_t value4 = 0;
    Nodrik::DateTime time = Nodrik::DateTime::MinValue();
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct MonsterFinalAttack {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    std::wstring text1;
    uint32_t monsterId = 0;
    uint32_t value3 = 0;
    uint32_t value4 = 0;
    std::wstring text2;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct RankingInfoDescription {
    std::vector<ConditionDescription> conditions;
    std::vector<AwardDescription> awards;
};

struct RankOrderGroup {
    uint32_t value = 0;
    std::vector<RankOrderInfo> orders;
};

struct PlayerRankOrderGroup {
    uint32_t value = 0;
    std::vector<RankInfo> ranks;
};

struct MonsterLocation {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t state = 0;
    Nodrik::DateTime appearTime = Nodrik::DateTime::MaxValue();
};

// Implemented by the app; called on the thread that runs CommandProcess.
class RankingModelCallbacks {
public:
    virtual ~RankingModelCallbacks() = default;
    virtual void OnRankingResult() = 0;
    virtual void OnMonsterSetting() = 0;
    virtual void OnMonsterAppear() = 0;
    virtual void OnMonsterSettingChanged() = 0;
};

class RankingModel {
public:
    static constexpr uint8_t kPassType = 12;
    static constexpr uint32_t kMessageQueueLimit = 21;

    // Either may be null; the model then sends through the fallback sender, if any.
    RankingModel(IUserClient* session, IGameClient* game);
    RankingModel();
    RankingModel(const RankingModel&) = delete;
    RankingModel& operator=(const RankingModel&) = delete;

    void SetCallBackDelegate(RankingModelCallbacks* callbacks);
    void SetRankingCmdSender(std::function<void(const Command&)> sender);
    void RequestStart();
    void RequestCurrentRoundScore();
    void RequestCurrentOrderScore();
    void SendRankingCommand(const Command& command);

    // An inner command from the game (worker thread). A short content throws the reader's
    // exception; what was stored before it stays.
    void OnCommand(const Command& command);
    // Handles the queued commands, oldest first (app thread).
    void CommandProcess();
    void OnReceiveRankingMessage(const std::wstring& text);
    void OnReceiveWinScore(const ScoreWithDescription& record);
    void AddHistory(const RankingRoundInfo& record);

    static bool SortHistory(int a, int b) { return a > b; }
    static uint32_t GetConsumeLevelPercent(const ConsumeScoreSetting& setting, const ContestRecharge& recharge,
                                           unsigned level);
    uint32_t GetConsumeLevelPercent(const ContestRecharge& recharge) const;

    std::wstring GetRankingName() const;
    std::wstring GetBeginMsg() const;
    // The platform's ranking page when the announcement carried no link.
    std::string GetWebLink() const;
    bool HasRanking() const;
    bool IsRankingRunning() const;
    uint32_t GetRankingType() const;
    RankingInfo GetRankingInfo() const;
    ScoreMultipleData GetScoreMultipleData() const;
    std::wstring GetMsg() const;
    std::wstring GetResultInfo() const;
    std::wstring GetRankingDesc() const;
    int32_t GetCurrentScore() const;
    void SetCurrentScore(int32_t score);
    uint32_t GetPlayerRank() const;
    uint32_t GetBefoerPlayerScore() const;
    uint32_t GetTurnIndex() const;
    uint32_t GetTotalTurn() const;
    uint32_t GetCurrentRoundScore() const;
    std::vector<int32_t> GetRoundScroeHistory() const;
    int32_t GetHistoryLimit() const;
    RankOrderGroup GetRankOrderInfoGroup() const;
    PlayerRankOrderGroup GetPlayerRankOrder() const;
    std::vector<ConditionData> GetConditionSet() const;
    RankingInfoDescription GetRankingInfoDescription() const;
    std::vector<ExAwardData> GetExAwardSet() const;
    void GetTopPlayerInfo(std::vector<PlayerInfo>& out) const;
    uint32_t GetRankingMsgSize() const;
    bool GetRankingMsg(std::wstring& out);
    std::wstring GetRankingMsg();
    bool PopWinScoreMsg(std::wstring& out);
    MonsterSetting GetMonsterSetting() const;
    MonsterLocation GetMonsterLocation() const;
    uint32_t GetMonsterState() const;
    Nodrik::DateTime GetMonsterAppearTime() const;
    std::vector<uint32_t> GetMonsterLife() const;
    MonsterAttackPoint GetMonsterPlayerAttackPoint() const;
    int32_t GetMonsterPlayerScore() const;
    int32_t GetMonsterPlayerScore(int id) const;
    bool GetMonsterAttackHistoryList(std::vector<MonsterAttackHistory>& out) const;
    bool GetMonsterFinalAttack(MonsterFinalAttack& attack, MonsterSetting& setting);

private:
    void SendWithRankingId(uint8_t type);
    void AppendMessage(std::deque<std::wstring>& queue, const std::wstring& text);
    // Which callback a handled command asks for, called once the lock is released.
    enum class Notify { None, RankingResult, MonsterSetting, MonsterAppear, MonsterSettingChanged };
    Notify Handle(const Command& command);
    template <typename Receiver, typename Item>
    void ReceiveSequence(const Command& command, Receiver& receiver, std::vector<Item>& kept);

    std::weak_ptr<UserClient> m_session;
    std::weak_ptr<GameClient> m_game;
    bool m_hasSessionAndGame = false;

    // One lock over every field below; no callback runs under it.
    mutable Nodrik::Mutex m_mutex;
    RankingModelCallbacks* m_callbacks = nullptr;
    std::function<void(const Command&)> m_sender;
    bool m_hasRanking = false;
    bool m_running = false;
    int32_t m_currentScore = 0;
    HaveRankingMsg m_announcement;
    std::wstring m_message;
    ResultInfo m_result;
    PlayerInfo m_topPlayers[3];
    ScoreWithDescription m_lastScore;
    std::deque<std::wstring> m_winScoreMessages;
    std::deque<std::wstring> m_rankingMessages;
    RankingInfo m_info;
    uint32_t m_turnIndex = 0;
    uint32_t m_totalTurn = 0;
    uint32_t m_currentRoundScore = 0;
    PlayerRankInfo m_playerRank;
    int32_t m_historyLimit = 2147483647;
    std::vector<int32_t> m_history;
    std::vector<ConditionDescription> m_conditionDescriptions;
    std::vector<AwardDescription> m_awardDescriptions;
    std::vector<ConditionData> m_conditions;
    std::vector<ExAwardData> m_exAwards;
    std::vector<MonsterAttackHistory> m_attackHistory;
    SequenceCommandReceiver<ConditionDescription> m_conditionDescriptionReceiver;
    SequenceCommandReceiver<AwardDescription> m_awardDescriptionReceiver;
    SequenceCommandReceiver<ConditionData> m_conditionReceiver;
    SequenceCommandReceiver<ExAwardData, uint32_t> m_exAwardReceiver;
    SequenceCommandReceiver<MonsterAttackHistory> m_attackHistoryReceiver;
    // Exist for the list kinds the server may one day send; nothing feeds them.
    SequenceCommandReceiver<RankingListInfo> m_rankingListReceiver;
    SequenceCommandReceiver<MonsterAttackPoint> m_attackPointReceiver;
    struct Type15 {
        uint32_t value1 = 0, value2 = 0;
        std::wstring text1;
        uint32_t value3 = 0;
        std::wstring text2;
        uint32_t value4 = 0;
    } m_type15;
    RankOrderGroup m_rankOrder;
    PlayerRankOrderGroup m_playerRankOrder;
    MonsterLocation m_monster;
    uint32_t m_monsterLife[3] = {0, 0, 0};
    std::deque<MonsterFinalAttack> m_finalAttacks;
    std::map<int32_t, MonsterSetting> m_monsterSettings;
    std::map<int32_t, MonsterAttackPoint> m_attackPoints;

    Nodrik::Mutex m_queueMutex;
    std::deque<Command> m_commands;
};

} // namespace Qv2
