#include "Tovera/components/NetComp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "Engine/FileUtils.h"
#include "Engine/KeyStore.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Base64.h"
#include "Nodrik/MemoryReader.h"
#include "Nodrik/TraceReport.h"
#include "Nodrik/Unicode.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/components/GuestRequest.h"
#include "Tovera/components/ISessionDevice.h"
#include "Tovera/components/TaskQueue.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/CoreStrategy.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/core/ModuleMgr.h"
#include "Tovera/cross/FacebookCross.h"
#include "Tovera/cross/LineCross.h"
#include "Tovera/cross/NetCross.h"
#include "Tovera/cross/WeChatCross.h"
#include "UserClient/Transport/QvLoginTransceiver.h"
#include "UserClient/UserClientManager.h"

namespace Tovera {

namespace {

// How long a stop waits for a connected session's logout.
const int kStopWaitMs = 10000;

// Key/value store keys of the saved login.
const char* const kKeyLastLoginType = "LAST_LOGIN_TYPE";
const char* const kKeyLastLoginAccount = "LAST_LOGIN_ACCOUNT";
const char* const kKeyLoginAccount = "LOGIN_ACCOUNT";
const char* const kKeyLoginPassword = "LOGIN_PASSWORD";
const char* const kKeyBase64Encode = "Base64Encode";

const char* const kErrorLoginL1 = "STATE_ACCOUNT_LOGIN_L1 IsConnectFailed";
const char* const kErrorSessionConnect = "Login Server OnConnectFailed";
const char* const kErrorVerifyConnect = "verifyCode OnConnectFailed";
const char* const kErrorVerifyServers = "ConnectFailedWithHSServer";
const char* const kErrorCallFunc = "Call Func Error";
const char* const kErrorInvalidLc = "Invalid login code";
const char* const kAppleWebLoginMark = "IOS Version Less than";

const char* const kLaunchFromUrl = "LaunchAppFromURL";

// A login code: two kind digits and 64 hexadecimal digits for 32 bytes.
constexpr std::size_t kLcBytes = 32;
constexpr std::uint32_t kLcKindAccountCode = 1;
constexpr std::uint32_t kLcLoginTypeAccountCode = 99;

constexpr std::uint32_t kReconnectIntervalMs = 10;
constexpr std::uint32_t kLoginTypeAccountTransfer = 1;

std::shared_ptr<IVerifyCodeModel> MakeVerifyCodeModel(VerifyCodeModelCallbacks* callbacks,
                                                      const std::vector<VerifyConnectEntry>& servers)
{
    return std::make_shared<VerifyCodeModel>(callbacks, servers);
}

IVerifyCodeModel::Factory& VerifyCodeModelFactory()
{
    static IVerifyCodeModel::Factory factory = MakeVerifyCodeModel;
    return factory;
}

// Whole decimal numbers only: "12", "-3"; no sign for unsigned values.
bool ParseDecimal(const std::string& text, long long low, long long high, long long& out)
{
    if (text.empty() || (text[0] == '-' && low >= 0)) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < low || value > high ||
        text.find_first_of(" \t\n+") != std::string::npos) {
        return false;
    }
    out = value;
    return true;
}

std::string UpToNul(const std::string& text)
{
    return text.substr(0, text.find('\0'));
}

std::string Utf8(const std::wstring& text)
{
    return Nodrik::NarrowString(text, Nodrik::TET_UTF8);
}

} // namespace

// The settings a login writes into its records.
struct NetComp::LoginSettings {
    Nodrik::IpAddress server;
    std::uint16_t port = 0;
    std::int16_t gameId = 0;
    std::string initGameName;
    std::uint32_t userClientType = 0;
    std::string version;
    std::string deviceId;
};

// The callbacks of one session. It holds the component weakly and is
// abandoned when the session is replaced, dropped or its failure has been
// reported, so a late report of an old session reaches nothing.
class NetComp::SessionListener : public Qv2::IUserClientCallbacks {
public:
    explicit SessionListener(std::weak_ptr<NetComp> owner) : m_owner(std::move(owner)) {}

    void Abandon() { m_abandoned = true; }
    bool IsAbandoned() const { return m_abandoned; }
    // The session this listener serves; its callbacks use it instead of a
    // reference of their own, so no session thread ever drops the last one.
    void SetSession(Qv2::IUserClient* session) { m_session = session; }

    void OnConnectFailed(bool& retry, unsigned int& delayMs) override
    {
        std::shared_ptr<NetComp> owner = Live();
        if (!owner) {
            retry = false;
            return;
        }
        owner->OnConnectFailed(retry, delayMs);
    }
    void OnAccessDenied() override
    {
        if (std::shared_ptr<NetComp> owner = Live()) {
            owner->SessionAccessDenied(m_session);
        }
    }
    void OnConnected() override
    {
        if (std::shared_ptr<NetComp> owner = Live()) {
            owner->SessionConnected(m_session);
        }
    }
    void OnDisconnected() override
    {
        if (std::shared_ptr<NetComp> owner = Live()) {
            owner->OnDisconnected();
        }
    }
    void OnServiceEvent(std::shared_ptr<Qv2::ServiceEvent>) override {}
    void OnFoundThemes(const std::vector<Qv2::ThemeInfo>& themes) override
    {
        if (std::shared_ptr<NetComp> owner = Live()) {
            owner->OnFoundThemes(themes);
        }
    }
    void OnReplyCareerStats(const Qv2::CareerStats&) override {}
    void OnReplyWebPage(const std::string&, Qv2::WebPageKind, bool) override {}
    void OnReplyLcEncode(const std::string& lc, unsigned char kind, bool flag) override
    {
        if (std::shared_ptr<NetComp> owner = Live()) {
            owner->OnReplyLcEncode(lc, kind, flag);
        }
    }
    void OnTapjoyState(bool) override {}

private:
    std::shared_ptr<NetComp> Live() const
    {
        if (m_abandoned) {
            return nullptr;
        }
        std::shared_ptr<NetComp> owner = m_owner.lock();
        return owner && owner->m_running ? owner : nullptr;
    }

    std::weak_ptr<NetComp> m_owner;
    std::atomic<bool> m_abandoned{false};
    Qv2::IUserClient* m_session = nullptr;
};

const char* const NetComp::VERIFY_CODE_FILE = "verifyCode.png";

NetComp::NetComp()
{
    // The session's records start zeroed, the connection record with its
    // own defaults (game id -3, login type 1).
    m_transferRequest.loginType = 0;
    m_transferRequest.userClientType = 0;
}

NetComp::~NetComp()
{
    m_running = false;
    if (m_sessionListener) {
        m_sessionListener->Abandon();
    }
}

void NetComp::SetVerifyCodeModelFactory(IVerifyCodeModel::Factory factory)
{
    VerifyCodeModelFactory() = factory ? std::move(factory) : IVerifyCodeModel::Factory(MakeVerifyCodeModel);
}

// ---------------------------------------------------------------------------
// State requests and the texts other threads write

void NetComp::RequestState(NET_STATE state)
{
    m_state.ChangeState(state);
}

void NetComp::SetErrorText(const std::string& text)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_errorText = text;
}

std::string NetComp::GetErrorText() const
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    return m_errorText;
}

std::string NetComp::TakeErrorText()
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    std::string text;
    text.swap(m_errorText);
    return text;
}

// ---------------------------------------------------------------------------
// Session callbacks

void NetComp::OnConnectFailed(bool& retry, unsigned int& delayMs)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        m_errorText = kErrorSessionConnect;
        RequestState(STATE_CONNECT_FAILED);
    }
    retry = true;
    delayMs = CONNECT_RETRY_DELAY_MS;
}

void NetComp::OnAccessDenied()
{
    SessionAccessDenied(GetUserClient().get());
}

void NetComp::OnConnected()
{
    SessionConnected(GetUserClient().get());
}

// The reporting session's own threads call these with that session: a
// reference of theirs could be the last one, and the session would then
// stop on its own thread after its listener had gone.
void NetComp::SessionAccessDenied(Qv2::IUserClient* session)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_denyReason = session ? static_cast<std::int32_t>(session->GetAccessDenyReason()) : 0;
    RequestState(STATE_ACCESS_DENIED);
}

void NetComp::SessionConnected(Qv2::IUserClient* session)
{
    RequestState(STATE_CONNECTED);
    if (session) {
        session->FindThemes(GetSessionInitGameName());
    }
}

void NetComp::OnDisconnected()
{
    RequestState(STATE_DISCONNECTED);
}

void NetComp::OnServiceEvent(std::shared_ptr<Qv2::ServiceEvent>) {}

void NetComp::OnFoundThemes(const std::vector<Qv2::ThemeInfo>& themes)
{
    Nodrik::Mutex::scoped_lock lock(m_themesMutex);
    m_themes = themes;
    PostTask([](NetComp& self) { self.RunThemeWaiters(); });
}

void NetComp::OnReplyCareerStats(const Qv2::CareerStats&) {}

void NetComp::OnReplyWebPage(const std::string&, Qv2::WebPageKind, bool) {}

void NetComp::OnReplyLcEncode(const std::string& lc, unsigned char, bool)
{
    PostTask([lc](NetComp& self) { self.RunLcWaiters(lc); });
}

void NetComp::OnTapjoyState(bool) {}

void NetComp::PostTask(std::function<void(NetComp&)> task)
{
    std::shared_ptr<TaskQueue> queue;
    {
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        queue = m_taskQueue.lock();
    }
    if (!queue) {
        return;
    }
    std::weak_ptr<NetComp> weak = weak_from_this();
    queue->PushTask([weak, task] {
        std::shared_ptr<NetComp> self = weak.lock();
        if (self && self->m_running) {
            task(*self);
        }
    });
}

// ---------------------------------------------------------------------------
// Component hooks

bool NetComp::IsReadyToStart()
{
    return IsCompStarted(COMP_ID_FILE_MANAGER) && IsCompStarted(COMP_ID_ENVIRONMENT) &&
           IsCompStarted(COMP_ID_RESOURCE_MANAGER) && IsCompStarted(COMP_ID_TASK_QUEUE);
}

void NetComp::OnStart()
{
    {
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        m_taskQueue = FindComp<TaskQueue>(COMP_ID_TASK_QUEUE);
    }
    m_running = true;
    RequestState(STATE_IDLE);
}

void NetComp::OnEntry() {}

bool NetComp::IsReadyToStop()
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    if (!session) {
        return true;
    }
    if (session->IsConnected()) {
        session->Disconnect();
        return false;
    }
    return !session->IsDisconnecting();
}

void NetComp::OnStop()
{
    m_running = false;
    ++m_roadGeneration;
    // The Facebook bridge keeps this component's result functions until told.
    FacebookCross::ClearCallbacks();
    m_loginTransceiver.reset();
    if (std::shared_ptr<Qv2::IUserClient> session = GetUserClient()) {
        session->ReleaseAllServiceClients();
        // A session still up is logged out before it goes, not destroyed
        // connected; its threads end on their own.
        if (session->IsConnected()) {
            session->Disconnect();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
            while ((session->IsConnected() || session->IsDisconnecting()) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    ReleaseSession(false);
    ForgetWaiters();
    RequestState(STATE_STOPPED);
}

void NetComp::OnChangeSceneStart(int fromScene, int toScene)
{
    (void)fromScene;
    if (toScene != 2) {
        return;
    }
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    if (session && session->IsConnected()) {
        session->Disconnect();
    }
    m_lc.clear();
    ++m_roadGeneration;
    ForgetWaiters();
    {
        Nodrik::Mutex::scoped_lock lock(m_themesMutex);
        m_themes.clear();
    }
    RequestState(STATE_STOPPED);
}

void NetComp::OnChangeSceneComplete(int scene)
{
    if (scene != 2) {
        return;
    }
    if (std::shared_ptr<Qv2::IUserClient> session = GetUserClient()) {
        session->ReleaseAllServiceClients();
        ReleaseSession(false);
    }
    RequestState(STATE_IDLE);
}

void NetComp::ForgetWaiters()
{
    m_lcCallbacks.clear();
    m_themeCallbacks.clear();
    m_isQueryingLc = false;
    m_isFindingThemes = false;
}

void NetComp::ReleaseSession(bool offMainThread)
{
    std::shared_ptr<Qv2::IUserClient> session =
        std::atomic_exchange(&m_userClient, std::shared_ptr<Qv2::IUserClient>());
    std::shared_ptr<SessionListener> listener = std::move(m_sessionListener);
    if (listener) {
        listener->Abandon();
    }
    if (!session) {
        return;
    }
    Qv2::UserClientManager* manager = offMainThread ? Qv2::UserClientManager::GetInstance() : nullptr;
    if (manager) {
        // Dropping a session waits for its threads; a new login must not
        // wait for the old one on the main thread.
        // Moved, not copied: a copy left here could be the last one.
        manager->AddOnceThread("NetComp::ReleaseSession",
                               [session = std::move(session)]() mutable { session.reset(); });
        return;
    }
    session.reset();
}

void NetComp::ConnectFailedWithHSServer()
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_errorText = kErrorVerifyServers;
    RequestState(STATE_CONNECT_FAILED);
}

// ---------------------------------------------------------------------------
// The per-frame step

void NetComp::Process(float dt)
{
    (void)dt;
    const NET_STATE state = m_state.Tick();
    const bool entered = m_state.IsStateEntered();
    try {
        RunState(state, entered);
    } catch (const std::exception& e) {
        // A failing step is reported; the machine goes on next frame.
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "NetComp::Process", e.what());
        report.Detail("  state: %u", static_cast<unsigned>(state));
    }
}

template <class... Args>
bool NetComp::CallLua(const char* name, const Args&... args)
{
    if (!m_isCallbackRegistered) {
        return true;
    }
    try {
        LuaBind::LuaRef function = m_callbackTable.Get(name);
        if (function.IsFunction()) {
            function(m_callbackTable, args...);
        }
        return true;
    } catch (const std::exception& e) {
        ReportLuaError(name, e);
        return false;
    }
}

void NetComp::ReportLuaError(const char* where, const std::exception& e)
{
    Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "NetComp", "Lua callback failed");
    report.Detail("  callback: %s", where);
    report.Detail("  error: %s", e.what());
}

void NetComp::RunState(NET_STATE state, bool entered)
{
    switch (state) {
    case STATE_STOPPED:
    case STATE_IDLE:
    case STATE_SESSION_CONNECTING:
    case STATE_FB_LOGIN:
    case STATE_FB_AUTH_CHECK:
    case STATE_FB_REGISTER:
    case STATE_LINE_LOGIN:
    case STATE_LINE_REGISTER:
    case STATE_WECHAT_LOGIN:
    case STATE_WECHAT_REGISTER:
    case STATE_APPLE_LOGIN:
    case STATE_APPLE_REGISTER:
    case STATE_APPLE_WEB_LOGIN:
    case STATE_YAHOO_LOGIN:
    case STATE_LOGGED_IN:
    case STATE_BACKUP_LOGIN_WAIT:
        break;
    case STATE_ACCOUNT_LOGIN_L0:
        OpenAccountLogin();
        RequestState(STATE_ACCOUNT_LOGIN_L1);
        break;
    case STATE_ACCOUNT_LOGIN_L1:
        PumpAccountLogin();
        break;
    case STATE_ACCOUNT_LOGIN_L2:
        if (entered) {
            CopyGrantedTransfer();
        }
        PumpTransferClose();
        break;
    case STATE_FB_LOGIN_RESULT:
        if (m_isFbLoginOk) {
            OnFBLoginSuccess();
        } else {
            OnFBLoginFailed();
        }
        break;
    case STATE_FB_GOT_LC:
    case STATE_LINE_GOT_LC:
    case STATE_WECHAT_GOT_LC:
    case STATE_APPLE_GOT_LC:
        if (entered) {
            StartLoginByLcFromState(m_lc);
        }
        break;
    case STATE_FB_LOGIN_ERROR:
    case STATE_LINE_LOGIN_ERROR:
    case STATE_WECHAT_LOGIN_ERROR:
    case STATE_APPLE_LOGIN_ERROR:
        if (entered) {
            EnterErrorState(state);
        }
        break;
    case STATE_LINE_LOGIN_CHECK:
        if (m_isLineLoginAvailable) {
            RequestState(STATE_LINE_LOGIN);
        } else {
            SetErrorText(kErrorCallFunc);
            RequestState(STATE_LINE_LOGIN_ERROR);
        }
        break;
    case STATE_LINE_LOGIN_RESULT:
        if (m_isLineLoginOk) {
            OnLineLoginSuccess();
        } else {
            SetErrorText(m_lineText);
            OnLineLoginFailed();
        }
        break;
    case STATE_WECHAT_LOGIN_CHECK:
        if (m_isWeChatLoginAvailable) {
            RequestState(STATE_WECHAT_LOGIN);
        } else {
            SetErrorText(kErrorCallFunc);
            RequestState(STATE_WECHAT_LOGIN_ERROR);
        }
        break;
    case STATE_WECHAT_LOGIN_RESULT:
        if (m_isWeChatLoginOk) {
            OnWeChatLoginSuccess();
        } else {
            SetErrorText(m_weChatText);
            OnWeChatLoginFailed();
        }
        break;
    case STATE_APPLE_LOGIN_CHECK:
        if (m_isAppleLoginStarted) {
            RequestState(STATE_APPLE_LOGIN);
        } else {
            SetErrorText(kErrorCallFunc);
            RequestState(STATE_APPLE_LOGIN_ERROR);
        }
        break;
    case STATE_APPLE_LOGIN_RESULT:
        if (m_isAppleLoginOk) {
            OnAppleLoginSuccess();
        } else {
            SetErrorText(std::string());
            OnAppleLoginFailed();
        }
        break;
    case STATE_YAHOO_LOGIN_START:
        if (entered) {
            CallLua("OnYahooLoginStart");
            RequestState(STATE_YAHOO_LOGIN);
        }
        break;
    case STATE_YAHOO_LOGIN_FAILED:
        if (entered) {
            RequestState(STATE_IDLE);
        }
        break;
    case STATE_CONNECTED:
        if (entered) {
            ConnectedActions();
        } else {
            RequestState(STATE_LOGGED_IN);
        }
        break;
    case STATE_CONNECT_FAILED:
        if (entered) {
            ConnectFailed();
        }
        break;
    case STATE_ACCESS_DENIED:
        if (entered) {
            CountRefusal();
        }
        break;
    case STATE_BACKUP_LOGIN:
        if (entered) {
            BackupChoice();
        }
        break;
    case STATE_VERIFY_CODE:
        if (entered) {
            BuildVerifyCodeModel();
        } else {
            PumpVerifyCode(state);
        }
        break;
    case STATE_VERIFY_CODE_INPUT:
    case STATE_VERIFY_CODE_CHECK:
        PumpVerifyCode(state);
        break;
    case STATE_GUEST_LOGIN:
        PumpGuestLogin();
        break;
    case STATE_DISCONNECTED:
        if (entered) {
            Disconnected();
        }
        break;
    }
}

void NetComp::OpenAccountLogin()
{
    m_loginTransceiver = std::make_shared<Qv2::QvLoginTransceiver>(0);
    m_loginTransceiver->SetRequestTransfer(m_transferRequest);
    if (m_loginType >= LOGIN_TYPE_FACEBOOK && m_loginType <= LOGIN_TYPE_APPLE) {
        m_loginTransceiver->FacebookConnect(m_connectParameters);
    } else {
        m_loginTransceiver->Connect(m_connectParameters);
    }
}

void NetComp::PumpAccountLogin()
{
    if (!m_loginTransceiver) {
        return;
    }
    Qv2::QvLoginTransceiver& login = *m_loginTransceiver;
    login.MainProcess();
    if (login.IsGranted() && login.IsTargetReceived()) {
        RequestState(STATE_ACCOUNT_LOGIN_L2);
    }
    const Qv2::QvLoginTransceiver::ConnectState status = login.GetConnectState();
    // An attempt that ran out of retries has failed as surely as one that
    // failed outright, and would otherwise hold the machine here for good.
    if (status == Qv2::QvLoginTransceiver::CS_CONNECT_FAILED ||
        status == Qv2::QvLoginTransceiver::CS_RETRIES_EXHAUSTED) {
        SetErrorText(kErrorLoginL1);
        RequestState(STATE_CONNECT_FAILED);
    }
    if (status == Qv2::QvLoginTransceiver::CS_ACCESS_DENIED || login.IsNeedsVerification()) {
        m_denyReason = static_cast<std::int32_t>(login.GetDenyReason());
        RequestState(STATE_ACCESS_DENIED);
    }
}

void NetComp::CopyGrantedTransfer()
{
    if (!m_loginTransceiver) {
        return;
    }
    const Qv2::ConnectParameters& granted = m_loginTransceiver->GetConnectParameters();
    m_connectParameters.userName = UpToNul(granted.userName);
    m_connectParameters.password = UpToNul(granted.password);
    m_connectParameters.server = granted.server;
    m_connectParameters.port = granted.port;
    m_connectParameters.checkKey = granted.checkKey;
    m_userNameIsCode = false;
    m_loginTransceiver->Disconnect();
}

void NetComp::PumpTransferClose()
{
    if (!m_loginTransceiver) {
        return;
    }
    m_loginTransceiver->MainProcess();
    if (m_loginTransceiver->GetConnectState() != Qv2::QvLoginTransceiver::CS_DISCONNECTED) {
        return;
    }
    ReleaseSession(true);
    auto listener = std::make_shared<SessionListener>(weak_from_this());
    // The session keeps its listener until its threads have stopped, also
    // while service or game clients keep the session after this component.
    std::shared_ptr<Qv2::IUserClient> session = Qv2::IUserClient::Create(listener, false);
    listener->SetSession(session.get());
    m_sessionListener = listener;
    std::atomic_store(&m_userClient, session);
    RequestState(STATE_SESSION_CONNECTING);
    session->Connect(m_connectParameters);
}

void NetComp::ConnectedActions()
{
    std::shared_ptr<ModuleMgr> modules = Baal::GetInstance()->GetModuleMgr();
    if (modules) {
        LuaBind::LuaRef launch = modules->GetLuaFunc(kLaunchFromUrl);
        const std::string url = Baal::GetInstance()->GetSchemesData();
        if (launch.IsFunction() && !url.empty()) {
            // Emptied even when the script fails, so a reconnection does not
            // hand the same URL over again.
            Baal::GetInstance()->SetSchemesData("");
            try {
                launch(url);
            } catch (const std::exception& e) {
                ReportLuaError(kLaunchFromUrl, e);
            }
        }
    }
    m_accessDeniedCount = 0;
    CallLua("OnConnected");
    QueryLcEncode([](const std::string& lc) { NetCross::OnConnected(lc); });
    if (std::shared_ptr<CoreStrategy> core = Baal::GetInstance()->GetCoreStrategy()) {
        try {
            core->NotifyOnBaseConnected();
        } catch (const std::exception& e) {
            ReportLuaError("NotifyOnBaseConnected", e);
        }
    }
}

void NetComp::ConnectFailed()
{
    if (std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER)) {
        files->SaveGameData(kKeyLastLoginType, "");
    }
    // The failure is reported now: a session still retrying is stopped, so
    // a late success cannot log in behind the script's back.
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    if (session && !session->IsConnected() && !session->IsDisconnected()) {
        if (m_sessionListener) {
            m_sessionListener->Abandon();
        }
        session->Disconnect();
    }
    const std::string error = GetErrorText();
    CallLua("OnConnectFailed", error);
    RequestState(STATE_IDLE);
    SetErrorText(std::string());
}

void NetComp::CountRefusal()
{
    ++m_accessDeniedCount;
    if (m_accessDeniedCount <= MAX_PLAIN_REFUSALS && m_denyReason != DENY_REASON_VERIFY_AT_ONCE) {
        CallLua("OnAccessDenied", m_denyReason, false);
        RequestState(STATE_IDLE);
    } else {
        RequestState(STATE_VERIFY_CODE);
    }
}

void NetComp::EnterErrorState(NET_STATE state)
{
    const std::string error = GetErrorText();
    switch (state) {
    case STATE_FB_LOGIN_ERROR:
        CallLua("OnFacebookLoginError", error, m_isBackupLogin);
        RequestState(STATE_IDLE);
        break;
    case STATE_LINE_LOGIN_ERROR:
        CallLua("OnLineLoginError", error, m_isBackupLogin);
        RequestState(STATE_IDLE);
        m_lineText.clear();
        m_lc.clear();
        m_isLineLoginOk = false;
        break;
    case STATE_WECHAT_LOGIN_ERROR:
        CallLua("OnWeChatLoginError", error);
        RequestState(STATE_IDLE);
        m_weChatText.clear();
        m_lc.clear();
        m_isWeChatLoginOk = false;
        break;
    case STATE_APPLE_LOGIN_ERROR:
        CallLua("OnAppleLoginError", error, m_isBackupLogin);
        RequestState(error.find(kAppleWebLoginMark) != std::string::npos ? STATE_APPLE_WEB_LOGIN : STATE_IDLE);
        m_lc.clear();
        m_isAppleLoginOk = false;
        break;
    default:
        return;
    }
    SetErrorText(std::string());
    m_isBackupLogin = false;
}

void NetComp::BuildVerifyCodeModel()
{
    m_verifyCodeModel.reset();
    long long port = 0;
    const IVerifyCodeModel::Factory& factory = VerifyCodeModelFactory();
    if (!factory || !ParseDecimal(ReadSetting(SettingXML::TAG_VERIFY_PORT), 0, 65535, port)) {
        // Without a verify-code client the picture can never come: report it
        // as the failure to reach the verify servers.
        SetErrorText(kErrorVerifyConnect);
        RequestState(STATE_CONNECT_FAILED);
        return;
    }
    std::vector<VerifyConnectEntry> servers;
    servers.push_back(VerifyConnectEntry{ReadSetting(SettingXML::TAG_VERIFY_IP_1), static_cast<std::uint16_t>(port)});
    servers.push_back(VerifyConnectEntry{ReadSetting(SettingXML::TAG_VERIFY_IP_2), static_cast<std::uint16_t>(port)});
    m_verifyCodeModel = factory(this, servers);
    if (m_verifyCodeModel) {
        m_verifyCodeModel->Reset();
    }
}

void NetComp::PumpVerifyCode(NET_STATE state)
{
    if (!m_verifyCodeModel) {
        return;
    }
    IVerifyCodeModel& model = *m_verifyCodeModel;
    model.MainProcess();
    const int modelState = model.GetState();
    if (state == STATE_VERIFY_CODE) {
        if (modelState == IVerifyCodeModel::STATE_CONNECT_FAILED) {
            SetErrorText(kErrorVerifyConnect);
            RequestState(STATE_CONNECT_FAILED);
        } else if (modelState == IVerifyCodeModel::STATE_PICTURE_RECEIVED) {
            model.ConvertVerifyCodeToImageAndWriteToFile();
            const std::string path = Engine::FileUtils::GetInstance().GetWritablePath() + VERIFY_CODE_FILE;
            CallLua("OnAccessDenied", m_denyReason, true, path);
            RequestState(STATE_VERIFY_CODE_INPUT);
        }
    } else if (state == STATE_VERIFY_CODE_CHECK) {
        if (modelState == IVerifyCodeModel::STATE_VERIFY_PASSED) {
            const IVerifyCodeModel::Ticket ticket = model.GetTicket();
            m_connectParameters.checkKey = model.GetCheckKey();
            m_transferRequest.verifyResult = ticket.result;
            std::memcpy(m_transferRequest.verifyTicket, ticket.ticket, sizeof(m_transferRequest.verifyTicket));
            std::memcpy(m_transferRequest.verifyTail, ticket.tail, sizeof(m_transferRequest.verifyTail));
            RequestState(STATE_ACCOUNT_LOGIN_L0);
        } else if (modelState == IVerifyCodeModel::STATE_VERIFY_FAILED) {
            m_denyReason = DENY_REASON_VERIFY_FAILED;
            RequestState(STATE_ACCESS_DENIED);
        }
    }
}

void NetComp::PumpGuestLogin()
{
    std::string lc;
    if (m_guestRequest && m_guestRequest->GetUserLC(lc)) {
        StartLoginByLcFromState(lc);
    }
}

void NetComp::Disconnected()
{
    RequestState(STATE_IDLE);
    NetCross::OnDisconnected();
    if (std::shared_ptr<CoreStrategy> core = Baal::GetInstance()->GetCoreStrategy()) {
        try {
            core->NotifyOnBaseDisconnected(GetDisconnectReasonForLua());
        } catch (const std::exception& e) {
            ReportLuaError("NotifyOnBaseDisconnected", e);
        }
    }
}

// ---------------------------------------------------------------------------
// Queries

std::shared_ptr<Qv2::IUserClient> NetComp::GetUserClient() const
{
    return std::atomic_load(&m_userClient);
}

bool NetComp::IsConnected()
{
    return m_state.GetState() == STATE_LOGGED_IN;
}

bool NetComp::IsConnected() const
{
    return m_state.GetState() == STATE_LOGGED_IN;
}

std::uint32_t NetComp::GetAccountIdForJava()
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    return session ? session->GetAccountId() : 0;
}

ISessionForJava::SessionFacts NetComp::GetSessionFactsForJava()
{
    SessionFacts facts;
    if (std::shared_ptr<Qv2::IUserClient> session = GetUserClient()) {
        facts.hasSession = true;
        facts.userName = session->GetUserName();
        facts.nickname = Utf8(session->GetNickname());
        facts.accountId = session->GetAccountId();
    }
    return facts;
}

std::int32_t NetComp::GetDisconnectReasonForLua() const
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    // The session reports the drop while it is still winding down.
    if (session && (session->IsDisconnected() || session->IsDisconnecting())) {
        return static_cast<std::int32_t>(session->GetDisconnectReason());
    }
    return -1;
}

void NetComp::QueryLcEncode(LcCallback fn)
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    if (!session) {
        return;
    }
    if (fn) {
        m_lcCallbacks.push_back(std::move(fn));
    }
    if (!m_isQueryingLc) {
        const Qv2::ConnectParameters parameters = session->GetConnectParameters();
        session->QueryLcEncode(static_cast<unsigned char>(parameters.gameId & 0xFF), false);
        m_isQueryingLc = true;
    }
}

void NetComp::ReqLcCodeForLua(LuaBind::LuaRef fn)
{
    if (!GetUserClient()) {
        return;
    }
    QueryLcEncode([fn](const std::string& lc) {
        if (fn.IsFunction()) {
            fn(lc);
        }
    });
}

void NetComp::RunLcWaiters(const std::string& lc)
{
    // Waiters added by a waiter run in this walk with the same code; the
    // list is emptied even when one fails, so later queries go out.
    struct Finish {
        NetComp& self;
        ~Finish()
        {
            self.m_lcCallbacks.clear();
            self.m_isQueryingLc = false;
        }
    } finish{*this};
    for (std::size_t i = 0; i < m_lcCallbacks.size(); ++i) {
        LcCallback waiter = m_lcCallbacks[i];
        if (!waiter) {
            continue;
        }
        try {
            waiter(lc);
        } catch (const std::exception& e) {
            ReportLuaError("ReqLcCode", e);
            return;
        }
    }
}

void NetComp::FindThemesForLua(LuaBind::LuaRef fn)
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    if (!session) {
        return;
    }
    std::weak_ptr<NetComp> weak = weak_from_this();
    m_themeCallbacks.push_back([weak, fn] {
        std::shared_ptr<NetComp> self = weak.lock();
        if (self && fn.IsFunction()) {
            fn(self->MakeThemeTable(fn.State()));
        }
    });
    if (!m_isFindingThemes) {
        session->FindThemes(ReadSetting(SettingXML::TAG_INIT_GAME_NAME));
        m_isFindingThemes = true;
    }
}

void NetComp::RunThemeWaiters()
{
    std::vector<ThemeCallback> waiters;
    waiters.swap(m_themeCallbacks);
    m_isFindingThemes = false;
    for (const ThemeCallback& waiter : waiters) {
        try {
            waiter();
        } catch (const std::exception& e) {
            ReportLuaError("FindThemes", e);
            return;
        }
    }
}

void NetComp::OnLineLoginFuncCheckResult(bool available)
{
    m_isLineLoginAvailable = available;
}

void NetComp::OnWeChatLoginFuncCheckResult(bool available)
{
    m_isWeChatLoginAvailable = available;
}

std::shared_ptr<NetComp> NetComp::GetCompForLua()
{
    return FindComp<NetComp>(COMP_ID_NET);
}

std::string NetComp::GetSessionInitGameName() const
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    return m_sessionInitGameName;
}

Qv2::ConnectParameters NetComp::GetConnectParametersForTest() const
{
    return m_connectParameters;
}

// ---------------------------------------------------------------------------
// Login records

std::string NetComp::ReadSetting(const char* tag)
{
    std::shared_ptr<Environment> environment = FindComp<Environment>(COMP_ID_ENVIRONMENT);
    std::shared_ptr<SettingXML> setting = environment ? environment->GetSetting() : nullptr;
    return setting ? setting->GetTagData(tag) : std::string();
}

NetComp::LoginSettings NetComp::ReadLoginSettings()
{
    LoginSettings settings;
    long long number = 0;
    const std::string port = ReadSetting(SettingXML::TAG_LOGIN_PORT);
    if (!ParseDecimal(port, 0, 65535, number)) {
        throw std::invalid_argument("loginPort setting is not a port number");
    }
    settings.port = static_cast<std::uint16_t>(number);
    if (!ParseDecimal(ReadSetting(SettingXML::TAG_GAME_ID), SHRT_MIN, SHRT_MAX, number)) {
        throw std::invalid_argument("gameId setting is not a number");
    }
    settings.gameId = static_cast<std::int16_t>(number);
    settings.server = Nodrik::IpAddress(ReadSetting(SettingXML::TAG_LOGIN_IP));
    settings.initGameName = ReadSetting(SettingXML::TAG_INIT_GAME_NAME);
    if (std::shared_ptr<ISessionDevice> device = SessionDeviceOf(FindComp<IComp>(COMP_ID_DEVICE_UTILITY))) {
        settings.userClientType = device->GetUserClientType(true);
        settings.version = device->GetVersion();
        settings.deviceId = device->GetDeviceId(false);
    }
    return settings;
}

void NetComp::FillTransferRequest(std::uint32_t loginType, const LoginSettings& settings)
{
    // The verify ticket (bytes 4 to 71) stays as the last verification left it.
    m_transferRequest.loginType = loginType;
    m_transferRequest.gameId = settings.gameId;
    m_transferRequest.userClientType = static_cast<std::uint16_t>(settings.userClientType & 0xFFFF);
    m_transferRequest.flag = 0;
    m_transferRequest.SetApplicationVersion(settings.version);
    m_transferRequest.SetDeviceId(settings.deviceId);
}

void NetComp::FillAccountRecords(const std::string& account, const std::string& password, const LoginSettings& settings)
{
    Qv2::ConnectParameters parameters;
    parameters.userName = account;
    parameters.password = password;
    parameters.server = settings.server;
    parameters.port = settings.port;
    parameters.initGameName = settings.initGameName;
    parameters.gameId = settings.gameId;
    parameters.userClientType = settings.userClientType;
    parameters.registrationFlag = 0;
    parameters.checkKey = 0;
    parameters.reconnectInterval = kReconnectIntervalMs;
    parameters.reconnectRetries = 0;
    parameters.loginType = kLoginTypeAccountTransfer;
    m_connectParameters = parameters;
    m_userNameIsCode = false;
    FillTransferRequest(kLoginTypeAccountTransfer, settings);
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_sessionInitGameName = settings.initGameName;
}

Qv2::ConnectParameters NetComp::ConvertToConnectParamFromFBLc(const std::string& lc)
{
    Qv2::ConnectParameters parameters;
    parameters.reconnectInterval = 0;
    parameters.reconnectRetries = 0;
    long long kind = 0;
    if (!ParseDecimal(lc.substr(0, 2), 0, 99, kind)) {
        kind = 0;
    }
    parameters.loginType = kind == kLcKindAccountCode ? kLcLoginTypeAccountCode : static_cast<std::uint32_t>(kind);
    std::string name;
    name.reserve(kLcBytes + 1);
    for (std::size_t i = 0; i < kLcBytes; ++i) {
        const std::size_t at = 2 + 2 * i;
        const char high = at < lc.size() ? lc[at] : '0';
        const char low = at + 1 < lc.size() ? lc[at + 1] : '0';
        name.push_back(static_cast<char>((FileManager::CharHexToInt(high) << 4) | FileManager::CharHexToInt(low)));
    }
    name.push_back('\0');
    parameters.userName = name;
    return parameters;
}

bool NetComp::FillLcRecords(const std::string& lc)
{
    const LoginSettings settings = ReadLoginSettings();
    m_lc = lc;
    Qv2::ConnectParameters parameters = ConvertToConnectParamFromFBLc(lc);
    parameters.server = settings.server;
    parameters.port = settings.port;
    parameters.gameId = settings.gameId;
    parameters.userClientType = settings.userClientType;
    parameters.initGameName = settings.initGameName;
    parameters.reconnectInterval = kReconnectIntervalMs;
    parameters.reconnectRetries = 0;
    parameters.registrationFlag = 0;
    m_connectParameters = parameters;
    m_userNameIsCode = true;
    FillTransferRequest(parameters.loginType, settings);
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_sessionInitGameName = settings.initGameName;
    return true;
}

// ---------------------------------------------------------------------------
// Starters

void NetComp::StartLoginByAccount(std::string account, std::string password, std::string code)
{
    const NET_STATE state = m_state.GetState();
    if (state != STATE_IDLE && state != STATE_VERIFY_CODE_INPUT) {
        return;
    }
    long long verifyCode = 0;
    if (state == STATE_VERIFY_CODE_INPUT && !ParseDecimal(code, INT_MIN, INT_MAX, verifyCode)) {
        throw std::invalid_argument("verify code is not a number");
    }
    const LoginSettings settings = ReadLoginSettings();
    FillAccountRecords(account, password, settings);
    m_loginType = LOGIN_TYPE_ACCOUNT;
    if (state == STATE_VERIFY_CODE_INPUT) {
        // A verify connection that closed while the player typed sends
        // nothing: no result would come, so a new picture is fetched instead.
        const bool sent =
            m_verifyCodeModel && m_verifyCodeModel->RequestToVerifyPic(account, static_cast<int>(verifyCode));
        RequestState(sent ? STATE_VERIFY_CODE_CHECK : STATE_VERIFY_CODE);
    } else {
        RequestState(STATE_ACCOUNT_LOGIN_L0);
    }
}

void NetComp::StartLoginByLc(std::string lc)
{
    if (lc.empty()) {
        std::string error;
        if (std::shared_ptr<ISessionDevice> device = SessionDeviceOf(FindComp<IComp>(COMP_ID_DEVICE_UTILITY))) {
            error = device->GetLastErrorText();
        }
        SetErrorText(error);
        RequestState(STATE_CONNECT_FAILED);
        return;
    }
    switch (m_state.GetState()) {
    case STATE_FB_GOT_LC:
    case STATE_LINE_GOT_LC:
    case STATE_WECHAT_GOT_LC:
    case STATE_APPLE_GOT_LC:
    case STATE_APPLE_WEB_LOGIN:
    case STATE_YAHOO_LOGIN:
    case STATE_GUEST_LOGIN:
        break;
    default:
        return;
    }
    if (!IsLoginCodeForm(lc)) {
        // An error page or a refusal taken as a code: never sent as a login.
        SetErrorText(kErrorInvalidLc);
        RequestState(STATE_CONNECT_FAILED);
        return;
    }
    FillLcRecords(lc);
    RequestState(STATE_ACCOUNT_LOGIN_L0);
}

void NetComp::StartLoginByLcFromState(const std::string& lc)
{
    try {
        StartLoginByLc(lc);
    } catch (const std::exception& e) {
        // A bad setting must not leave the frame: it fails like a connect.
        SetErrorText(e.what());
        RequestState(STATE_CONNECT_FAILED);
    }
}

void NetComp::StartGuestLogin(bool web)
{
    const NET_STATE state = m_state.GetState();
    if (state != STATE_IDLE && state != STATE_VERIFY_CODE_INPUT) {
        return;
    }
    m_guestRequest = std::make_shared<GuestRequest>();
    m_guestRequest->RequestUserLC(web);
    m_loginType = LOGIN_TYPE_GUEST;
    RequestState(STATE_GUEST_LOGIN);
}

void NetComp::StartYahooLogin()
{
    if (m_state.GetState() != STATE_IDLE) {
        return;
    }
    m_loginType = LOGIN_TYPE_YAHOO;
    RequestState(STATE_YAHOO_LOGIN_START);
}

void NetComp::StartAutoLogin(bool web)
{
    if (m_state.GetState() != STATE_IDLE) {
        return;
    }
    std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
    if (!files) {
        return;
    }
    const std::string road = files->LoadGameData(kKeyLastLoginType);
    if (road == "facebook") {
        StartLoginByFB();
    } else if (road == "ludrava") {
        std::string account;
        std::string password;
        LoadLastLoginInfo(account, password);
        if (!account.empty() && !password.empty()) {
            StartLoginByAccount(account, password, "0");
        } else {
            files->SaveGameData(kKeyLastLoginType, "");
        }
    } else if (road == "guest") {
        StartGuestLogin(web);
    } else if (road == "yahoo") {
        StartYahooLogin();
    } else if (road == "line") {
        StartLineLogin();
    } else if (road == "wechat") {
        StartWeChatLogin();
    } else if (road == "apple") {
        StartAppleLogin();
    }
}

void NetComp::StopAppleWebLogin()
{
    if (m_state.GetState() != STATE_APPLE_WEB_LOGIN) {
        return;
    }
    m_lc.clear();
    m_isAppleLoginOk = false;
    SetErrorText(std::string());
    m_isBackupLogin = false;
    RequestState(STATE_IDLE);
}

void NetComp::OnYahooLoginFailed()
{
    RequestState(STATE_YAHOO_LOGIN_FAILED);
}

void NetComp::StartBackupLogin()
{
    RequestState(STATE_BACKUP_LOGIN);
}

// ---------------------------------------------------------------------------
// Saved login data

void NetComp::SaveAccountAndPassward(std::string account, std::string password)
{
    std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
    if (!files) {
        return;
    }
    files->SaveGameData(kKeyLoginAccount, account);
    files->SaveGameData(kKeyLoginPassword, Engine::KeyStore::GetInstance().Protect(password));
    files->SaveGameData(kKeyBase64Encode, "");
}

void NetComp::LoadLastLoginInfo(std::string& account, std::string& password)
{
    account.clear();
    password.clear();
    std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
    if (!files) {
        return;
    }
    account = files->LoadGameData(kKeyLoginAccount);
    const std::string stored = files->LoadGameData(kKeyLoginPassword);
    if (files->LoadGameData(kKeyBase64Encode) == "true") {
        // An older saved form: move it into the key store now.
        try {
            password = Nodrik::Base64Decode(stored);
        } catch (const std::exception&) {
            password.clear();
        }
        files->SaveGameData(kKeyLoginPassword, Engine::KeyStore::GetInstance().Protect(password));
        files->SaveGameData(kKeyBase64Encode, "");
        return;
    }
    if (!stored.empty()) {
        Engine::KeyStore::GetInstance().Unprotect(stored, password);
    }
}

bool NetComp::IsDirectLogin() const
{
    if (m_state.GetState() != STATE_IDLE) {
        return false;
    }
    std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
    return files && !files->LoadGameData(kKeyLastLoginType).empty();
}

// ---------------------------------------------------------------------------
// Social roads

void NetComp::StartLoginByFB()
{
    const NET_STATE state = m_state.GetState();
    if (state != STATE_IDLE && state != STATE_VERIFY_CODE_INPUT) {
        return;
    }
    m_loginType = LOGIN_TYPE_FACEBOOK;
    RequestState(STATE_FB_LOGIN);
    m_friends.clear();
    std::weak_ptr<NetComp> weak = weak_from_this();
    const std::uint32_t road = m_roadGeneration;
    const bool started = FacebookCross::startLogin(
        [weak, road](bool ok, const std::string& message, const std::string& code) {
            std::shared_ptr<NetComp> self = weak.lock();
            if (self && self->m_roadGeneration == road) {
                self->OnFBLoginResult(ok, message, code);
            }
        },
        [weak](const std::vector<std::string>& names, const std::vector<std::string>& picUrls) {
            if (std::shared_ptr<NetComp> self = weak.lock()) {
                self->OnFBGetFriendsResult(names, picUrls);
            }
        },
        [weak](int count) {
            if (std::shared_ptr<NetComp> self = weak.lock()) {
                self->OnFBInviteFriendSuccess(count);
            }
        });
    if (!started) {
        OnFBLoginResult(false, "call Func Error", "CALL_FUNC_ERROR");
    }
}

void NetComp::StartLineLogin()
{
    if (m_state.GetState() != STATE_IDLE) {
        return;
    }
    m_loginType = LOGIN_TYPE_LINE;
    if (m_isLineLoginOk && !m_lineText.empty()) {
        RequestLcWithLineToken();
        return;
    }
    RequestState(STATE_LINE_LOGIN_CHECK);
    // The result comes back to this component through the LINE native.
    std::weak_ptr<NetComp> weak = weak_from_this();
    OnLineLoginFuncCheckResult(LineCross::StartLineLogin(
        ReadSetting(SettingXML::TAG_LINE_ID), [weak](bool ok, const std::string& text, const std::string& code) {
            if (std::shared_ptr<NetComp> self = weak.lock()) {
                self->OnLineLoginResult(ok, text, code);
            }
        }));
}

void NetComp::StartWeChatLogin()
{
    if (m_state.GetState() != STATE_IDLE) {
        return;
    }
    if (m_isWeChatLoginOk && !m_weChatText.empty()) {
        m_weChatText.clear();
    }
    m_loginType = LOGIN_TYPE_WECHAT;
    RequestState(STATE_WECHAT_LOGIN_CHECK);
    std::weak_ptr<NetComp> weak = weak_from_this();
    const std::uint32_t road = m_roadGeneration;
    OnWeChatLoginFuncCheckResult(WeChatCross::StartWeChatLogin(ReadSetting(SettingXML::TAG_WECHAT_ID),
                                                               [weak, road](bool ok, const std::string& text) {
                                                                   std::shared_ptr<NetComp> self = weak.lock();
                                                                   if (self && self->m_roadGeneration == road) {
                                                                       self->OnWeChatLoginResult(ok, text);
                                                                   }
                                                               }));
}

void NetComp::StartAppleLogin()
{
    if (m_state.GetState() != STATE_IDLE) {
        return;
    }
    m_loginType = LOGIN_TYPE_APPLE;
    RequestState(STATE_APPLE_LOGIN_CHECK);
    if (!m_lc.empty()) {
        m_isAppleLoginStarted = true;
        RequestState(STATE_LINE_GOT_LC);
        return;
    }
    std::weak_ptr<NetComp> weak = weak_from_this();
    const std::uint32_t road = m_roadGeneration;
    m_isAppleLoginStarted = m_appleCross.StartAppleLogin(
        [weak, road](bool ok, const std::string& code, const std::string& familyName, const std::string& givenName,
                     const std::string& email, const std::string& error) {
            std::shared_ptr<NetComp> self = weak.lock();
            if (self && self->m_roadGeneration == road) {
                self->OnAppleLoginResult(ok, code, familyName, givenName, email, error);
            }
        });
}

void NetComp::OnFBLoginResult(bool ok, const std::string& message, const std::string& code)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_isFbLoginOk = ok;
    m_errorText = message;
    m_lastErrorCode = code;
    RequestState(STATE_FB_LOGIN_RESULT);
}

void NetComp::OnLineLoginResult(bool ok, const std::string& text, const std::string& code)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    // The result comes through the LINE native without a token of its road:
    // one that finds no LINE login waiting (a scene change ended it) starts nothing.
    const NET_STATE state = m_state.GetState();
    if (state != STATE_LINE_LOGIN_CHECK && state != STATE_LINE_LOGIN) {
        return;
    }
    m_isLineLoginOk = ok;
    m_lineText = text;
    m_lastErrorCode = code;
    RequestState(STATE_LINE_LOGIN_RESULT);
}

void NetComp::OnWeChatLoginResult(bool ok, const std::string& text)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_isWeChatLoginOk = ok;
    m_weChatText = text;
    RequestState(STATE_WECHAT_LOGIN_RESULT);
}

void NetComp::OnAppleLoginResult(bool ok, const std::string& code, const std::string& familyName,
                                 const std::string& givenName, const std::string& email, const std::string& error)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_isAppleLoginOk = ok;
    m_appleLoginInfo = AppleLoginInfo{code, familyName, givenName, email};
    m_lastErrorCode = error;
    RequestState(STATE_APPLE_LOGIN_RESULT);
}

void NetComp::OnFBLoginSuccess()
{
    RequestFbAuthCheck();
}

void NetComp::OnFBLoginFailed()
{
    RequestState(STATE_FB_LOGIN_ERROR);
}

void NetComp::OnLineLoginSuccess()
{
    RequestLcWithLineToken();
}

void NetComp::OnLineLoginFailed()
{
    RequestState(STATE_LINE_LOGIN_ERROR);
}

void NetComp::OnWeChatLoginSuccess()
{
    RequestLcWithWeChatToken();
}

void NetComp::OnWeChatLoginFailed()
{
    RequestState(STATE_WECHAT_LOGIN_ERROR);
}

void NetComp::OnAppleLoginSuccess()
{
    RequestLcWithAppleToken();
}

void NetComp::OnAppleLoginFailed()
{
    SetErrorText(m_lastErrorCode);
    RequestState(STATE_APPLE_LOGIN_ERROR);
}

void NetComp::BackupChoice()
{
    std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
    const std::string road = files ? files->LoadGameData(kKeyLastLoginType) : std::string();
    if (road == "facebook") {
        m_loginType = LOGIN_TYPE_FACEBOOK;
    } else if (road == "line") {
        m_loginType = LOGIN_TYPE_LINE;
    } else if (road == "apple") {
        m_loginType = LOGIN_TYPE_APPLE;
    }
    NET_STATE errorState;
    switch (m_loginType) {
    case LOGIN_TYPE_FACEBOOK:
        errorState = STATE_FB_LOGIN_ERROR;
        break;
    case LOGIN_TYPE_LINE:
        errorState = STATE_LINE_LOGIN_ERROR;
        break;
    case LOGIN_TYPE_APPLE:
        errorState = STATE_APPLE_LOGIN_ERROR;
        break;
    default:
        RequestState(STATE_IDLE);
        m_lc.clear();
        SetErrorText(std::string());
        return;
    }
    if (!files || files->LoadGameData(kKeyLastLoginAccount).empty()) {
        m_isBackupLogin = true;
        RequestState(errorState);
        return;
    }
    SendBackupRequest(m_loginType == LOGIN_TYPE_FACEBOOK ? LoginRoad::FACEBOOK
                      : m_loginType == LOGIN_TYPE_LINE   ? LoginRoad::LINE
                                                         : LoginRoad::APPLE);
}

void NetComp::OnFBGetFriendsResult(const std::vector<std::string>& names, const std::vector<std::string>& picUrls)
{
    // Java threads deliver here; the list and Lua are the main thread's.
    PostTask([names, picUrls](NetComp& self) {
        self.m_friends.clear();
        for (std::size_t i = 0; i < names.size() && i < picUrls.size(); ++i) {
            self.m_friends.push_back(FriendsInfo{names[i], picUrls[i]});
        }
        self.CallFriendsTable("OnFBGetFriendsResult", static_cast<std::int64_t>(self.m_friends.size()));
    });
}

void NetComp::OnFBInviteFriendSuccess(int count)
{
    PostTask([count](NetComp& self) {
        self.m_invitedFriendCount = count;
        self.CallFriendsTable("OnFBInviteFriendsResult", count);
    });
}

template <class... Args>
void NetComp::CallFriendsTable(const char* name, const Args&... args)
{
    if (!m_isFriendsCallbackRegistered) {
        return;
    }
    try {
        LuaBind::LuaRef function = m_friendsCallbackTable.Get(name);
        if (function.IsFunction()) {
            function(m_friendsCallbackTable, args...);
        }
    } catch (const std::exception& e) {
        ReportLuaError(name, e);
    }
}

void NetComp::ClearLastLoginType()
{
    std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
    if (!files) {
        return;
    }
    if (files->LoadGameData(kKeyLastLoginType) == "facebook") {
        FacebookCross::startLogout();
    }
    files->SaveGameData(kKeyLastLoginType, "");
}

void NetComp::FacebookGetFriends()
{
    if (m_loginType == LOGIN_TYPE_FACEBOOK) {
        FacebookCross::FacebookGetFriends();
    }
}

int NetComp::GetFBFriendsForLua(lua_State* L)
{
    LuaBind::LuaRef list = LuaBind::LuaRef::NewTable(L);
    if (m_loginType == LOGIN_TYPE_FACEBOOK) {
        int index = 1;
        for (const FriendsInfo& friendInfo : m_friends) {
            LuaBind::LuaRef entry = LuaBind::LuaRef::NewTable(L);
            entry.RawSet("name", friendInfo.name);
            entry.RawSet("picUrl", friendInfo.picUrl);
            list.RawSet(index++, entry);
        }
    }
    list.Push(L);
    return 1;
}

void NetComp::SendFBInviteFriends(LuaBind::LuaRef list)
{
    const std::size_t count = list.IsTable() ? list.Length() : 0;
    if (count == 0) {
        return;
    }
    std::vector<std::string> ids;
    for (std::size_t i = 1; i <= count; ++i) {
        LuaBind::LuaRef element = list.RawGet(static_cast<int>(i));
        if (!element.IsString() && !element.IsNumber()) {
            throw LuaBind::ArgError(2, "friend " + std::to_string(i) + ": string expected, got " + element.ToString());
        }
        ids.push_back(element.Cast<std::string>());
    }
    FacebookCross::SendFBInviteFriends(ids.data(), static_cast<int>(ids.size()));
}

void NetComp::FBFriendsCallback(LuaBind::LuaRef table)
{
    m_isFriendsCallbackRegistered = false;
    if (!table.IsTable() || !table.Get("OnFBGetFriendsResult").IsFunction() ||
        !table.Get("OnFBInviteFriendsResult").IsFunction()) {
        return;
    }
    m_friendsCallbackTable = table;
    m_isFriendsCallbackRegistered = true;
}

void NetComp::PostToFBWallForLua(LuaBind::LuaRef table, std::string t1, std::string t2, std::string t3, std::string t4,
                                 std::string t5)
{
    if (table.IsTable() && table.Get("OnFBPostWallResult").IsFunction()) {
        m_postWallCallback = [table](bool ok) {
            LuaBind::LuaRef function = table.Get("OnFBPostWallResult");
            if (function.IsFunction()) {
                function(table, ok);
            }
        };
    }
    // The result may come on a Java thread: the table is only touched on the
    // main thread, and not at all once the component is gone.
    std::weak_ptr<NetComp> weak = weak_from_this();
    std::function<void(bool)> callback = m_postWallCallback;
    FacebookCross::PostToFBWall(t1.c_str(), t2.c_str(), t3.c_str(), t4.c_str(), t5.c_str(), [weak, callback](bool ok) {
        std::shared_ptr<NetComp> self = weak.lock();
        if (!self || !callback) {
            return;
        }
        self->PostTask([callback, ok](NetComp& main) {
            try {
                callback(ok);
            } catch (const std::exception& e) {
                main.ReportLuaError("OnFBPostWallResult", e);
            }
        });
    });
}

void NetComp::SharePicToFBWallForLua(std::string first, std::string second)
{
    FacebookCross::SharePicToFBWall(first.c_str(), second.c_str());
}

void NetComp::ShareToLineForLua(std::string first, std::string second)
{
    LineCross::ShareMsg(first, second);
}

// ---------------------------------------------------------------------------
// Lua interface

void NetComp::RegiterCallback(LuaBind::LuaRef table)
{
    m_isCallbackRegistered = false;
    if (!table.IsTable()) {
        return;
    }
    static const char* const kRequired[] = {"OnConnected",          "OnConnectFailed",  "OnAccessDenied",
                                            "OnFacebookLoginError", "OnLineLoginError", "OnYahooLoginStart",
                                            "OnWeChatLoginError",   "OnAppleLoginError"};
    for (const char* name : kRequired) {
        if (!table.Get(name).IsFunction()) {
            return;
        }
    }
    m_callbackTable = table;
    m_isCallbackRegistered = true;
}

int NetComp::GetLastLoginInfo(lua_State* L)
{
    std::string account;
    std::string password;
    LoadLastLoginInfo(account, password);
    LuaBind::LuaRef table = LuaBind::LuaRef::NewTable(L);
    table.RawSet("account", account);
    table.RawSet("password", password);
    table.Push(L);
    return 1;
}

int NetComp::GetMoneyForLua(lua_State* L)
{
    std::uint32_t type = 1;
    if (!lua_isnoneornil(L, 2)) {
        type = static_cast<std::uint32_t>(LuaBind::Stack<std::int64_t>::Get(L, 2));
    }
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    const std::int64_t money = session ? session->GetMoney(static_cast<Qv2::CurrencyType>(type)) : 0;
    LuaBind::Push(L, money);
    return 1;
}

std::string NetComp::GetNicknameForLua()
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    return session ? Utf8(session->GetNickname()) : std::string();
}

std::uint32_t NetComp::GetAccountIdForLua()
{
    return GetAccountIdForJava();
}

std::uint32_t NetComp::GetNetworkQualityForLua()
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    return session ? session->GetNetworkQuality() : 2;
}

LuaBind::LuaRef NetComp::MakeThemeTable(lua_State* L)
{
    LuaBind::LuaRef list = LuaBind::LuaRef::NewTable(L);
    Nodrik::Mutex::scoped_lock lock(m_themesMutex);
    int index = 1;
    for (const Qv2::ThemeInfo& theme : m_themes) {
        LuaBind::LuaRef entry = LuaBind::LuaRef::NewTable(L);
        entry.RawSet("themeName", theme.themeName);
        entry.RawSet("themeTitle", Utf8(theme.themeTitle));
        entry.RawSet("themeDesc", Utf8(theme.themeDesc));
        entry.RawSet("maxPlayers", theme.maxPlayers);
        entry.RawSet("numPlayers", theme.numPlayers);
        entry.RawSet("maxRooms", theme.maxRooms);
        entry.RawSet("numPlayingRooms", theme.numPlayingRooms);
        entry.RawSet("gameServerType", theme.gameServerType);
        std::string status = "{}";
        if (theme.customStatus.GetSize() != 0) {
            Nodrik::MemoryReader reader(theme.customStatus.GetData(), theme.customStatus.GetSize());
            status = reader.ReadString();
        }
        entry.RawSet("customStatus", status);
        list.RawSet(index++, entry);
    }
    return list;
}

int NetComp::GetAllThemeInfoForLua(lua_State* L)
{
    MakeThemeTable(L).Push(L);
    return 1;
}

std::uint32_t NetComp::GetCheckKeyForLua()
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    return session ? session->GetConnectParameters().checkKey : 0;
}

int NetComp::GetUserStatusForLua(lua_State* L)
{
    LuaBind::LuaRef table = LuaBind::LuaRef::NewTable(L);
    if (std::shared_ptr<Qv2::IUserClient> session = GetUserClient()) {
        const Qv2::UserStatus status = session->GetUserStatus();
        table.RawSet("verified", status.verified);
        table.RawSet("bonusPoints", static_cast<std::int64_t>(status.bonusPoints));
        table.RawSet("depositTimes", static_cast<std::int64_t>(status.depositTimes));
        table.RawSet("depositRepayPoints", static_cast<std::int64_t>(status.depositRepayPoints));
        table.RawSet("monthlyFeed", status.monthlyFeed);
        table.RawSet("monthlyFeedExpires", status.monthlyFeedExpires.ToString());
        table.RawSet("vipLevel", static_cast<std::int64_t>(status.vipLevel));
        table.RawSet("isMute", status.isMute);
        table.RawSet("muteDeadline", status.muteDeadline.ToString());
    }
    table.Push(L);
    return 1;
}

std::string NetComp::GetAccount()
{
    // Until the login server names the account, the user name of a
    // login-code login is the code itself, which scripts must not see.
    return m_userNameIsCode ? std::string() : m_connectParameters.userName;
}

std::uint32_t NetComp::GetVIPForLua()
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    return session ? session->GetVIP() : 0;
}

bool NetComp::IsAlias()
{
    std::shared_ptr<Qv2::IUserClient> session = GetUserClient();
    return session ? session->IsAlias() : false;
}

bool NetComp::IsNetworkConnected()
{
    return NetCross::IsNetworkConnected();
}

void NetComp::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetNetComp", &NetComp::GetCompForLua)
        .BeginClass<NetComp>("NetComp")
        .AddFunction("RegisterCallback", &NetComp::RegiterCallback)
        .AddFunction("IsDirectLogin", &NetComp::IsDirectLogin)
        .AddFunction("StartGuestLogin", &NetComp::StartGuestLogin)
        .AddFunction("StartLoginByAccount", &NetComp::StartLoginByAccount)
        .AddFunction("StartLoginByFB", &NetComp::StartLoginByFB)
        .AddFunction("StartYahooLogin", &NetComp::StartYahooLogin)
        .AddFunction("StartAutoLogin", &NetComp::StartAutoLogin)
        .AddFunction("SaveAccountAndPassward", &NetComp::SaveAccountAndPassward)
        .AddFunction("ClearLastLoginType", &NetComp::ClearLastLoginType)
        .AddFunction("GetMoney", &NetComp::GetMoneyForLua)
        .AddFunction("GetNickname", &NetComp::GetNicknameForLua)
        .AddFunction("GetAccountId", &NetComp::GetAccountIdForLua)
        .AddFunction("GetNetworkQuality", &NetComp::GetNetworkQualityForLua)
        .AddFunction("StartLoginByLc", &NetComp::StartLoginByLc)
        .AddFunction("RegisterMember", &NetComp::RegisterMember)
        .AddFunction("GetLastLoginInfo", &NetComp::GetLastLoginInfo)
        .AddFunction("RegisterNickname", &NetComp::RegisterNickname)
        .AddFunction("RequestRandomNickname", &NetComp::RequestRandomNickname)
        .AddFunction("GetAllThemeInfo", &NetComp::GetAllThemeInfoForLua)
        .AddFunction("GetLoginType", &NetComp::GetLoginType)
        .AddFunction("GetDisconnectReason", &NetComp::GetDisconnectReasonForLua)
        .AddFunction("GetCheckKey", &NetComp::GetCheckKeyForLua)
        .AddFunction("ReqLcCode", &NetComp::ReqLcCodeForLua)
        .AddFunction("OnYahooLoginFailed", &NetComp::OnYahooLoginFailed)
        .AddFunction("FindThemes", &NetComp::FindThemesForLua)
        .AddFunction("GetUserStatus", &NetComp::GetUserStatusForLua)
        .AddFunction("GetAccount", &NetComp::GetAccount)
        .AddFunction("GetVIP", &NetComp::GetVIPForLua)
        .AddFunction("IsAlias", &NetComp::IsAlias)
        .AddFunction("FacebookGetFriends", &NetComp::FacebookGetFriends)
        .AddFunction("GetFBFriendsForLua", &NetComp::GetFBFriendsForLua)
        .AddFunction("SendFBInviteFriends", &NetComp::SendFBInviteFriends)
        .AddFunction("FBFriendsCallback", &NetComp::FBFriendsCallback)
        .AddFunction("PostToFBWallWithCb", &NetComp::PostToFBWallForLua)
        .AddFunction("SharePicToFBWall", &NetComp::SharePicToFBWallForLua)
        .AddFunction("ShareToLine", &NetComp::ShareToLineForLua)
        .AddFunction("StartLineLogin", &NetComp::StartLineLogin)
        .AddFunction("StartWeChatLogin", &NetComp::StartWeChatLogin)
        .AddFunction("IsNetworkConnected", &NetComp::IsNetworkConnected)
        .AddFunction("StartBackupLogin", &NetComp::StartBackupLogin)
        .AddFunction("StartAppleLogin", &NetComp::StartAppleLogin)
        .AddFunction("StopAppleWebLogin", &NetComp::StopAppleWebLogin)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
