#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Qv2/UserClient.h"

namespace TestSupport {

// A thread that plays the session's worker: Run hands it a call and waits
// until the call has run there.
class FakeWorker {
public:
    FakeWorker();
    ~FakeWorker();
    void Run(std::function<void()> call);

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_calls;
    bool m_stop = false;
    std::thread m_thread;
};

// A game client whose outcome the test drives through its callbacks.
class FakeGameClient : public Qv2::IGameClient {
public:
    explicit FakeGameClient(Qv2::IGameClientCallbacks* callbacks) : callbacks(callbacks) {}

    Qv2::IGameClientCallbacks* callbacks;
    std::string theme;
    Qv2::ReleaseVersion version;
    int joinCalls = 0;
    int leaveCalls = 0;
    bool joined = false;
    bool left = false;
    Qv2::UserJoinGameResult joinResult = Qv2::UserJoinGameResult();
    Qv2::LeaveGameReason leaveReason = Qv2::LeaveGameReason();
    std::vector<Qv2::Command> sent;

    std::shared_ptr<Qv2::IUserClient> GetParent() const override { return nullptr; }
    uint16_t GetGameId() const override { return 0; }
    uint32_t GetThemeId() const override { return 0; }
    std::string GetThemeName() const override { return theme; }
    std::wstring GetThemeTitle() const override { return std::wstring(); }
    bool IsJoined() const override { return joined; }
    bool IsLeft() const override { return left; }
    uint32_t GetGameIndex() const override { return 0; }
    Qv2::UserJoinGameResult GetJoinResult() const override { return joinResult; }
    Qv2::LeaveGameReason GetLeaveReason() const override { return leaveReason; }
    void Join(const std::string& name, const Qv2::ReleaseVersion& v) override
    {
        ++joinCalls;
        theme = name;
        version = v;
    }
    void Leave() override { ++leaveCalls; }
    void ExchangeCurrency(Qv2::CurrencyType, Qv2::CurrencyType, int) override {}
    void ExchangeCurrencyAll(Qv2::CurrencyType, Qv2::CurrencyType) override {}
    // The game's models are not played by the double.
    std::shared_ptr<Qv2::IChatClient> RequireChatClient() override { return nullptr; }
    std::shared_ptr<Qv2::ChatroomModel> RequireChatroomModel() override { return nullptr; }
    std::shared_ptr<Qv2::RankingModel> RequireRankingModel() override { return nullptr; }
    std::shared_ptr<Qv2::RouletteModel> RequireRouletteModel() override { return nullptr; }
    void SendCommand(const Qv2::Command& command) override
    {
        if (command.GetContentLength() > kMaxCommandContent) throw std::runtime_error("Invalid operation");
        if (joined) sent.push_back(command);
    }
};

// A service client with handlers by key and a state the test sets.
class FakeServiceClient : public Qv2::IServiceClientForUser {
public:
    explicit FakeServiceClient(Qv2::ServiceType type) : type(type) {}

    Qv2::ServiceType type;
    Qv2::ServiceUserState state = Qv2::ServiceUserState();
    std::vector<Qv2::Command> sent;

    // Worker thread: every handler, in key order.
    void Deliver(const Qv2::Command& command);
    std::vector<std::string> Keys() const;

    Qv2::ServiceType GetType() const override { return type; }
    std::shared_ptr<Qv2::IUserClient> GetUserClient() const override { return nullptr; }
    Qv2::ServiceUserState GetState() const override;
    void SendCommand(const Qv2::Command& command) override;
    void AddCommandHandler(const std::string& key, std::function<void(const Qv2::Command&)> handler) override;
    void RemoveCommandHandler(const std::string& key) override;
    void SetChangeStateHandler(std::function<void(Qv2::ServiceUserState)>) override {}

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::function<void(const Qv2::Command&)>> m_handlers;
};

// A session that makes fake game and service clients.
class FakeSession : public Qv2::IUserClient {
public:
    std::vector<std::shared_ptr<FakeGameClient>> games;
    std::map<int, std::shared_ptr<FakeServiceClient>> services;
    std::vector<Qv2::Currency> currencies;

    std::shared_ptr<Qv2::IGameClient> CreateGameClient(Qv2::IGameClientCallbacks* callbacks) override;
    std::shared_ptr<Qv2::IServiceClientForUser> CreateServiceClient(Qv2::ServiceType type) override;
    std::vector<Qv2::Currency> GetUserCurrenciesCredit() const override { return currencies; }
    bool IsCurrency(const std::string& name) const override { return Qv2::Currency::IsCurrency(currencies, name); }

    void Connect(const Qv2::ConnectParameters&) override {}
    void Disconnect() override {}
    bool IsUnconnected() const override { return false; }
    bool IsConnecting() const override { return false; }
    bool IsConnected() const override { return true; }
    bool IsDisconnecting() const override { return false; }
    bool IsDisconnected() const override { return false; }
    bool IsActive() const override { return true; }
    bool CanDelete() const override { return true; }
    Qv2::ConnectParameters GetConnectParameters() const override { return Qv2::ConnectParameters(); }
    Qv2::AccessDenyReason GetAccessDenyReason() const override { return Qv2::AccessDenyReason(); }
    Qv2::UserDisconnectReason GetDisconnectReason() const override { return Qv2::UserDisconnectReason(); }
    Qv2::UserProfile GetUserProfile() const override { return Qv2::UserProfile(); }
    Qv2::UserStatus GetUserStatus() const override { return Qv2::UserStatus(); }
    Qv2::ContestRecharge GetContestRecharge() const override { return Qv2::ContestRecharge(); }
    uint32_t GetAccountId() const override { return 1; }
    std::string GetUserName() const override { return "player"; }
    std::wstring GetNickname() const override { return L"player"; }
    uint32_t GetCurrencyMode() const override { return 0; }
    int32_t GetMoney(Qv2::CurrencyType) const override { return 0; }
    int32_t GetDiamond() const override { return 0; }
    uint32_t GetVIP() const override { return 0; }
    void FindThemes(const std::string&) override {}
    void QueryCareerStats(const std::string&) override {}
    void LaunchWebPage(Qv2::WebPageKind, unsigned int) override {}
    void QueryLcEncode(unsigned char, bool) override {}
    void QueryTapjoyState() override {}
    void QueryDepositValue() override {}
    void QueryLoginCount() override {}
    void QueryDepositRelativeStats(const std::string&) override {}
    void ReleaseAllServiceClients() override { services.clear(); }
    std::shared_ptr<Qv2::AppStoreModel> RequireAppStoreModel() override { return nullptr; }
    uint32_t GetNetworkQuality() const override { return 0; }
    bool TakeDailyRefillResult(Qv2::DailyRefillResult&) override { return false; }
};

} // namespace TestSupport
