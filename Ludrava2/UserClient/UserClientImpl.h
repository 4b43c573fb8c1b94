#pragma once
// The session behind IUserClient: the connect machine on the socket thread, the command
// queue, the base server's commands and their routing, and the worker thread that runs the
// callbacks that may take long.
//
// Threads: the socket thread runs Execute() (the state machine, sending, reading the base
// server's commands, the quick callbacks); the worker thread runs every work of SubmitWork
// one at a time in submission order. No session lock is held while a callback runs.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Nodrik/Concurrent/ConcurrentSequence.h"
#include "Nodrik/Executable.h"
#include "Nodrik/FiniteState.h"
#include "Nodrik/Memory.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/Schedulable.h"
#include "Nodrik/Thread.h"
#include "Nodrik/WorkerThread.h"
#include "Qv2/SequenceCommandReceiver.h"
#include "Qv2/UserClient.h"
#include "UserClient/Transport/Transmitter.h"

namespace Qv2 {

class AppStoreModel;
class BaseTransceiver;
class ChatClient;
class GameClient;
class LoginTransceiver;
class ServiceClient;

// Sees every service command before the session routes it; true stops the routing.
class ServiceCommandHook {
public:
    virtual ~ServiceCommandHook() = default;
    virtual bool OnServiceCommand(ServiceType type, const Command& command) = 0;
};

class UserClient : public Nodrik::ThreadPool::Schedulable,
                   public std::enable_shared_from_this<UserClient>,
                   public Nodrik::Executable,
                   public IUserClient,
                   public IUserClientConcealed {
public:
    enum State : uint32_t {
        S_INITIAL = 0,
        S_LOGIN_CONNECTING = 1,
        S_LOGIN_CHECK_RECONNECT = 2,
        S_LOGIN_WAIT_RECONNECT = 3,
        S_LOGIN_CONNECTED = 4,
        S_LOGIN_DISCONNECTING = 5,
        S_BASE_CONNECTING = 6,
        S_BASE_CHECK_RECONNECT = 7,
        S_BASE_WAIT_RECONNECT = 8,
        S_BASE_TRANSFERING = 9,
        S_BASE_REGISTERING = 10,
        S_BASE_DISCONNECTING_BEFORE_TRANSFERED = 11,
        S_BASE_CONNECTED = 12,
        S_NEVER_ENTERED = 13,
        S_BASE_DISCONNECTING = 14,
        S_DISCONNECTED = 15,
    };

    enum CommandKind : uint32_t { KIND_BASE = 4, KIND_SERVICE = 8, KIND_GAME = 16 };

    struct CommandEntry {
        uint32_t kind = KIND_BASE;
        uint32_t gameIndex = 0;
        uint32_t serviceType = 0;
        Command command;
        bool pass = false;
    };

    static constexpr uint32_t kNumGameSlots = 8;
    static constexpr uint32_t kTransferTimeoutMs = 5000;
    static constexpr uint32_t kRegistrationTimeoutMs = 10000;
    static constexpr uint32_t kStopTimeoutMs = 10000;
    static constexpr AccessDenyReason kDenyNoBase = 27;
    static constexpr AccessDenyReason kDenyClosedWhileRegistering = 28;

    // Use IUserClient::Create: it gives the shared pointer whose release stops the session.
    UserClient(IUserClientCallbacks* callbacks, bool noThreads);
    // Create hands the session its callbacks' owner.
    friend class IUserClient;
    ~UserClient() override;
    UserClient(const UserClient&) = delete;
    UserClient& operator=(const UserClient&) = delete;

    // The shared pointer's deleter.
    static void Destroy(IUserClient* session);

    // IUserClient
    void Connect(const ConnectParameters& parameters) override;
    void Disconnect() override;
    bool IsUnconnected() const override { return GetState() == S_INITIAL; }
    bool IsConnecting() const override;
    bool IsConnected() const override { return GetState() == S_BASE_CONNECTED; }
    bool IsDisconnecting() const override { return GetState() == S_BASE_DISCONNECTING; }
    bool IsDisconnected() const override { return GetState() == S_DISCONNECTED; }
    bool IsActive() const override;
    bool CanDelete() const override;
    ConnectParameters GetConnectParameters() const override;
    AccessDenyReason GetAccessDenyReason() const override { return m_accessDenyReason.load(); }
    UserDisconnectReason GetDisconnectReason() const override { return m_disconnectReason.load(); }
    UserProfile GetUserProfile() const override;
    UserStatus GetUserStatus() const override;
    ContestRecharge GetContestRecharge() const override;
    std::vector<Currency> GetUserCurrenciesCredit() const override;
    uint32_t GetAccountId() const override;
    std::string GetUserName() const override;
    std::wstring GetNickname() const override;
    uint32_t GetCurrencyMode() const override;
    int32_t GetMoney(CurrencyType type) const override;
    int32_t GetDiamond() const override { return GetMoney(CURRENCY_TYPE_DIAMOND); }
    bool IsCurrency(const std::string& name) const override;
    uint32_t GetVIP() const override;
    void FindThemes(const std::string& name) override;
    void QueryCareerStats(const std::string& gameName) override;
    void LaunchWebPage(WebPageKind kind, unsigned int flags) override;
    void QueryLcEncode(unsigned char kind, bool flag) override;
    void QueryTapjoyState() override;
    void QueryDepositValue() override;
    void QueryLoginCount() override;
    void QueryDepositRelativeStats(const std::string& name) override;
    std::shared_ptr<IGameClient> CreateGameClient(IGameClientCallbacks* callbacks) override;
    std::shared_ptr<IServiceClientForUser> CreateServiceClient(ServiceType type) override;
    std::shared_ptr<AppStoreModel> RequireAppStoreModel() override;
    void ReleaseAllServiceClients() override;
    uint32_t GetNetworkQuality() const override;
    bool TakeDailyRefillResult(DailyRefillResult& out) override;

    // IUserClientConcealed
    void QuietTrace(unsigned int level) override { m_quietTraceLevel = level; }

    // Executable: "UserClient[%s].SocketThread"; one step; 1 once disconnected.
    std::string GetName() const override;
    Nodrik::Sint32 Execute() override;

    virtual void DoMainProcess();
    virtual void DoConnect() { m_connectRequested = true; }
    virtual void DoDisconnect() { m_disconnectRequested = true; }

    // From the base connection, on the socket thread; throws on a malformed command,
    // which makes the base connection close.
    virtual void OnCommand(uint8_t type, const void* data, uint16_t length);
    virtual void OnReceiveDiagnosticCommand(const QvLegacy::DiagnosticInfo& info);

    // Sending, any thread: queued, sent while connected.
    void SendCommandToBase(const Command& command);
    void SendCommandToGame(uint32_t gameIndex, const Command& command);
    void SendPassCommandToGame(uint32_t gameIndex, const Command& command);
    void SendCommandToService(ServiceType type, const Command& command);
    void SendPassCommandToService(ServiceType type, const Command& command);
    void SendDiagnostic(uint32_t gameIndex, const std::vector<uint32_t>& values);

    // Used by the game clients.
    void JoinGame(const std::shared_ptr<GameClient>& game, const ReleaseVersion& version);
    void JoinGame(const std::shared_ptr<GameClient>& game, const ReleaseVersion& version,
                  const Nodrik::IpEndpoint& endpoint);
    void LeaveGame(const GameClient& game, uint32_t reason);

    void SetPassCommandHandlers(uint32_t type, std::function<void(const Command&)> handler);
    void RemovePassCommandHandlers(uint32_t type);
    void RemoveAllPassCommandHandlers();
    bool IsServiceEnabled(ServiceType type) const;
    void AttachServiceCommandHook(ServiceCommandHook* hook) { m_serviceHook = hook; }
    void DetachServiceCommandHook() { m_serviceHook = nullptr; }

    State GetState() const { return m_state.GetState(); }
    // Takes the oldest command still waiting to be sent; for owners and tests that look at
    // what a session that is not connected would send.
    bool TakeQueuedCommand(CommandEntry& out) { return m_commandQueue.TryPopFront(out); }
    // The user name as traces may show it: a login code is never shown.
    std::string TraceableUserName() const;
    std::shared_ptr<GameClient> GetGameClient(uint32_t gameIndex) const;

    // Routed on the worker thread.
    void PermitJoinGame(const PermitJoinGameContent& content);
    void PermitLeaveGame(const PermitLeaveGameContent& content);
    void DoGameDisconnect(uint32_t gameIndex);
    void NotifyLeaveGame(const NotifyLeaveGameContent& content);
    void OnKickedByAdmin();
    void OnGameCommand(uint32_t gameIndex, const Command& command);
    void OnGameCommandByThemeId(uint32_t themeId, const Command& command);
    void OnPassCommandFromGame(uint32_t gameIndex, const Command& command);
    void OnServiceCommand(ServiceType type, const Command& command);
    void OnPassCommandFromService(ServiceType type, const Command& command);
    void ReplyCareerStats(const ReplyCareerStatsContent& content);
    void UpdateUserStatus(const UserStatus& status);
    void UpdateContestRecharge(const ContestRecharge& value);
    void RemoveGameClient(uint32_t gameIndex, LeaveGameReason reason);
    void OnRemoteDisconnected();

private:
    using StateMachine = Nodrik::FiniteState<State, S_INITIAL>;

    // False when a thread of the session would not stop in time.
    bool WaitToStop();
    void SubmitWork(const std::string& name, std::function<void()> function);
    void Enqueue(CommandEntry entry);
    void SendQueued();
    ConnectParameters ParametersWithSecret() const;

    // State actions.
    void DoInitial();
    void DoLoginConnecting(bool entered);
    void DoLoginCheckReconnect();
    void DoLoginWaitReconnect();
    void DoLoginConnected(bool entered);
    void DoLoginDisconnecting();
    void DoBaseConnecting();
    void DoBaseCheckReconnect();
    void DoBaseWaitReconnect();
    void DoBaseTransfering();
    void DoBaseRegistering(bool entered);
    void DoBaseDisconnectingBeforeTransfered(bool entered);
    void DoBaseConnected(bool entered);
    void DoBaseDisconnecting();
    void DoDisconnected(bool entered);

    void GoTo(State state) { m_state.ChangeState(state); }
    // Asks for the transfer again, reopening the login connection when it is gone.
    void GoToTransferRequest();
    // Ends a connect that the app asked to stop.
    void AbandonConnect();
    void PumpLogin();
    void PumpBase();
    bool IsLoginReady() const;
    bool IsLoginClosed() const;
    bool IsBaseClosed() const;
    void SendRegistration();

    bool CallConnectFailed(uint32_t& delayMs);
    void CallAccessDenied(AccessDenyReason reason);
    void CallConnected();
    void CallDisconnected();

    // Base commands, socket thread.
    void OnThemeListPart(Nodrik::MemoryReader& reader);
    void OnUserInformation(Nodrik::MemoryReader& reader);
    void OnCurrencySetting(Nodrik::MemoryReader& reader);
    void OnCurrencyRefill(Nodrik::MemoryReader& reader);
    void OnServiceState(Nodrik::MemoryReader& reader);
    void OnWebPageReply(uint8_t type, Nodrik::MemoryReader& reader);
    void OnLcEncodeReply(Nodrik::MemoryReader& reader);
    void KeepRefillResult(const DailyRefillResult& refill, bool fromLeave);
    std::vector<std::shared_ptr<ServiceEvent>> DecodeServiceEvents(const Command& command) const;
    void DeliverServiceEvents(const Command& command);
    std::vector<std::shared_ptr<GameClient>> TakeAllGameClients();

    // Chat clients of the joined games (services 1 and 2, proclaims, announcements).
    void ForEachChatClient(const std::function<bool(const GameClient&)>& addressed,
                           const std::function<void(ChatClient&)>& call);
    void RouteToChatClients(ServiceType type, const Command& command);
    void OnGameProclaim(const Proclaim& proclaim);
    void OnServiceAnnounce(uint32_t service, const AnnounceContent& announce);

    IUserClientCallbacks* m_callbacks;
    // Set by the owning Create; it outlives the threads, which are the last members.
    std::shared_ptr<IUserClientCallbacks> m_callbacksOwner;
    const bool m_noThreads;

    mutable Nodrik::Mutex m_parametersMutex;
    ConnectParameters m_parameters;
    bool m_parametersSet = false;
    std::string m_traceName;

    uint32_t m_retryCounter = 0;
    uint32_t m_reconnectDelay = 0;
    uint64_t m_reconnectAt = ~uint64_t(0);
    std::unique_ptr<LoginTransceiver> m_login;
    std::unique_ptr<BaseTransceiver> m_base;

    std::atomic<AccessDenyReason> m_accessDenyReason{0};
    std::atomic<UserDisconnectReason> m_disconnectReason{kDisconnectReasonNone};
    StateMachine m_state;
    std::atomic<bool> m_connectRequested{false};
    std::atomic<bool> m_disconnectRequested{false};
    uint32_t m_registrationTimeout = ~uint32_t(0);
    uint64_t m_registrationDeadline = ~uint64_t(0);

    mutable Nodrik::Mutex m_apiMutex;
    mutable Nodrik::Mutex m_profileMutex;
    std::atomic<bool> m_disconnectedNotified{false};

    Nodrik::ConcurrentDeque<CommandEntry> m_commandQueue;
    Nodrik::ConcurrentDeque<QvLegacy::DiagnosticInfo> m_diagnosticQueue;

    // Under the profile lock.
    UserProfile m_profile;
    uint32_t m_currencyMode = 255;
    uint32_t m_money = 0;
    UserStatus m_status;
    ContestRecharge m_contestRecharge;
    std::vector<Currency> m_currencies;
    std::vector<CurrencyRefillItem> m_refillItems;
    bool m_userFlag = false;
    uint32_t m_vipLevel = 0;
    bool m_dailyRefillPresent = false;
    DailyRefillResult m_dailyRefill;

    Nodrik::InterlockedSharedPtr<GameClient> m_gameSlots[kNumGameSlots];
    // Clients waiting for their join answer, in the order they asked.
    mutable Nodrik::SpinMutex m_joinersMutex;
    std::deque<std::shared_ptr<GameClient>> m_pendingJoiners;

    // Socket thread only.
    SequenceCommandReceiver<ThemeInfo> m_themeReceiver;
    std::vector<ThemeInfo> m_themes;

    // One lock over both service maps; handlers run without it.
    mutable Nodrik::Mutex m_serviceMutex;
    std::map<ServiceType, std::shared_ptr<ServiceClient>> m_serviceClients;
    std::map<ServiceType, ServiceUserState> m_serviceStates;
    std::shared_ptr<AppStoreModel> m_storeModel;

    mutable Nodrik::Mutex m_passHandlersMutex;
    std::map<uint32_t, std::function<void(const Command&)>> m_passHandlers;
    std::atomic<ServiceCommandHook*> m_serviceHook{nullptr};
    std::atomic<unsigned int> m_quietTraceLevel{0};
    std::atomic<uint32_t> m_networkQuality{2};

    // Guards the hand-over of works while the worker is being stopped.
    Nodrik::Mutex m_workMutex;
    bool m_acceptWorks = true;
    // Works handed over and not yet finished.
    std::atomic<uint32_t> m_pendingWorks{0};

    // Last, so they stop before anything they use goes away.
    Nodrik::Thread m_socketThread;
    Nodrik::WorkerThread m_workerThread;
};

} // namespace Qv2
