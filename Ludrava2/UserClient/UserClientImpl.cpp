/*
 * Runs one user session as a state machine that logs in, asks the login server for a transfer,
 * opens the base connection with the granted parameters, registers there and then carries game and
 * service traffic. With threads, Execute steps both connections on the socket thread, and a worker
 * thread runs most app callbacks. Calls from the app do not send by themselves: commands are
 * queued, and connect or disconnect wishes are picked up by the next step. OnConnectFailed and
 * OnConnected run inside the step, because a throw from them changes its course. Releasing the
 * last reference leads through Destroy, which stops both threads before the memory goes.
 */
#include "UserClient/UserClientImpl.h"

#include <cerrno>

#include "Common/Configuration.h"
#include "Nodrik/Barrier.h"
#include "Nodrik/Exception.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/ThreadPool.h"
#include "Nodrik/TickClock.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Qv2/AppStoreModel.h"
#include "UserClient/GameClientImpl.h"
#include "UserClient/ServiceClientImpl.h"
#include "UserClient/Transport/BaseTransceiver.h"
#include "UserClient/Transport/LoginTransceiver.h"
#include "UserClient/UserClientManager.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/UserClient/UserClientImpl";
constexpr uint32_t kLoginCodeLoginType = 99;

const ConfigTuple kUserClientTuples[] = {
    {CONFIG_TUPLE_UINT, "SocketPollingInterval", 20}, // socket thread period, ms
    {CONFIG_TUPLE_BOOL, "DisableKeepAlive", 0},
    {CONFIG_TUPLE_BOOL, "QuietDisconnectTrace", 0},
};
// The last argument is the number of rows in the table above and must grow with it.
const ConfigSection s_settings("UserClient", kUserClientTuples, 3);

const ConfigSection& Settings()
{
    return s_settings;
}

// A session whose thread would not stop (blocked in a callback) is never
// freed under that thread: it is left alive, as late in process exit.
void LeaveRunning(std::shared_ptr<UserClient> owner)
{
    {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "WaitToStop",
                                   "A thread still runs: the user client is not deleted");
    }
    // The heap-held reference is never deleted, so the count cannot reach zero and the destructor
    // never runs under the live thread.
    new std::shared_ptr<UserClient>(std::move(owner));
}

// A login-code login carries its token in the user name, so traces and thread names get a fixed
// text for that login type and the plain user name otherwise.
std::string MakeTraceName(const ConnectParameters& parameters)
{
    return parameters.loginType == kLoginCodeLoginType ? std::string("(login code)") : parameters.userName;
}

} // namespace

// The custom deleter turns the last release into Destroy. Whoever drops the last reference may
// therefore block there until the session's threads have stopped.
std::shared_ptr<IUserClient> IUserClient::Create(IUserClientCallbacks* callbacks, bool noThreads)
{
    UserClientManager::GetInstance();
    auto* session = new UserClient(callbacks, noThreads);
    // Owned as the session's own type, so that it can hand out references to itself.
    return std::shared_ptr<UserClient>(session, [](UserClient* p) { UserClient::Destroy(p); });
}

// The session works with the raw pointer; storing the shared one as well keeps the callbacks
// object alive as long as the session. A null pointer is passed through, and the calls to the app
// test for it.
std::shared_ptr<IUserClient> IUserClient::Create(std::shared_ptr<IUserClientCallbacks> callbacks, bool noThreads)
{
    std::shared_ptr<IUserClient> session = Create(callbacks.get(), noThreads);
    // Before Connect: no thread of the session runs yet.
    static_cast<UserClient&>(*session).m_callbacksOwner = std::move(callbacks);
    return session;
}

UserClient::UserClient(IUserClientCallbacks* callbacks, bool noThreads) : m_callbacks(callbacks), m_noThreads(noThreads)
{
    if (noThreads) Nodrik::ThreadPool::RegisterScheduling(*this);
}

UserClient::~UserClient()
{
    // Threads still running (a time-out in WaitToStop) must not step a half-destroyed session.
    m_socketThread.Abort();
    m_workerThread.Abort();
}

// Runs as the deleter, on whatever thread dropped the last reference. A session that never
// connected and has no thread is deleted at once. Released on one of its own threads, it is handed
// to a one-shot thread, since a thread cannot join itself. In the remaining case the caller waits
// here for the threads to stop.
void UserClient::Destroy(IUserClient* pointer)
{
    auto* raw = static_cast<UserClient*>(pointer);
    // A fresh owner: works submitted while the session stops keep it alive through this one.
    std::shared_ptr<UserClient> owner(raw);
    // Keeps Connect and Disconnect out while the state and the threads are looked at. Each path
    // below unlocks before it waits or hands the session on.
    Nodrik::Mutex::scoped_lock lock(raw->m_apiMutex);
    const bool threadsAlive = raw->m_socketThread.IsAlive() || raw->m_workerThread.IsAlive();
    if (raw->IsUnconnected() && !threadsAlive) {
        lock.unlock();
        return; // owner deletes it
    }
    const uint32_t self = Nodrik::ThisThread::GetCurrentThreadId();
    // The id is compared only for a live thread, so the id of one that has ended cannot match by
    // chance.
    const bool onOwnThread = (raw->m_socketThread.IsAlive() && raw->m_socketThread.GetThreadId() == self) ||
                             (raw->m_workerThread.IsAlive() && raw->m_workerThread.GetThreadId() == self);
    if (onOwnThread) {
        UserClientManager* manager = UserClientManager::GetInstance();
        if (manager != nullptr) {
            // The holder is emptied on the one-shot thread, so the delete happens there.
            auto holder = std::make_shared<std::shared_ptr<UserClient>>(std::move(owner));
            const std::string name = Nodrik::Sprintf("UserClient[%s]::WaitToStop", raw->TraceableUserName());
            // Must come before the hand-over: WaitToStop takes this mutex on the other thread, and
            // the session that contains it may be deleted there before this function returns. The
            // name is built above for the same reason.
            lock.unlock();
            manager->AddOnceThread(name, [holder] {
                if (!(*holder)->WaitToStop()) {
                    LeaveRunning(std::move(*holder));
                }
                // Deletes the session on this thread. If LeaveRunning took the reference, the
                // holder is empty already and this does nothing.
                holder->reset();
            });
            return;
        }
        // Late in process exit: nothing may join this thread, so the session is left alive.
        lock.unlock();
        // Nobody waits for the result here, but the steps can still wind the connections down
        // while the process lives.
        raw->DoDisconnect();
        new std::shared_ptr<UserClient>(std::move(owner));
        return;
    }
    // WaitToStop locks this mutex itself, and the steps need to go on during the wait.
    lock.unlock();
    if (!raw->WaitToStop()) {
        LeaveRunning(std::move(owner));
    }
}

// Stops the session in a fixed order and tells whether both threads have ended; on false the
// object must not be freed. It has four waits of up to about kStopTimeoutMs each (state, socket
// join, worker drain, worker join) and two pauses of one second after an interrupt, so a blocked
// callback delays the caller but cannot hold it for ever. It must not run on either of the two
// threads, as it joins them.
bool UserClient::WaitToStop()
{
    {
        Nodrik::Mutex::scoped_lock lock(m_apiMutex);
        if (IsConnected() && m_quietTraceLevel != 1) {
            Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "WaitToStop",
                                       "Destroy user client before disconnect it");
        }
        // Asked in every state: a session still retrying stops at its next step.
        DoDisconnect();
    }
    const uint64_t start = Nodrik::TickClock::Now();
    // The state only advances while the socket thread steps it, so once that thread is dead
    // further waiting would be in vain.
    while (!IsDisconnected() && m_socketThread.IsAlive()) {
        if (Nodrik::TickClock::Now() - start >= kStopTimeoutMs) {
            Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "WaitToStop", "Disconnect timeout");
            m_socketThread.Abort();
            break;
        }
        // Sleeps just over one period so that a step can happen in between: an interval of 20
        // gives 21 ms. Intervals of 100 ms and more are capped at 100, which keeps the time-out
        // check responsive.
        Nodrik::Thread::Sleep(m_socketThread.GetInterval() < 100 ? m_socketThread.GetInterval() + 1 : 100);
    }
    // The socket thread goes first because its last steps still submit works, OnDisconnected among
    // them. Stopping the worker earlier would lose that callback.
    if (m_socketThread.IsAlive() && !m_socketThread.TimedJoin(kStopTimeoutMs)) {
        {
            Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "WaitToStop", "Join socket thread timeout");
        }
        m_socketThread.Interrupt();
        Nodrik::Thread::Sleep(1000);
    }
    if (m_workerThread.IsAlive()) {
        // Callbacks already handed over still run; nothing new is taken after this.
        {
            Nodrik::Mutex::scoped_lock lock(m_workMutex);
            // Set under the same mutex that SubmitWork holds while it adds. A work is thus either
            // in the queue and counted before the drain below, or refused.
            m_acceptWorks = false;
        }
        const uint64_t drainStart = Nodrik::TickClock::Now();
        // Each work lowers the count when it has finished, not when it is taken, so zero means
        // that no callback is running either.
        while (m_pendingWorks > 0 && Nodrik::TickClock::Now() - drainStart < kStopTimeoutMs) {
            Nodrik::Thread::Sleep(1);
        }
        m_workerThread.Abort();
        if (!m_workerThread.TimedJoin(kStopTimeoutMs)) {
            {
                Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "WaitToStop", "Join worker thread timeout");
            }
            m_workerThread.Interrupt();
            Nodrik::Thread::Sleep(1000);
        }
    }
    // An interrupt is only a request, so the threads are asked again instead of assuming that they
    // ended.
    return !m_socketThread.IsAlive() && !m_workerThread.IsAlive();
}

// Accepts one connect per session. The checks come before anything is stored, so a call that fails
// on an empty user name leaves the session as it was and may be repeated with a valid one. The API
// mutex is held throughout; the parameter and profile mutexes are taken inside it, one after the
// other.
void UserClient::Connect(const ConnectParameters& parameters)
{
    Nodrik::Mutex::scoped_lock lock(m_apiMutex);
    if (!IsUnconnected()) {
        {
            Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "Connect", "Can't call Connected() again");
        }
        NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "Connect");
    }
    if (parameters.userName.empty()) {
        {
            Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "Connect", "user name can't be empty");
        }
        NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "Connect");
    }
    {
        Nodrik::Mutex::scoped_lock parametersLock(m_parametersMutex);
        if (m_parametersSet) {
            {
                Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "Connect",
                                           "Connect() can't be called more than once");
            }
            NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "Connect");
        }
        // Stored before the threads start, since the socket thread's name and the first login step
        // read them.
        m_parameters = parameters;
        m_parametersSet = true;
        m_traceName = MakeTraceName(parameters);
    }
    {
        Nodrik::Mutex::scoped_lock profileLock(m_profileMutex);
        m_profile.userName = parameters.userName;
    }
    if (!m_noThreads) {
        // The steps stay in S_INITIAL until a connect is requested, so the threads can start
        // before DoConnect.
        m_socketThread.Start(this, Settings().GetUintValue("SocketPollingInterval"));
        m_workerThread.Start(Nodrik::Sprintf("UserClient[%s].WorkerThread", m_traceName), 1);
    }
    DoConnect();
}

// Works in each state that is not already ending: a session still connecting gets a warning but is
// disconnected all the same, while one that never started or has already ended returns without
// doing anything.
void UserClient::Disconnect()
{
    std::vector<std::shared_ptr<GameClient>> games;
    {
        Nodrik::Mutex::scoped_lock lock(m_apiMutex);
        // Covers the moment after Connect in which no step has taken the request yet: the state is
        // still the unconnected one, but the disconnect has to count.
        const bool connectAsked = IsUnconnected() && m_connectRequested;
        if (!IsConnected()) {
            // IsActive catches the states that IsConnecting leaves out, such as
            // S_BASE_WAIT_RECONNECT.
            if (IsConnecting() || connectAsked || (IsActive() && !IsDisconnecting())) {
                // Honoured in every state of the connect, not only where the queries say so.
                Nodrik::TraceReport(Nodrik::TraceReport::WARNING, "Disconnect", "Still connecting");
            } else if (m_disconnectReason == kDisconnectReasonNone && !IsDisconnecting()) {
                Nodrik::TraceReport(Nodrik::TraceReport::WARNING, "Disconnect", "Not connected yet");
                return;
            } else {
                Nodrik::TraceReport(Nodrik::TraceReport::INFO, "Disconnect", "Already disconnected");
                return;
            }
        }
        m_disconnectReason = kDisconnectReasonByUser;
        // Collected as shared references under the lock, so that the games stay alive for the
        // calls made after it is released.
        for (auto& slot : m_gameSlots) {
            if (auto game = slot.Get()) games.push_back(game);
        }
        DoDisconnect();
    }
    // Outside the lock: this calls the app back.
    for (auto& game : games) game->OnUserDisconnecting();
}

// Covers only part of the way up: the two check states, S_BASE_WAIT_RECONNECT and
// S_BASE_REGISTERING answer false. Use IsActive to ask whether a session is between start and end.
bool UserClient::IsConnecting() const
{
    switch (GetState()) {
    case S_LOGIN_CONNECTING:
    case S_LOGIN_WAIT_RECONNECT:
    case S_LOGIN_CONNECTED:
    case S_BASE_CONNECTING:
    case S_BASE_TRANSFERING:
        return true;
    default:
        return false;
    }
}

bool UserClient::IsActive() const
{
    const State state = GetState();
    return state != S_INITIAL && state != S_DISCONNECTED;
}

// Tells the app when a release should not have to wait for callbacks. A refused session answers
// true at once, even if its threads are still running; Destroy waits for those. Otherwise the
// disconnect must have been reported and the works must have run out.
bool UserClient::CanDelete() const
{
    if (IsUnconnected() || m_accessDenyReason != 0) return true;
    if (!m_disconnectedNotified) return false;
    if (m_noThreads) return GetNumTotalWorks() == 0;
    // The worker only ends when the session is released; what matters is that it has
    // nothing of this session left to run.
    return !m_socketThread.IsAlive() && m_pendingWorks == 0;
}

ConnectParameters UserClient::GetConnectParameters() const
{
    ConnectParameters copy = ParametersWithSecret();
    // The password stays inside the session: copies go to other components.
    copy.password.clear();
    return copy;
}

// A copy taken under the lock, password included, for the steps that log in. GetConnectParameters
// blanks the password before handing its copy out.
ConnectParameters UserClient::ParametersWithSecret() const
{
    Nodrik::Mutex::scoped_lock lock(m_parametersMutex);
    return m_parameters;
}

std::string UserClient::TraceableUserName() const
{
    Nodrik::Mutex::scoped_lock lock(m_parametersMutex);
    return m_traceName;
}

// This getter and those after it copy under m_profileMutex. Each result is consistent in itself,
// but two calls in a row may straddle an update, so related values are better read from one
// profile copy.
UserProfile UserClient::GetUserProfile() const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return m_profile;
}

UserStatus UserClient::GetUserStatus() const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return m_status;
}

ContestRecharge UserClient::GetContestRecharge() const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return m_contestRecharge;
}

std::vector<Currency> UserClient::GetUserCurrenciesCredit() const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return m_currencies;
}

uint32_t UserClient::GetAccountId() const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return m_profile.accountId;
}

std::string UserClient::GetUserName() const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return m_profile.userName;
}

std::wstring UserClient::GetNickname() const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return m_profile.nickname;
}

uint32_t UserClient::GetCurrencyMode() const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return m_currencyMode;
}

uint32_t UserClient::GetVIP() const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return m_vipLevel;
}

// CURRENCY_TYPE_MONEY has its own field and is not looked up in the currency list. The lookup
// takes a non-const vector, hence the cast; the lock covers it. The amount is narrowed to int32_t.
int32_t UserClient::GetMoney(CurrencyType type) const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    if (type == CURRENCY_TYPE_MONEY) return static_cast<int32_t>(m_money);
    auto& currencies = const_cast<std::vector<Currency>&>(m_currencies);
    return static_cast<int32_t>(Currency::Find(currencies, type).amount);
}

bool UserClient::IsCurrency(const std::string& name) const
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    return Currency::IsCurrency(m_currencies, name);
}

uint32_t UserClient::GetNetworkQuality() const
{
    // The connection belongs to the socket thread, which publishes the figure each step.
    return m_networkQuality.load();
}

// Hands a result out once: true for the first call after one was stored, false until the next. The
// output is overwritten in both cases, so it may be used only on true.
bool UserClient::TakeDailyRefillResult(DailyRefillResult& out)
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    out = m_dailyRefill;
    const bool present = m_dailyRefillPresent;
    m_dailyRefillPresent = false;
    return present;
}

std::shared_ptr<IGameClient> UserClient::CreateGameClient(IGameClientCallbacks* callbacks)
{
    // Needs a session owned by a shared pointer, as Create makes it; on any other,
    // shared_from_this throws.
    return std::make_shared<GameClient>(shared_from_this(), callbacks);
}

// Keeps one client per service type: a second call for the same type returns the first client. A
// user state that arrived before the client existed is remembered in m_serviceStates and given to
// the new client.
std::shared_ptr<IServiceClientForUser> UserClient::CreateServiceClient(ServiceType type)
{
    std::shared_ptr<ServiceClient> client;
    bool haveState = false;
    ServiceUserState state = 0;
    {
        Nodrik::Mutex::scoped_lock lock(m_serviceMutex);
        auto found = m_serviceClients.find(type);
        if (found != m_serviceClients.end()) {
            Nodrik::Trace::WriteInfo(" Already have this service client, ServiceType: %u", static_cast<uint32_t>(type));
            return found->second;
        }
        client = std::make_shared<ServiceClient>(shared_from_this(), type);
        m_serviceClients[type] = client;
        auto known = m_serviceStates.find(type);
        if (known != m_serviceStates.end()) {
            haveState = true;
            state = known->second;
        }
    }
    // Called after the lock has ended, so the client's own code does not run under m_serviceMutex.
    if (haveState) client->SetState(state);
    return client;
}

// Creates the store model on first use and returns the same one afterwards. The mutex is held
// across the creation, so two callers cannot start two models. m_parametersMutex is taken inside
// it; code holding that one must not ask for this lock.
std::shared_ptr<AppStoreModel> UserClient::RequireAppStoreModel()
{
    Nodrik::Mutex::scoped_lock lock(m_serviceMutex);
    if (!m_storeModel) {
        auto model = std::make_shared<AppStoreModel>();
        const ConnectParameters parameters = GetConnectParameters();
        UserClientKey key;
        key.gameId = parameters.gameId;
        key.userClientType = parameters.userClientType;
        key.registrationFlag = parameters.registrationFlag;
        model->Start(this, key);
        // Stored only after Start returned: if Start throws, no model is kept and the next call
        // tries again.
        m_storeModel = model;
    }
    return m_storeModel;
}

void UserClient::ReleaseAllServiceClients()
{
    std::map<ServiceType, std::shared_ptr<ServiceClient>> released;
    std::shared_ptr<AppStoreModel> store;
    {
        Nodrik::Mutex::scoped_lock lock(m_serviceMutex);
        // Swapping empties the members under the lock while the objects live on in the locals. A
        // later CreateServiceClient makes a new client, and the remembered service states remain
        // for it.
        released.swap(m_serviceClients);
        store.swap(m_storeModel);
    }
    if (store) store->Stop();
    // Dropped outside the lock: a client's last reference may take the session with it.
}

// ---------------------------------------------------------------------------------------
// Requests and sending

namespace {

// A content written by a function, for the command constructor.
struct ContentWriter {
    std::function<void(Nodrik::MemoryWriter&)> write;
    void WriteToStream(Nodrik::MemoryWriter& writer) const { write(writer); }
};

// Callers pass lambdas that capture their locals by reference. The content therefore has to be
// written while the command is constructed, not when the queue is sent on the socket thread.
Command MakeCommand(uint8_t type, std::function<void(Nodrik::MemoryWriter&)> write)
{
    return Command(type, ContentWriter{std::move(write)});
}

} // namespace

void UserClient::FindThemes(const std::string& name)
{
    SendCommandToBase(MakeCommand(0x11, [&](Nodrik::MemoryWriter& w) { w.WriteString(name); }));
}

void UserClient::QueryCareerStats(const std::string& gameName)
{
    SendCommandToBase(MakeCommand(0x1a, [&](Nodrik::MemoryWriter& w) { w.WriteString(gameName); }));
}

void UserClient::LaunchWebPage(WebPageKind kind, unsigned int flags)
{
    // Only the lowest bit of the flags matters: 2 gives command 0x1b, 3 gives 0x1d.
    const uint8_t type = (flags & 1) != 0 ? 0x1d : 0x1b;
    SendCommandToBase(MakeCommand(type, [&](Nodrik::MemoryWriter& w) {
        w.WriteUint8(1);
        w.WriteUint8(static_cast<uint8_t>(kind));
    }));
}

void UserClient::QueryLcEncode(unsigned char kind, bool flag)
{
    SendCommandToBase(MakeCommand(0x28, [&](Nodrik::MemoryWriter& w) {
        w.WriteUint8(1);
        w.WriteUint8(kind);
        w.WriteUint8(flag ? 1 : 0);
    }));
}

void UserClient::QueryTapjoyState()
{
    SendCommandToBase(Command(0x29, Nodrik::EmptyType()));
}
void UserClient::QueryDepositValue()
{
    SendCommandToBase(Command(0x2a, Nodrik::EmptyType()));
}
void UserClient::QueryLoginCount()
{
    SendCommandToBase(Command(0x2b, Nodrik::EmptyType()));
}

void UserClient::QueryDepositRelativeStats(const std::string& name)
{
    SendCommandToBase(MakeCommand(0x27, [&](Nodrik::MemoryWriter& w) { w.WriteString(name); }));
}

// Asks the base server to let the game into its theme, with the release version following the
// theme name.
void UserClient::JoinGame(const std::shared_ptr<GameClient>& game, const ReleaseVersion& version)
{
    {
        Nodrik::SpinMutex::scoped_lock lock(m_joinersMutex);
        // Listed before the command is queued, so a reply handled on the socket thread cannot
        // arrive ahead of its entry.
        m_pendingJoiners.push_back(game);
    }
    const std::string themeName = game->GetThemeName();
    SendCommandToBase(MakeCommand(0x12, [&](Nodrik::MemoryWriter& w) {
        w.WriteString(themeName);
        w.WriteUint8(static_cast<uint8_t>(version.country));
        w.WriteUint8(static_cast<uint8_t>(version.phase));
        w.WriteUint32(version.number);
    }));
}

// Joins by address: the endpoint's text takes the place of the theme name under another command
// type, and the version fields follow in the same order.
void UserClient::JoinGame(const std::shared_ptr<GameClient>& game, const ReleaseVersion& version,
                          const Nodrik::IpEndpoint& endpoint)
{
    {
        Nodrik::SpinMutex::scoped_lock lock(m_joinersMutex);
        m_pendingJoiners.push_back(game);
    }
    SendCommandToBase(MakeCommand(0x1c, [&](Nodrik::MemoryWriter& w) {
        w.WriteString(endpoint.ToString());
        w.WriteUint8(static_cast<uint8_t>(version.country));
        w.WriteUint8(static_cast<uint8_t>(version.phase));
        w.WriteUint32(version.number);
    }));
}

void UserClient::LeaveGame(const GameClient& game, uint32_t reason)
{
    const uint32_t index = game.GetGameIndex();
    SendCommandToBase(MakeCommand(0x13, [&](Nodrik::MemoryWriter& w) {
        w.WriteUint32(index);
        // Only the low 8 bits of the reason are sent: 0x102 arrives as 2.
        w.WriteUint8(static_cast<uint8_t>(reason));
    }));
}

// Every command for the base, a game or a service passes through this one queue, which keeps their
// relative order. Execute empties it only in S_BASE_CONNECTED, so what is queued earlier waits
// until registration is done.
void UserClient::Enqueue(CommandEntry entry)
{
    m_commandQueue.PushBack(entry);
}

void UserClient::SendCommandToBase(const Command& command)
{
    // Type 0 is dropped silently here; the game and service variants have no such filter.
    if (command.GetType() == 0) return;
    CommandEntry entry;
    entry.kind = KIND_BASE;
    entry.command = command;
    Enqueue(std::move(entry));
}

void UserClient::SendCommandToGame(uint32_t gameIndex, const Command& command)
{
    CommandEntry entry;
    entry.kind = KIND_GAME;
    entry.gameIndex = gameIndex;
    entry.command = command;
    Enqueue(std::move(entry));
}

// Differs from SendCommandToGame only in the pass flag, which makes SendQueued choose the base
// connection's pass variant.
void UserClient::SendPassCommandToGame(uint32_t gameIndex, const Command& command)
{
    CommandEntry entry;
    entry.kind = KIND_GAME;
    entry.gameIndex = gameIndex;
    entry.command = command;
    entry.pass = true;
    Enqueue(std::move(entry));
}

void UserClient::SendCommandToService(ServiceType type, const Command& command)
{
    CommandEntry entry;
    entry.kind = KIND_SERVICE;
    entry.serviceType = static_cast<uint32_t>(type);
    entry.command = command;
    Enqueue(std::move(entry));
}

void UserClient::SendPassCommandToService(ServiceType type, const Command& command)
{
    CommandEntry entry;
    entry.kind = KIND_SERVICE;
    entry.serviceType = static_cast<uint32_t>(type);
    entry.command = command;
    entry.pass = true;
    Enqueue(std::move(entry));
}

// Diagnostics have their own queue, sent after the commands of the same step, so their order
// relative to commands is not kept.
void UserClient::SendDiagnostic(uint32_t gameIndex, const std::vector<uint32_t>& values)
{
    QvLegacy::DiagnosticInfo info;
    info.kind = 3;
    info.gameIndex = gameIndex;
    info.values = values;
    m_diagnosticQueue.PushBack(info);
}

// Empties the queue in one go on the stepping thread. m_base must exist; Execute checks that
// together with the state. Commands queued by other threads during the loop are still taken.
void UserClient::SendQueued()
{
    CommandEntry entry;
    while (m_commandQueue.TryPopFront(entry)) {
        switch (entry.kind) {
        case KIND_SERVICE: {
            const auto type = static_cast<ServiceType>(entry.serviceType);
            if (entry.pass) {
                m_base->SendPassCommandToService(type, entry.command);
            } else {
                m_base->SendCommandToService(type, entry.command);
            }
            break;
        }
        case KIND_GAME:
            if (entry.pass) {
                m_base->SendPassCommandToGame(entry.gameIndex, entry.command);
            } else {
                m_base->SendCommandToGame(entry.gameIndex, entry.command);
            }
            break;
        case KIND_BASE:
            m_base->SendCommand(entry.command);
            break;
        default:
            // Reached only by an entry whose kind is none of the three that the send functions
            // set.
            NODRIK_THROW_NOT_REACHED(__LINE__, kSourceFile, "Execute");
        }
    }
    QvLegacy::DiagnosticInfo info;
    while (m_diagnosticQueue.TryPopFront(info)) m_base->SendDiagnosticCommandToGame(info);
}

// The first handler for a type stays: emplace leaves an existing entry alone, so a second one is
// dropped with a trace. To replace a handler, remove the old one first.
void UserClient::SetPassCommandHandlers(uint32_t type, std::function<void(const Command&)> handler)
{
    Nodrik::Mutex::scoped_lock lock(m_passHandlersMutex);
    if (!m_passHandlers.emplace(type, std::move(handler)).second) {
        Nodrik::Trace::WriteInfo(" Already have this PassCommandHandler, PassCommand Type: %u", type);
    }
}

void UserClient::RemovePassCommandHandlers(uint32_t type)
{
    Nodrik::Mutex::scoped_lock lock(m_passHandlersMutex);
    m_passHandlers.erase(type);
}

void UserClient::RemoveAllPassCommandHandlers()
{
    Nodrik::Mutex::scoped_lock lock(m_passHandlersMutex);
    m_passHandlers.clear();
}

// ---------------------------------------------------------------------------------------
// Worker hand-over and callbacks

void UserClient::SubmitWork(const std::string& name, std::function<void()> function)
{
    // Without threads a pool work keeps the session alive until it ran. With threads the
    // release itself waits for the worker's works (WaitToStop), so a work holds no
    // reference: otherwise a work could hold the last one, and the session would go on
    // stopping on its own after the app released it and took its callbacks away.
    std::shared_ptr<UserClient> self = m_noThreads ? weak_from_this().lock() : nullptr;
    // Counted before the hand-over, so that neither CanDelete nor the drain in WaitToStop sees
    // zero while this work is on its way.
    ++m_pendingWorks;
    auto wrapped = [this, self, function = std::move(function)] {
        // The destructor lowers the count also when the function throws; otherwise the count would
        // stay above zero and the session would look busy for ever.
        struct Done {
            std::atomic<uint32_t>& count;
            ~Done() { --count; }
        } done{m_pendingWorks};
        function();
    };
    if (m_noThreads) {
        // The pool path does not consult m_acceptWorks; here the work's own reference keeps the
        // session alive until it ran.
        Nodrik::ThreadPool::Barriers barriers{std::make_shared<Nodrik::ThreadPool::OrderBarrier>(*this)};
        Nodrik::ThreadPool::SubmitWork(name, "IUserClient::OnCommand", wrapped, barriers);
        return;
    }
    Nodrik::Mutex::scoped_lock lock(m_workMutex);
    if (m_acceptWorks) {
        m_workerThread.AddWork(wrapped, name);
    } else {
        // Refused because the session is stopping: the function never runs, so its count is taken
        // back.
        --m_pendingWorks;
    }
}

// Decides whether a failed connect is tried again and tells the app. With 3 retries, failures one
// to three return true with the configured interval and the fourth returns false with a delay of
// 0. Login failures, base failures and rejected transfers share the counter, which starts over
// when a registration completes.
bool UserClient::CallConnectFailed(uint32_t& delayMs)
{
    bool retry = false;
    unsigned int delay = 0;
    ++m_retryCounter;
    const ConnectParameters parameters = ParametersWithSecret();
    if (m_retryCounter <= parameters.reconnectRetries) {
        retry = true;
        delay = parameters.reconnectInterval;
    }
    if (m_callbacks != nullptr) {
        // Called inside the step and not through SubmitWork, because a throw has to switch the
        // retry off before the caller chooses the next state.
        try {
            m_callbacks->OnConnectFailed(retry, delay);
        } catch (...) {
            Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "CallConnectFailed",
                                       "OnConnectFailed() throws, stop to reconnect");
            retry = false;
        }
    }
    delayMs = delay;
    return retry;
}

// The reason is recorded even without callbacks, since CanDelete and DoDisconnected test it: once
// it is set, DoDisconnected does not add an OnDisconnected. The lambda takes only the callbacks
// pointer and does not touch the session.
void UserClient::CallAccessDenied(AccessDenyReason reason)
{
    m_accessDenyReason = reason;
    IUserClientCallbacks* callbacks = m_callbacks;
    if (callbacks == nullptr) return;
    SubmitWork("IUserClientCallbacks::OnAccessDenied", [callbacks] { callbacks->OnAccessDenied(); });
}

// Runs OnConnected directly on the stepping thread, so a slow callback holds up both connections.
// A throw is taken as the app's wish to disconnect.
void UserClient::CallConnected()
{
    if (m_callbacks == nullptr) return;
    try {
        m_callbacks->OnConnected();
    } catch (...) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "CallConnected",
                                   "OnConnected() throws, go to disconnect");
        DoDisconnect();
    }
}

void UserClient::CallDisconnected()
{
    if (!Settings().GetBoolValue("QuietDisconnectTrace")) {
        Nodrik::Trace::WriteVerbose("%s disconnected, reason: %u", TraceableUserName(),
                                    static_cast<uint32_t>(m_disconnectReason));
    }
    IUserClientCallbacks* callbacks = m_callbacks;
    if (callbacks != nullptr) {
        SubmitWork("IUserClientCallbacks::OnDisconneted", [callbacks] { callbacks->OnDisconnected(); });
    }
    // Set after SubmitWork has counted the callback. In the other order CanDelete could see the
    // flag with no work pending and answer true too early.
    m_disconnectedNotified = true;
}

// ---------------------------------------------------------------------------------------
// Socket thread

std::string UserClient::GetName() const
{
    return Nodrik::Sprintf("UserClient[%s].SocketThread", TraceableUserName());
}

// One step. Queued commands go first, so the base connection is pumped after them in the same
// step; then the joined games, then the state machine. The result ends the stepping once the
// session is disconnected.
Nodrik::Sint32 UserClient::Execute()
{
    // A command sent before S_BASE_CONNECTED would reach a base server that has not finished
    // registering the user, so the queue waits for that state.
    if (GetState() == S_BASE_CONNECTED && m_base) SendQueued();
    for (auto& slot : m_gameSlots) {
        auto game = slot.Get();
        if (game && game->IsJoined()) game->MainProcess();
    }
    DoMainProcess();
    // Published for GetNetworkQuality, which other threads call; without a base connection the
    // figure is 2.
    m_networkQuality = m_base ? m_base->GetNetworkQuality() : 2;
    return IsDisconnected() ? EXECUTE_STOP : EXECUTE_AGAIN;
}

// Advances the state once and runs its handler. The entered flag is true in a state's first step,
// and handlers use it for what must happen once, such as creating a connection or sending a
// request.
void UserClient::DoMainProcess()
{
    const State state = m_state.Tick();
    const bool entered = m_state.IsStateEntered();
    switch (state) {
    case S_INITIAL:
        DoInitial();
        break;
    case S_LOGIN_CONNECTING:
        DoLoginConnecting(entered);
        break;
    case S_LOGIN_CHECK_RECONNECT:
        DoLoginCheckReconnect();
        break;
    case S_LOGIN_WAIT_RECONNECT:
        DoLoginWaitReconnect();
        break;
    case S_LOGIN_CONNECTED:
        DoLoginConnected(entered);
        break;
    case S_LOGIN_DISCONNECTING:
        DoLoginDisconnecting();
        break;
    case S_BASE_CONNECTING:
        DoBaseConnecting();
        break;
    case S_BASE_CHECK_RECONNECT:
        DoBaseCheckReconnect();
        break;
    case S_BASE_WAIT_RECONNECT:
        DoBaseWaitReconnect();
        break;
    case S_BASE_TRANSFERING:
        DoBaseTransfering();
        break;
    case S_BASE_REGISTERING:
        DoBaseRegistering(entered);
        break;
    case S_BASE_DISCONNECTING_BEFORE_TRANSFERED:
        DoBaseDisconnectingBeforeTransfered(entered);
        break;
    case S_BASE_CONNECTED:
        DoBaseConnected(entered);
        break;
    case S_BASE_DISCONNECTING:
        DoBaseDisconnecting();
        break;
    case S_DISCONNECTED:
        DoDisconnected(entered);
        break;
    default:
        NODRIK_THROW_NOT_REACHED(__LINE__, kSourceFile, "DoMainProcess");
    }
}

void UserClient::PumpLogin()
{
    if (m_login) m_login->MainProcess();
}

void UserClient::PumpBase()
{
    if (m_base) m_base->MainProcess();
}

bool UserClient::IsLoginReady() const
{
    return m_login && m_login->GetConnectState() == LoginTransceiver::CS_READY;
}

// A missing connection counts as closed, and so does each state other than connecting and ready, a
// failure or refusal included. Waiting for closed therefore ends however the link went down.
bool UserClient::IsLoginClosed() const
{
    if (!m_login) return true;
    const auto state = m_login->GetConnectState();
    return state != LoginTransceiver::CS_CONNECTING && state != LoginTransceiver::CS_READY;
}

bool UserClient::IsBaseClosed() const
{
    // A base connection that failed before it was up is closed as well: waiting for its
    // disconnect would wait for ever.
    if (!m_base) return true;
    const auto state = m_base->GetState();
    return state != BaseTransceiver::S_CONNECTING && state != BaseTransceiver::S_READY;
}

// Used when the base connection was lost or could not be made. A login link that is still ready
// can ask for another transfer without a new login.
void UserClient::GoToTransferRequest()
{
    if (IsLoginReady()) {
        GoTo(S_LOGIN_CONNECTED);
    } else {
        // The login server closed its link after the transfer: a reconnect logs in again.
        GoTo(S_LOGIN_CONNECTING);
    }
}

// Ends a connect that the user gave up. The login link is told to close but not waited for; an
// open base connection is, through S_BASE_DISCONNECTING. With no open base the session ends
// directly.
void UserClient::AbandonConnect()
{
    if (IsLoginReady() || (m_login && m_login->GetConnectState() == LoginTransceiver::CS_CONNECTING)) {
        m_login->Disconnect();
    }
    if (m_base && !IsBaseClosed()) {
        m_base->Disconnect();
        GoTo(S_BASE_DISCONNECTING);
        return;
    }
    GoTo(S_DISCONNECTED);
}

void UserClient::DoInitial()
{
    // Tested before the connect request, so a Disconnect right after Connect ends the session
    // without opening a connection.
    if (m_disconnectRequested) {
        GoTo(S_DISCONNECTED);
    } else if (m_connectRequested) {
        m_connectRequested = false;
        GoTo(S_LOGIN_CONNECTING);
    }
}

void UserClient::DoLoginConnecting(bool entered)
{
    if (entered) {
        // Each attempt gets a new object, so no state or refusal of the previous attempt carries
        // over.
        m_login = std::make_unique<LoginTransceiver>();
        m_login->Connect(ParametersWithSecret());
    }
    PumpLogin();
    // Looked at before the connection's state: a disconnect wins even if the login became ready in
    // this very step.
    if (m_disconnectRequested) {
        AbandonConnect();
        return;
    }
    switch (m_login->GetConnectState()) {
    case LoginTransceiver::CS_READY:
        GoTo(S_LOGIN_CONNECTED);
        break;
    case LoginTransceiver::CS_CONNECT_FAILED:
    case LoginTransceiver::CS_DISCONNECTED:
        Nodrik::Trace::WriteInfo("S_LOGIN_CONNECTING ( %s )", TraceableUserName());
        GoTo(S_LOGIN_CHECK_RECONNECT);
        break;
    case LoginTransceiver::CS_ACCESS_DENIED:
        // A refusal is final: it skips the reconnect check and uses no retry.
        GoTo(S_DISCONNECTED);
        CallAccessDenied(m_login->GetDenyReason());
        break;
    default:
        break;
    }
}

// Reached after a failed login and also when the login link closed before the transfer was
// complete. Giving up sets no deny reason here, so the app gets OnDisconnected, unlike a base
// failure, which is reported as a refusal.
void UserClient::DoLoginCheckReconnect()
{
    if (m_disconnectRequested) {
        GoTo(S_DISCONNECTED);
        return;
    }
    const std::string endpoint = m_login ? m_login->GetEndpoint().ToString() : std::string();
    {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "DoLoginCheckReconnect", "Connect to Login failed");
        report.Detail("  ip: %s", endpoint);
    }
    uint32_t delay = 0;
    if (CallConnectFailed(delay)) {
        m_reconnectDelay = delay;
        // Kept as an absolute time, so the wait does not depend on how often the session is
        // stepped.
        m_reconnectAt = Nodrik::TickClock::Now() + delay;
        GoTo(S_LOGIN_WAIT_RECONNECT);
        return;
    }
    {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "DoLoginCheckReconnect", "Connect to Login failed");
        // After the last retry the counter is one past the limit: with 3 retries the trace reads 4
        // of 3.
        report.Detail("  %s ip: %s, retries: %u of %u", TraceableUserName(), endpoint, m_retryCounter,
                      ParametersWithSecret().reconnectRetries);
    }
    GoTo(S_DISCONNECTED);
}

void UserClient::DoLoginWaitReconnect()
{
    if (m_disconnectRequested) {
        GoTo(S_DISCONNECTED);
    } else if (Nodrik::TickClock::Now() >= m_reconnectAt) {
        GoTo(S_LOGIN_CONNECTING);
    }
}

// Asks for the transfer on entry, then waits for one of four ends: permission, rejection, a closed
// link or the time-out.
void UserClient::DoLoginConnected(bool entered)
{
    if (entered) m_login->RequestTransfer(ParametersWithSecret().initGameName);
    PumpLogin();
    if (m_disconnectRequested) {
        GoTo(S_DISCONNECTED);
        m_login->Disconnect();
        return;
    }
    switch (m_login->GetTransferState()) {
    case LoginTransceiver::TRANSFER_PERMITTED:
        // The login connection is kept beside the new base connection: the states that follow go
        // on pumping it and watch its transfer state until the transfer is complete.
        m_base = std::make_unique<BaseTransceiver>(this);
        m_base->Connect(m_login->GetGrantedParameters());
        GoTo(S_BASE_CONNECTING);
        return;
    case LoginTransceiver::TRANSFER_REJECTED: {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "DoLoginConnected", "Transfer to Base rejected");
    }
        // Uses the same budget as CallConnectFailed but does not ask the app. With 3 retries and
        // no earlier failure, the fourth rejection ends in a refusal.
        if (++m_retryCounter > ParametersWithSecret().reconnectRetries) {
            GoTo(S_LOGIN_DISCONNECTING);
            m_login->Disconnect();
            CallAccessDenied(kDenyNoBase);
        } else {
            // Enters the same state again, because the request is sent only on entry.
            GoTo(S_LOGIN_CONNECTED);
        }
        return;
    default:
        break;
    }
    if (IsLoginClosed()) {
        GoTo(S_DISCONNECTED);
    } else if (m_state.GetElapsedInState() > kTransferTimeoutMs) {
        // No answer in time is treated as a refusal without a retry. The state goes through
        // S_LOGIN_DISCONNECTING so that the login close can finish.
        GoTo(S_LOGIN_DISCONNECTING);
        m_login->Disconnect();
        CallAccessDenied(kDenyNoBase);
    }
}

// Keeps stepping the login connection, since its close only progresses while it is pumped.
void UserClient::DoLoginDisconnecting()
{
    PumpLogin();
    if (IsLoginClosed()) GoTo(S_DISCONNECTED);
}

// Steps both links, as the login side still takes part in the transfer, and maps the base
// connection's state to the next one.
void UserClient::DoBaseConnecting()
{
    PumpLogin();
    PumpBase();
    if (m_disconnectRequested) {
        AbandonConnect();
        return;
    }
    switch (m_base->GetState()) {
    case BaseTransceiver::S_READY:
        GoTo(S_BASE_TRANSFERING);
        break;
    case BaseTransceiver::S_CONNECT_FAILED:
        GoTo(S_BASE_CHECK_RECONNECT);
        break;
    case BaseTransceiver::S_ACCESS_DENIED: {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "DoBaseConnecting", "Access denied by Base");
    }
        GoTo(S_DISCONNECTED);
        CallAccessDenied(m_base->GetDenyReason());
        break;
    case BaseTransceiver::S_DISCONNECTED: {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "DoBaseConnecting",
                                   "Before Base Connecting, Base get OnDisconnect ");
    }
        // Goes back for another transfer at once; unlike a failed connect, this neither uses a
        // retry nor calls the app.
        GoToTransferRequest();
        break;
    default:
        break;
    }
}

// Asks for a retry like the login check, but giving up is reported with kDenyNoBase, and the base
// connection is closed in its own state first.
void UserClient::DoBaseCheckReconnect()
{
    if (m_disconnectRequested) {
        AbandonConnect();
        return;
    }
    {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "DoBaseCheckReconnect", "Connect to Base failed");
        report.Detail("  ip: %s", m_base ? m_base->GetEndpoint().ToString() : std::string());
    }
    uint32_t delay = 0;
    if (CallConnectFailed(delay)) {
        m_reconnectDelay = delay;
        m_reconnectAt = Nodrik::TickClock::Now() + delay;
        GoTo(S_BASE_WAIT_RECONNECT);
    } else {
        GoTo(S_BASE_DISCONNECTING);
        CallAccessDenied(kDenyNoBase);
    }
}

void UserClient::DoBaseWaitReconnect()
{
    // Pumping goes on during the wait so that the login link is kept up if possible;
    // GoToTransferRequest can then reuse it.
    PumpLogin();
    PumpBase();
    if (m_disconnectRequested) {
        GoTo(S_DISCONNECTED);
        CallAccessDenied(kDenyNoBase);
    } else if (Nodrik::TickClock::Now() >= m_reconnectAt) {
        GoToTransferRequest();
    }
}

// The order of the tests matters. A ready base goes straight on to registration. A canceled
// transfer ends the session. A login link closed too early means that the base must be dropped
// before logging in again, and only then is a closed base treated as a failed connect.
void UserClient::DoBaseTransfering()
{
    PumpLogin();
    PumpBase();
    if (m_disconnectRequested) {
        AbandonConnect();
        return;
    }
    if (m_base->GetState() == BaseTransceiver::S_READY) {
        m_registrationTimeout = kRegistrationTimeoutMs;
        // The limit runs from here and covers the whole registration, including the wait for the
        // user information and the login link's close.
        m_registrationDeadline = Nodrik::TickClock::Now() + kRegistrationTimeoutMs;
        GoTo(S_BASE_REGISTERING);
    } else if (m_login->GetTransferState() == LoginTransceiver::TRANSFER_CANCELED) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "DoBaseTransfering", "Transfer to Base canceled");
        GoTo(S_DISCONNECTED);
    } else if (IsLoginClosed() && m_login->GetTransferState() != LoginTransceiver::TRANSFER_COMPLETE) {
        GoTo(S_BASE_DISCONNECTING_BEFORE_TRANSFERED);
    } else if (IsBaseClosed()) {
        GoTo(S_BASE_CHECK_RECONNECT);
    }
}

// Sent straight to the base connection: the command queue is not emptied before S_BASE_CONNECTED,
// which this command has to bring about. Game id and client type are cut to 16 bits, so 65537
// would be sent as 1.
void UserClient::SendRegistration()
{
    const ConnectParameters parameters = ParametersWithSecret();
    m_base->SendCommand(MakeCommand(0x16, [&](Nodrik::MemoryWriter& w) {
        w.WriteString(parameters.initGameName);
        w.WriteUint16(static_cast<uint16_t>(parameters.gameId));
        w.WriteUint16(static_cast<uint16_t>(parameters.userClientType & 0xFFFF));
        w.WriteUint8(parameters.registrationFlag);
    }));
}

// The session counts as connected only when four things hold together: the transfer is complete,
// the login link is closed, the user information has arrived and the base connection is still
// ready. Until then the later branches look for a reason to stop.
void UserClient::DoBaseRegistering(bool entered)
{
    PumpLogin();
    PumpBase();
    if (entered) SendRegistration();
    if (Nodrik::TickClock::Now() > m_registrationDeadline) {
        m_base->Disconnect();
        // Moves the deadline out of reach so that the disconnect is asked for once. The closing
        // connection is then handled by the branches below in this or a later step.
        m_registrationTimeout = ~uint32_t(0);
        m_registrationDeadline = ~uint64_t(0);
    }
    const auto transfer = m_login->GetTransferState();
    if (transfer == LoginTransceiver::TRANSFER_COMPLETE && IsLoginClosed() && m_base->IsUserInformationReceived() &&
        m_base->GetState() == BaseTransceiver::S_READY) {
        // A completed registration gives the next failures a full set of retries.
        m_retryCounter = 0;
        m_registrationTimeout = ~uint32_t(0);
        m_registrationDeadline = ~uint64_t(0);
        GoTo(S_BASE_CONNECTED);
    } else if (m_disconnectRequested) {
        AbandonConnect();
    } else if (transfer == LoginTransceiver::TRANSFER_CANCELED) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "DoBaseRegistering", "Transfer to Base canceled");
        GoTo(S_DISCONNECTED);
    } else if (IsLoginClosed() && transfer != LoginTransceiver::TRANSFER_COMPLETE) {
        // Without a completed transfer the base connection is of no use, so it is closed first and
        // the login checked for a retry.
        GoTo(S_BASE_DISCONNECTING_BEFORE_TRANSFERED);
    } else if (IsBaseClosed()) {
        {
            Nodrik::Mutex::scoped_lock traceLock(*Nodrik::Trace::GetMutex());
            Nodrik::Trace::WriteWarning("Disconnected by Base when registering: %s", TraceableUserName());
        }
        if (IsLoginReady()) m_login->Disconnect();
        // The base closing on its own at this point is reported as a refusal and not retried.
        CallAccessDenied(kDenyClosedWhileRegistering);
        GoTo(S_DISCONNECTED);
    }
}

// Asks for the close once, on entry, and then waits for it. The new login starts only afterwards,
// through S_LOGIN_CHECK_RECONNECT, where it costs a retry; a user who asked to disconnect goes to
// the end instead.
void UserClient::DoBaseDisconnectingBeforeTransfered(bool entered)
{
    PumpLogin();
    PumpBase();
    if (entered && !IsBaseClosed()) m_base->Disconnect();
    if (IsBaseClosed()) GoTo(m_disconnectRequested ? S_DISCONNECTED : S_LOGIN_CHECK_RECONNECT);
}

// The steady state. The first step reports the connection to the app; each step then pumps the
// base link and looks for the two ways out, a requested disconnect and a link that closed by
// itself.
void UserClient::DoBaseConnected(bool entered)
{
    if (entered) {
        CallConnected();
        if (Settings().GetBoolValue("DisableKeepAlive")) m_base->SetKeepAliveDisabled(true);
    }
    PumpBase();
    if (m_disconnectRequested) {
        GoTo(S_BASE_DISCONNECTING);
        // Must come before Disconnect, which takes the connection out of the state in which it
        // accepts commands.
        m_base->SendCommand(Command(0x15, Nodrik::EmptyType()));
        // The close flushes the logout first and is bounded, so a server that never
        // answers cannot hold the session.
        m_base->Disconnect();
        return;
    }
    if (IsBaseClosed()) {
        GoTo(S_BASE_DISCONNECTING);
        const int error = m_base->GetConnector().GetLastSocketError();
        Nodrik::Trace::WriteVerbose("%s doesn't call Disconnect() but disconnected, socket error: %u",
                                    TraceableUserName(), static_cast<uint32_t>(error));
        // Only the unrequested close gets here, as the requested one returned above with its own
        // reason in place. A connection reset is told apart from other closes by the socket error.
        m_disconnectReason = error == ECONNRESET ? kDisconnectReasonReset : kDisconnectReasonClosedByBase;
        OnRemoteDisconnected();
    }
}

// The app hears OnDisconnected only when the link is really down. CallDisconnected marks the
// session as notified, so the final state does not report it a second time.
void UserClient::DoBaseDisconnecting()
{
    PumpBase();
    if (IsBaseClosed()) {
        GoTo(S_DISCONNECTED);
        CallDisconnected();
    }
}

void UserClient::DoDisconnected(bool entered)
{
    if (!entered) return;
    // Every end of a session reaches the app: a refusal as OnAccessDenied, anything else
    // (a connect given up, a disconnect while connecting) as OnDisconnected.
    if (m_accessDenyReason == 0 && !m_disconnectedNotified) CallDisconnected();
    // Released last: the states before this one still read deny reasons, endpoints and socket
    // errors from these objects. Afterwards the pump functions find null and do nothing.
    m_login.reset();
    m_base.reset();
}

} // namespace Qv2
