#pragma once
// The game client behind IGameClient: one theme joined through a session.
//
// The app's thread calls Join, Leave, SendCommand and ExchangeCurrency; the session calls
// the entries below on its worker thread (join answer, commands, expel, removal), on the
// socket thread (removal after a remote close) or on the thread of its Disconnect. The
// state is changed under its own lock, which no callback runs under.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Nodrik/IpAddress.h"
#include "Nodrik/Mutex.h"
#include "Qv2/GameClient.h"

namespace Qv2 {

class ChatClient;
class UserClient;

class GameClient : public IGameClient, public std::enable_shared_from_this<GameClient>, public IGameClientConcealed {
public:
    enum State : uint32_t {
        STATE_INITIAL = 0,
        STATE_JOINING = 1,
        STATE_JOIN_FAILED = 2,
        STATE_JOINED = 3,
        STATE_LEAVING = 4,
        STATE_LEFT = 5,
    };

    static constexpr uint32_t kNoExpel = 255;
    static constexpr uint32_t kUserLeaveReason = 62;

    GameClient(const std::shared_ptr<UserClient>& session, IGameClientCallbacks* callbacks);

    // IGameClient
    std::shared_ptr<IUserClient> GetParent() const override;
    uint16_t GetGameId() const override;
    uint32_t GetThemeId() const override;
    std::string GetThemeName() const override;
    std::wstring GetThemeTitle() const override;
    bool IsJoined() const override { return m_state.load() == STATE_JOINED; }
    bool IsLeft() const override { return m_state.load() == STATE_LEFT; }
    uint32_t GetGameIndex() const override { return m_gameIndex.load(); }
    UserJoinGameResult GetJoinResult() const override;
    LeaveGameReason GetLeaveReason() const override { return m_leaveReason.load(); }
    void Join(const std::string& themeName, const ReleaseVersion& version) override;
    void Leave() override;
    std::shared_ptr<IChatClient> RequireChatClient() override;
    std::shared_ptr<ChatroomModel> RequireChatroomModel() override;
    std::shared_ptr<RouletteModel> RequireRouletteModel() override;
    std::shared_ptr<RankingModel> RequireRankingModel() override;
    // For the session's routing: the kept object, or an empty pointer.
    std::shared_ptr<ChatClient> GetChatClientImpl() const;
    std::shared_ptr<ChatroomModel> GetChatroomModel() const;
    std::shared_ptr<RouletteModel> GetRouletteModel() const;
    std::shared_ptr<RankingModel> GetRankingModel() const;
    void ExchangeCurrency(CurrencyType source, CurrencyType target, int amount) override;
    void ExchangeCurrencyAll(CurrencyType source, CurrencyType target) override;
    void SendCommand(const Command& command) override;

    // IGameClientConcealed
    void QuietTrace(unsigned int level) override { m_quietTraceLevel = level; }
    void SetDiagnosticHandler(std::function<void(const std::vector<uint32_t>&)> handler) override;
    void SendDiagnostic(std::vector<uint32_t>& values) override;
    void OnReceiveDiagnostic(const std::vector<uint32_t>& values) const override;

    void Join(const Nodrik::IpEndpoint& endpoint, const ReleaseVersion& version);
    // The theme name, else the endpoint's text.
    std::string GetRemoteName() const;
    State GetState() const { return m_state.load(); }
    uint32_t GetExpelReason() const { return m_expelReason.load(); }

    // Entries of the session.
    void OnJoinedGame(const PermitJoinGameContent& content);
    // A join answer the session could not use (an index beyond its slots).
    void OnJoinRefused(const PermitJoinGameContent& content);
    void OnLeftGame(LeaveGameReason reason);
    void Expel(uint32_t reason);
    void OnUserDisconnecting();
    void OnCommand(const Command& command);
    void OnCurrencyExchanged(const ExchangeReply& reply);
    void MainProcess() {}

private:
    std::shared_ptr<UserClient> LockSession() const;
    void FailJoin(const char* resultText);

    std::weak_ptr<UserClient> m_session;
    IGameClientCallbacks* m_callbacks;

    mutable Nodrik::Mutex m_mutex; // the state lock; also guards the texts below
    std::atomic<State> m_state{STATE_INITIAL};
    std::atomic<uint32_t> m_gameIndex{0xFFFFFFFF};
    std::atomic<uint16_t> m_gameId{0xFFFF};
    std::atomic<uint32_t> m_themeId{0xFFFFFFFF};
    std::string m_themeName;
    std::wstring m_themeTitle;
    Nodrik::IpEndpoint m_endpoint;
    bool m_byEndpoint = false;
    std::atomic<uint32_t> m_joinResult{USER_JOIN_GAME_UNJOINED};
    std::atomic<uint32_t> m_leaveReason{254};
    std::atomic<uint32_t> m_expelReason{kNoExpel};
    std::atomic<unsigned int> m_quietTraceLevel{0};
    std::function<void(const std::vector<uint32_t>&)> m_diagnosticHandler;

    // Made on first demand; the models keep only weak references back.
    mutable Nodrik::Mutex m_modelsMutex;
    std::shared_ptr<ChatClient> m_chatClient;
    std::shared_ptr<ChatroomModel> m_chatroomModel;
    std::shared_ptr<RouletteModel> m_rouletteModel;
    std::shared_ptr<RankingModel> m_rankingModel;
};

} // namespace Qv2
