#pragma once
// One platform session per login: login server, transfer, base server, registration, then
// the base connection with its commands, game clients and service clients.
//
//   std::shared_ptr<Qv2::IUserClient> session = Qv2::IUserClient::Create(&callbacks, false);
//   session->Connect(parameters);           // starts the socket and worker threads
//   ... OnConnected() on the socket thread ...
//   session->FindThemes("Mahjong");         // OnFoundThemes(list) follows
//   session->Disconnect();                  // OnDisconnected() on the worker thread
//
// Any thread may call the interface. Dropping the last reference stops the session (a
// connected one is disconnected first) and joins its threads with time-outs; dropped on one
// of the session's own threads, the wait and the delete move to a one-shot thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qv2/ConnectParameters.h"
#include "Qv2/Currency.h"
#include "Qv2/GameClient.h"
#include "Qv2/ServiceClient.h"
#include "Qv2/ServiceEvent.h"
#include "Qv2/UserRecords.h"

namespace Qv2 {

class AppStoreModel;

// Implemented by the app. The socket thread calls OnConnectFailed, OnConnected,
// OnFoundThemes, OnReplyWebPage, OnReplyLcEncode, OnTapjoyState, OnReceiveDepositValue and
// OnReceiveLoginCount directly, so they must return quickly; the worker thread calls
// OnAccessDenied, OnDisconnected, OnServiceEvent and OnReplyCareerStats.
class IUserClientCallbacks {
public:
    virtual ~IUserClientCallbacks() = default;
    // retry and delayMs hold the session's own decision; the callee may change both.
    virtual void OnConnectFailed(bool& retry, unsigned int& delayMs) = 0;
    virtual void OnAccessDenied() = 0;
    virtual void OnConnected() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnServiceEvent(std::shared_ptr<ServiceEvent> event) = 0;
    virtual void OnFoundThemes(const std::vector<ThemeInfo>& themes) = 0;
    virtual void OnReplyCareerStats(const CareerStats& stats) = 0;
    virtual void OnReplyWebPage(const std::string& url, WebPageKind kind, bool flag) = 0;
    virtual void OnReplyLcEncode(const std::string& lc, unsigned char kind, bool flag) = 0;
    virtual void OnTapjoyState(bool state) = 0;
    virtual void OnReceiveDepositValue(unsigned int /*value*/) {}
    virtual void OnReceiveLoginCount(unsigned int /*value*/) {}
};

class IUserClient {
public:
    virtual ~IUserClient() = default;

    // Once per session, with a user name; misuse throws "Invalid operation" or "Invalid argument".
    virtual void Connect(const ConnectParameters& parameters) = 0;
    // Never throws; misuse is only traced.
    virtual void Disconnect() = 0;
    virtual bool IsUnconnected() const = 0;
    virtual bool IsConnecting() const = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsDisconnecting() const = 0;
    virtual bool IsDisconnected() const = 0;
    virtual bool IsActive() const = 0;
    virtual bool CanDelete() const = 0;
    // A copy without the password.
    virtual ConnectParameters GetConnectParameters() const = 0;
    virtual AccessDenyReason GetAccessDenyReason() const = 0;
    virtual UserDisconnectReason GetDisconnectReason() const = 0;
    virtual UserProfile GetUserProfile() const = 0;
    virtual UserStatus GetUserStatus() const = 0;
    virtual ContestRecharge GetContestRecharge() const = 0;
    virtual std::vector<Currency> GetUserCurrenciesCredit() const = 0;
    virtual bool IsAlias() { return false; }
    virtual uint32_t GetAccountId() const = 0;
    virtual std::string GetUserName() const = 0;
    virtual std::wstring GetNickname() const = 0;
    virtual uint32_t GetCurrencyMode() const = 0;
    // Throws "Invalid argument" for a currency the user does not have.
    virtual int32_t GetMoney(CurrencyType type) const = 0;
    virtual int32_t GetDiamond() const = 0;
    virtual bool IsCurrency(const std::string& name) const = 0;
    virtual uint32_t GetVIP() const = 0;
    virtual void FindThemes(const std::string& name) = 0;
    virtual void QueryCareerStats(const std::string& gameName) = 0;
    // Bit 0 of flags set: the reply reports its flag as true.
    virtual void LaunchWebPage(WebPageKind kind, unsigned int flags) = 0;
    virtual void QueryLcEncode(unsigned char kind, bool flag) = 0;
    virtual void QueryTapjoyState() = 0;
    virtual void QueryDepositValue() = 0;
    virtual void QueryLoginCount() = 0;
    virtual void QueryDepositRelativeStats(const std::string& name) = 0;
    virtual std::shared_ptr<IGameClient> CreateGameClient(IGameClientCallbacks* callbacks) = 0;
    // One client per service type; later calls return the same one.
    virtual std::shared_ptr<IServiceClientForUser> CreateServiceClient(ServiceType type) = 0;
    // The session's one store model, made and started on the first call.
    virtual std::shared_ptr<AppStoreModel> RequireAppStoreModel() = 0;
    // Also stops the store model.
    virtual void ReleaseAllServiceClients() = 0;
    // 2 before any base connection.
    virtual uint32_t GetNetworkQuality() const = 0;
    // True once per received refill result.
    virtual bool TakeDailyRefillResult(DailyRefillResult& out) = 0;

    // Nothing is started until Connect. With noThreads the owner calls the session's step
    // itself and callbacks run on the process-wide thread pool, one at a time in order.
    static std::shared_ptr<IUserClient> Create(IUserClientCallbacks* callbacks, bool noThreads);
    // The same with callbacks the session keeps until its threads have stopped, however
    // long other references (service and game clients) keep it.
    static std::shared_ptr<IUserClient> Create(std::shared_ptr<IUserClientCallbacks> callbacks, bool noThreads);
};

class IUserClientConcealed {
public:
    virtual ~IUserClientConcealed() = default;
    // Level 1 silences the warning of a session released while connected.
    virtual void QuietTrace(unsigned int level) = 0;
};

} // namespace Qv2
