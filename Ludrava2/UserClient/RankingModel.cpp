#include "Qv2/RankingModel.h"

#include <algorithm>

#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Trace.h"
#include "UserClient/GameClientImpl.h"
#include "UserClient/PassCommand.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

// Shown when an announcement carries no link of its own.
const char* const kDefaultWebLink = "https://www.orvantix.com/ranking";

enum RankingCommand : uint8_t {
    RANKING_START = 1,
    RANKING_ROUND_SCORE = 2,
    RANKING_WIN_SCORE = 3,
    RANKING_TOP_PLAYERS = 4,
    RANKING_RESULT = 6,
    RANKING_INFO = 7,
    RANKING_ROUND_INFO = 8,
    RANKING_TURN = 9,
    RANKING_PLAYER_RANK = 10,
    RANKING_HISTORY = 11,
    RANKING_RUNNING = 12,
    RANKING_CONDITION_DESCRIPTIONS = 13,
    RANKING_AWARD_DESCRIPTIONS = 14,
    RANKING_TYPE15 = 15,
    RANKING_IGNORED_16 = 16,
    RANKING_CONDITIONS = 17,
    RANKING_IGNORED_19 = 19,
    RANKING_PLAYER_RANK_ORDER = 21,
    RANKING_RANK_ORDER = 24,
    RANKING_CONDITIONS_AT_ONCE = 25,
    RANKING_EX_AWARDS = 26,
    MONSTER_SETTING = 91,
    MONSTER_SETTING_CHANGED = 92,
    MONSTER_ATTACK_HISTORY = 93,
    MONSTER_ATTACK_HISTORIES = 94,
    MONSTER_APPEAR = 95,
    MONSTER_FINAL_ATTACK = 96,
    MONSTER_POINTS_ADD = 97,
    MONSTER_POINTS_SUBTRACT = 98,
    MONSTER_POINTS_SET = 99,
    RANKING_IGNORED_100 = 100,
    RANKING_IGNORED_101 = 101,
    RANKING_IGNORED_102 = 102,
};

constexpr uint8_t kRequestOrderScore = 7;

std::wstring JoinDetails(const ResultInfo& result)
{
    std::wstring joined = result.details[0];
    for (int i = 1; i < 3; ++i) {
        if (!result.details[i].empty()) joined += L"，" + result.details[i];
    }
    return joined;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Records

void HaveRankingMsg::ReadFromStream(Nodrik::MemoryReader& r)
{
    rankingName = r.ReadWstring();
    beginMessage = r.ReadWstring();
    webLink = r.ReadString();
    rankingId = r.ReadUint32();
}

void ConsumeScoreSetting::ReadFromStream(Nodrik::MemoryReader& r)
{
    kind = r.ReadUint8();
    for (uint32_t& p : percentages) p = r.ReadUint32();
}

void RankingInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    type = r.ReadUint8();
    text = r.ReadWstring();
    begin.ReadFromStream(r);
    end.ReadFromStream(r);
    scoreMultiple.multiple = r.ReadUint32();
    scoreMultiple.begin.ReadFromStream(r);
    scoreMultiple.end.ReadFromStream(r);
    consume.ReadFromStream(r);
}

void ScoreWithDescription::ReadFromStream(Nodrik::MemoryReader& r)
{
    value = r.ReadUint32();
    score = r.ReadUint32();
    description = r.ReadWstring();
}

void RankingRoundInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    roundScore = r.ReadUint32();
}

void PlayerInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    name = r.ReadWstring();
    value2 = r.ReadUint32();
}

void PlayerRankInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    for (PlayerInfo& p : players) p.ReadFromStream(r);
    playerRank = r.ReadUint32();
    value = r.ReadUint32();
    beforePlayerScore = r.ReadUint32();
    text = r.ReadWstring();
}

void ResultInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    result = r.ReadWstring();
    for (std::wstring& d : details) d = r.ReadWstring();
}

void RankInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    value2 = r.ReadUint32();
    text = r.ReadWstring();
}

void RankOrderInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    for (uint32_t& v : values) v = r.ReadUint32();
}

void ConditionData::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    value2 = r.ReadUint32();
    value3 = r.ReadUint8();
    text = r.ReadWstring();
    value4 = r.ReadUint32();
}

void ConditionDescription::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    text = r.ReadWstring();
    value2 = r.ReadUint32();
}

void AwardDescription::ReadFromStream(Nodrik::MemoryReader& r)
{
    value = r.ReadUint32();
    text1 = r.ReadWstring();
    text2 = r.ReadWstring();
}

void ExAwardData::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    value2 = r.ReadUint32();
    text1 = r.ReadString();
    text2 = r.ReadWstring();
    value3 = r.ReadUint32();
}

void RankingListInfo::ReadFromStream(Nodrik::MemoryReader& r)
{
    value = r.ReadUint32();
    text = r.ReadWstring();
}

void MonsterSetting::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    monsterId = r.ReadUint32();
    value2 = r.ReadUint8();
    value3 = r.ReadUint32();
    value4 = r.ReadUint32();
    value5 = r.ReadUint32();
    value6 = r.ReadUint8();
    value7 = r.ReadUint32();
}

void MonsterAttackPoint::ReadFromStream(Nodrik::MemoryReader& r)
{
    playerId = r.ReadUint32();
    value1 = r.ReadUint32();
    value2 = r.ReadUint32();
    points = static_cast<int32_t>(r.ReadUint32());
    name = r.ReadWstring();
}

void MonsterAttackHistory::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    value2 = r.ReadUint32();
    value3 = r.ReadUint32();
    text = r.ReadWstring();
    value4 = r.ReadUint32();
    time.ReadFromStream(r);
}

void MonsterFinalAttack::ReadFromStream(Nodrik::MemoryReader& r)
{
    value1 = r.ReadUint32();
    value2 = r.ReadUint32();
    text1 = r.ReadWstring();
    monsterId = r.ReadUint32();
    value3 = r.ReadUint32();
    value4 = r.ReadUint32();
    text2 = r.ReadWstring();
}

// ---------------------------------------------------------------------------------------
// Sending

RankingModel::RankingModel() = default;

RankingModel::RankingModel(IUserClient* session, IGameClient* game)
{
    auto* userClient = dynamic_cast<UserClient*>(session);
    auto* gameClient = dynamic_cast<GameClient*>(game);
    if (userClient != nullptr) m_session = userClient->weak_from_this();
    if (gameClient != nullptr) m_game = gameClient->weak_from_this();
    m_hasSessionAndGame = userClient != nullptr && gameClient != nullptr;
}

void RankingModel::SetCallBackDelegate(RankingModelCallbacks* callbacks)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_callbacks = callbacks;
}

void RankingModel::SetRankingCmdSender(std::function<void(const Command&)> sender)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_sender = std::move(sender);
}

void RankingModel::SendWithRankingId(uint8_t type)
{
    uint32_t id = 0;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        id = m_announcement.rankingId;
    }
    SendRankingCommand(Command(type, id));
}

void RankingModel::RequestStart()
{
    SendWithRankingId(RANKING_START);
}

void RankingModel::RequestCurrentRoundScore()
{
    SendWithRankingId(RANKING_ROUND_SCORE);
}

void RankingModel::RequestCurrentOrderScore()
{
    SendWithRankingId(kRequestOrderScore);
}

void RankingModel::SendRankingCommand(const Command& command)
{
    if (m_hasSessionAndGame) {
        auto session = m_session.lock();
        auto game = m_game.lock();
        if (!session || !game) return; // gone: nobody to send to
        if (game->IsLeft()) {
            Nodrik::Trace::WriteInfo("RankingCmdSender gameClient left!! Cmd : %d",
                                     static_cast<int>(command.GetType()));
            return;
        }
        session->SendPassCommandToGame(game->GetGameIndex(), WrapPassCommand(kPassType, command));
        return;
    }
    std::function<void(const Command&)> sender;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        sender = m_sender;
    }
    if (!sender) return;
    Nodrik::ExceptionCatcher<void> call(sender, command);
    if (call.IsCaught()) {
        Nodrik::Trace::WriteInfo("RankingCmdSender Fail!! Cmd : %d", static_cast<int>(command.GetType()));
    }
}

// ---------------------------------------------------------------------------------------
// Receiving

template <typename Receiver, typename Item>
void RankingModel::ReceiveSequence(const Command& command, Receiver& receiver, std::vector<Item>& kept)
{
    if (!receiver.Receive(command)) return;
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    receiver.AssignTo(kept);
    receiver.Reset();
}

void RankingModel::OnCommand(const Command& command)
{
    Nodrik::Trace::WriteInfo("RankingModel::OnCommand Cmd : %d", static_cast<int>(command.GetType()));
    std::vector<Command> requests;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        switch (command.GetType()) {
        case RANKING_START: {
            const HaveRankingMsg announcement = command.ReadContent<HaveRankingMsg>();
            m_announcement = announcement;
            m_hasRanking = true;
            OnReceiveRankingMessage(announcement.rankingName + L" " + announcement.beginMessage);
            requests.emplace_back(RANKING_TYPE15, announcement.rankingId);
            requests.emplace_back(RANKING_AWARD_DESCRIPTIONS, announcement.rankingId);
            break;
        }
        case RANKING_INFO:
            m_info = command.ReadContent<RankingInfo>();
            break;
        case RANKING_RUNNING:
            m_running = true;
            break;
        case RANKING_CONDITIONS_AT_ONCE:
            ReceiveSequence(command, m_conditionReceiver, m_conditions);
            break;
        default: {
            Nodrik::Mutex::scoped_lock queueLock(m_queueMutex);
            m_commands.push_back(command);
            break;
        }
        }
    }
    // Sent without the lock: a fallback sender may call back into the model.
    for (const Command& request : requests) SendRankingCommand(request);
}

void RankingModel::CommandProcess()
{
    for (;;) {
        Command command;
        {
            Nodrik::Mutex::scoped_lock lock(m_queueMutex);
            if (m_commands.empty()) return;
            command = std::move(m_commands.front());
            m_commands.pop_front();
        }
        const Notify notify = Handle(command);
        RankingModelCallbacks* callbacks = nullptr;
        {
            Nodrik::Mutex::scoped_lock lock(m_mutex);
            callbacks = m_callbacks;
        }
        if (callbacks == nullptr) continue;
        switch (notify) {
        case Notify::RankingResult:
            callbacks->OnRankingResult();
            break;
        case Notify::MonsterSetting:
            callbacks->OnMonsterSetting();
            break;
        case Notify::MonsterAppear:
            callbacks->OnMonsterAppear();
            break;
        case Notify::MonsterSettingChanged:
            callbacks->OnMonsterSettingChanged();
            break;
        case Notify::None:
            break;
        }
    }
}

RankingModel::Notify RankingModel::Handle(const Command& command)
{
    // Lists lock inside; everything else is read first and stored under the lock.
    switch (command.GetType()) {
    case RANKING_CONDITION_DESCRIPTIONS:
        ReceiveSequence(command, m_conditionDescriptionReceiver, m_conditionDescriptions);
        return Notify::None;
    case RANKING_AWARD_DESCRIPTIONS:
        ReceiveSequence(command, m_awardDescriptionReceiver, m_awardDescriptions);
        return Notify::None;
    case RANKING_CONDITIONS:
        ReceiveSequence(command, m_conditionReceiver, m_conditions);
        return Notify::None;
    case RANKING_EX_AWARDS:
        ReceiveSequence(command, m_exAwardReceiver, m_exAwards);
        return Notify::None;
    case MONSTER_ATTACK_HISTORIES:
        ReceiveSequence(command, m_attackHistoryReceiver, m_attackHistory);
        return Notify::None;
    default:
        break;
    }
    Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    switch (command.GetType()) {
    case RANKING_ROUND_SCORE: {
        ScoreWithDescription record;
        record.ReadFromStream(reader);
        m_lastScore = record;
        m_currentScore = static_cast<int32_t>(record.score);
        OnReceiveRankingMessage(record.description);
        return Notify::None;
    }
    case RANKING_WIN_SCORE: {
        ScoreWithDescription record;
        record.ReadFromStream(reader);
        m_lastScore = record;
        OnReceiveWinScore(record);
        return Notify::None;
    }
    case RANKING_TOP_PLAYERS: {
        PlayerInfo players[3];
        for (PlayerInfo& p : players) p.ReadFromStream(reader);
        for (int i = 0; i < 3; ++i) m_topPlayers[i] = players[i];
        return Notify::None;
    }
    case RANKING_RESULT: {
        ResultInfo result;
        result.ReadFromStream(reader);
        m_hasRanking = false;
        m_result = result;
        OnReceiveRankingMessage(result.result);
        OnReceiveRankingMessage(JoinDetails(result));
        return Notify::RankingResult;
    }
    case RANKING_ROUND_INFO: {
        RankingRoundInfo record;
        record.ReadFromStream(reader);
        AddHistory(record);
        return Notify::None;
    }
    case RANKING_TURN: {
        const uint32_t turn = reader.ReadUint32();
        const uint32_t total = reader.ReadUint32();
        const uint32_t round = reader.ReadUint32();
        m_turnIndex = turn;
        m_totalTurn = total;
        m_currentRoundScore = round;
        return Notify::None;
    }
    case RANKING_PLAYER_RANK: {
        PlayerRankInfo rank;
        rank.ReadFromStream(reader);
        m_playerRank = rank;
        return Notify::None;
    }
    case RANKING_HISTORY: {
        const int32_t limit = static_cast<int32_t>(reader.ReadUint32());
        std::vector<int32_t> history(reader.ReadUint16());
        for (int32_t& v : history) v = static_cast<int32_t>(reader.ReadUint32());
        m_historyLimit = limit;
        m_history = std::move(history);
        return Notify::None;
    }
    case RANKING_TYPE15: {
        Type15 kept;
        kept.value1 = reader.ReadUint32();
        kept.value2 = reader.ReadUint32();
        kept.text1 = reader.ReadWstring();
        kept.value3 = reader.ReadUint32();
        kept.text2 = reader.ReadWstring();
        kept.value4 = reader.ReadUint32();
        m_type15 = kept;
        return Notify::None;
    }
    case RANKING_PLAYER_RANK_ORDER: {
        PlayerRankOrderGroup group;
        group.value = reader.ReadUint32();
        Nodrik::Deserialize(reader, group.ranks);
        m_playerRankOrder = std::move(group);
        return Notify::None;
    }
    case RANKING_RANK_ORDER: {
        RankOrderGroup group;
        group.value = reader.ReadUint32();
        Nodrik::Deserialize(reader, group.orders);
        m_rankOrder = std::move(group);
        return Notify::None;
    }
    case MONSTER_SETTING: {
        MonsterSetting setting;
        setting.ReadFromStream(reader);
        m_monsterSettings[static_cast<int32_t>(setting.monsterId)] = setting;
        return Notify::MonsterSetting;
    }
    case MONSTER_SETTING_CHANGED: {
        reader.ReadUint32();
        const int32_t id = static_cast<int32_t>(reader.ReadUint32());
        const uint32_t value = reader.ReadUint32();
        MonsterSetting setting;
        auto found = m_monsterSettings.find(id);
        if (found != m_monsterSettings.end()) setting = found->second;
        setting.value3 = value;
        m_monsterSettings[id] = setting;
        return Notify::MonsterSettingChanged;
    }
    case MONSTER_ATTACK_HISTORY: {
        MonsterAttackHistory history;
        history.ReadFromStream(reader);
        m_attackHistory.push_back(history);
        return Notify::None;
    }
    case MONSTER_APPEAR: {
        MonsterLocation monster;
        monster.x = reader.ReadUint32();
        monster.y = reader.ReadUint32();
        monster.state = reader.ReadUint8();
        monster.appearTime.ReadFromStream(reader);
        m_monster = monster;
        return Notify::MonsterAppear;
    }
    case MONSTER_FINAL_ATTACK: {
        MonsterFinalAttack attack;
        attack.ReadFromStream(reader);
        m_finalAttacks.push_back(attack);
        return Notify::None;
    }
    case MONSTER_POINTS_ADD:
    case MONSTER_POINTS_SUBTRACT: {
        MonsterAttackPoint point;
        point.ReadFromStream(reader);
        auto found = m_attackPoints.find(static_cast<int32_t>(point.playerId));
        if (found == m_attackPoints.end()) return Notify::None;
        // Wraps like the 32-bit counter it is on the server.
        const uint32_t before = static_cast<uint32_t>(found->second.points);
        const uint32_t delta = static_cast<uint32_t>(point.points);
        found->second.points =
            static_cast<int32_t>(command.GetType() == MONSTER_POINTS_ADD ? before + delta : before - delta);
        return Notify::None;
    }
    case MONSTER_POINTS_SET: {
        MonsterAttackPoint point;
        point.ReadFromStream(reader);
        m_attackPoints[static_cast<int32_t>(point.playerId)] = point;
        return Notify::None;
    }
    case RANKING_IGNORED_16:
    case RANKING_IGNORED_19:
    case RANKING_IGNORED_100:
    case RANKING_IGNORED_101:
    case RANKING_IGNORED_102:
        return Notify::None;
    default:
        Nodrik::Trace::WriteInfo(" UnProcess Ranking Cmd : %d", static_cast<int>(command.GetType()));
        return Notify::None;
    }
}

void RankingModel::AppendMessage(std::deque<std::wstring>& queue, const std::wstring& text)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (queue.size() >= kMessageQueueLimit) queue.pop_front();
    queue.push_back(text);
}

void RankingModel::OnReceiveRankingMessage(const std::wstring& text)
{
    AppendMessage(m_rankingMessages, text);
}

void RankingModel::OnReceiveWinScore(const ScoreWithDescription& record)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_info.type == 1) m_currentScore += static_cast<int32_t>(record.score);
    AppendMessage(m_winScoreMessages, record.description);
}

void RankingModel::AddHistory(const RankingRoundInfo& record)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_history.push_back(static_cast<int32_t>(record.roundScore));
    std::sort(m_history.begin(), m_history.end(), &RankingModel::SortHistory);
    if (static_cast<int64_t>(m_history.size()) > m_historyLimit) m_history.pop_back();
    int32_t sum = 0;
    for (int32_t v : m_history) sum += v;
    m_currentScore = sum;
}

uint32_t RankingModel::GetConsumeLevelPercent(const ConsumeScoreSetting& setting, const ContestRecharge& recharge,
                                              unsigned level)
{
    uint64_t v = 0;
    if (setting.kind == 1) {
        v = uint64_t(level) + recharge.value1;
    } else if (setting.kind == 2) {
        v = uint64_t(level) + recharge.value2;
    } else {
        return 100;
    }
    return v >= 2 && v <= 5 ? setting.percentages[v - 2] : 100;
}

uint32_t RankingModel::GetConsumeLevelPercent(const ContestRecharge& recharge) const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return GetConsumeLevelPercent(m_info.consume, recharge, 0);
}

// ---------------------------------------------------------------------------------------
// Getters

#define RANKING_LOCKED_GETTER(Type, Name, Expression)                                                                  \
    Type RankingModel::Name() const                                                                                    \
    {                                                                                                                  \
        Nodrik::Mutex::scoped_lock lock(m_mutex);                                                                      \
        return Expression;                                                                                             \
    }

RANKING_LOCKED_GETTER(std::wstring, GetRankingName, m_announcement.rankingName)
RANKING_LOCKED_GETTER(std::wstring, GetBeginMsg, m_announcement.beginMessage)
RANKING_LOCKED_GETTER(std::string, GetWebLink,
                      m_announcement.webLink.empty() ? std::string(kDefaultWebLink) : m_announcement.webLink)
RANKING_LOCKED_GETTER(bool, HasRanking, m_hasRanking)
RANKING_LOCKED_GETTER(bool, IsRankingRunning, m_running)
RANKING_LOCKED_GETTER(uint32_t, GetRankingType, m_info.type)
RANKING_LOCKED_GETTER(RankingInfo, GetRankingInfo, m_info)
RANKING_LOCKED_GETTER(ScoreMultipleData, GetScoreMultipleData, m_info.scoreMultiple)
RANKING_LOCKED_GETTER(std::wstring, GetMsg, m_message)
RANKING_LOCKED_GETTER(std::wstring, GetResultInfo, m_result.result)
RANKING_LOCKED_GETTER(std::wstring, GetRankingDesc, m_lastScore.description)
RANKING_LOCKED_GETTER(int32_t, GetCurrentScore, m_currentScore)
RANKING_LOCKED_GETTER(uint32_t, GetPlayerRank, m_playerRank.playerRank)
RANKING_LOCKED_GETTER(uint32_t, GetBefoerPlayerScore, m_playerRank.beforePlayerScore)
RANKING_LOCKED_GETTER(uint32_t, GetTurnIndex, m_turnIndex)
RANKING_LOCKED_GETTER(uint32_t, GetTotalTurn, m_totalTurn)
RANKING_LOCKED_GETTER(uint32_t, GetCurrentRoundScore, m_currentRoundScore)
RANKING_LOCKED_GETTER(std::vector<int32_t>, GetRoundScroeHistory, m_history)
RANKING_LOCKED_GETTER(int32_t, GetHistoryLimit, m_historyLimit)
RANKING_LOCKED_GETTER(RankOrderGroup, GetRankOrderInfoGroup, m_rankOrder)
RANKING_LOCKED_GETTER(PlayerRankOrderGroup, GetPlayerRankOrder, m_playerRankOrder)
RANKING_LOCKED_GETTER(std::vector<ConditionData>, GetConditionSet, m_conditions)
RANKING_LOCKED_GETTER(RankingInfoDescription, GetRankingInfoDescription,
                      (RankingInfoDescription{m_conditionDescriptions, m_awardDescriptions}))
RANKING_LOCKED_GETTER(std::vector<ExAwardData>, GetExAwardSet, m_exAwards)
RANKING_LOCKED_GETTER(uint32_t, GetRankingMsgSize, static_cast<uint32_t>(m_rankingMessages.size()))
RANKING_LOCKED_GETTER(MonsterLocation, GetMonsterLocation, m_monster)
RANKING_LOCKED_GETTER(uint32_t, GetMonsterState, m_monster.state)
RANKING_LOCKED_GETTER(Nodrik::DateTime, GetMonsterAppearTime, m_monster.appearTime)
RANKING_LOCKED_GETTER(std::vector<uint32_t>, GetMonsterLife,
                      (std::vector<uint32_t>{m_monsterLife[0], m_monsterLife[1], m_monsterLife[2]}))

#undef RANKING_LOCKED_GETTER

void RankingModel::SetCurrentScore(int32_t score)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_currentScore = score;
}

void RankingModel::GetTopPlayerInfo(std::vector<PlayerInfo>& out) const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (out.capacity() < 3) out.reserve(3);
    if (m_info.type == 1) {
        out.insert(out.end(), std::begin(m_topPlayers), std::end(m_topPlayers));
    } else if (m_info.type == 2) {
        out.insert(out.end(), std::begin(m_playerRank.players), std::end(m_playerRank.players));
    }
}

bool RankingModel::GetRankingMsg(std::wstring& out)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_rankingMessages.empty()) return false;
    out = std::move(m_rankingMessages.front());
    m_rankingMessages.pop_front();
    return true;
}

std::wstring RankingModel::GetRankingMsg()
{
    std::wstring text;
    GetRankingMsg(text);
    return text;
}

bool RankingModel::PopWinScoreMsg(std::wstring& out)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_winScoreMessages.empty()) return false;
    out = std::move(m_winScoreMessages.front());
    m_winScoreMessages.pop_front();
    return true;
}

MonsterSetting RankingModel::GetMonsterSetting() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_monsterSettings.empty() ? MonsterSetting() : m_monsterSettings.rbegin()->second;
}

MonsterAttackPoint RankingModel::GetMonsterPlayerAttackPoint() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_attackPoints.empty() ? MonsterAttackPoint() : m_attackPoints.rbegin()->second;
}

int32_t RankingModel::GetMonsterPlayerScore() const
{
    return GetMonsterPlayerAttackPoint().points;
}

int32_t RankingModel::GetMonsterPlayerScore(int id) const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    auto found = m_attackPoints.find(id);
    return found == m_attackPoints.end() ? 0 : found->second.points;
}

bool RankingModel::GetMonsterAttackHistoryList(std::vector<MonsterAttackHistory>& out) const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    out = m_attackHistory;
    return !out.empty();
}

bool RankingModel::GetMonsterFinalAttack(MonsterFinalAttack& attack, MonsterSetting& setting)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_finalAttacks.empty()) return false;
    attack = m_finalAttacks.front();
    m_finalAttacks.pop_front();
    auto found = m_monsterSettings.find(static_cast<int32_t>(attack.monsterId));
    if (found == m_monsterSettings.end()) return false;
    setting = found->second;
    return true;
}

} // namespace Qv2
