#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LuaBind/LuaRef.h"
#include "Nodrik/FiniteState.h"
#include "Nodrik/Mutex.h"
#include "Qv2/ConnectParameters.h"
#include "Qv2/LoginTransferRequest.h"
#include "Qv2/UserClient.h"
#include "Tovera/components/VerifyCodeModel.h"
#include "Tovera/components/WebLoginExchange.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/IProcess.h"
#include "Tovera/core/ISessionState.h"
#include "Tovera/cross/AppleCross.h"
#include "Tovera/cross/ISessionForJava.h"

struct lua_State;

namespace Qv2 {
class QvLoginTransceiver;
}

namespace Tovera {

class GuestRequest;
class TaskQueue;

// The numbered states of the login machine.
enum NET_STATE : std::uint32_t {
    STATE_STOPPED = 0,
    STATE_IDLE = 1,
    STATE_ACCOUNT_LOGIN_L0 = 2,
    STATE_ACCOUNT_LOGIN_L1 = 3,
    STATE_ACCOUNT_LOGIN_L2 = 4,
    STATE_SESSION_CONNECTING = 5,
    STATE_FB_LOGIN = 6,
    STATE_FB_LOGIN_RESULT = 7,
    STATE_FB_AUTH_CHECK = 8,
    STATE_FB_REGISTER = 9,
    STATE_FB_GOT_LC = 10,
    STATE_FB_LOGIN_ERROR = 11,
    STATE_LINE_LOGIN_CHECK = 12,
    STATE_LINE_LOGIN = 13,
    STATE_LINE_LOGIN_RESULT = 14,
    STATE_LINE_REGISTER = 15,
    STATE_LINE_GOT_LC = 16,
    STATE_LINE_LOGIN_ERROR = 17,
    STATE_WECHAT_LOGIN_CHECK = 18,
    STATE_WECHAT_LOGIN = 19,
    STATE_WECHAT_LOGIN_RESULT = 20,
    STATE_WECHAT_REGISTER = 21,
    STATE_WECHAT_GOT_LC = 22,
    STATE_WECHAT_LOGIN_ERROR = 23,
    STATE_APPLE_LOGIN_CHECK = 24,
    STATE_APPLE_LOGIN = 25,
    STATE_APPLE_LOGIN_RESULT = 26,
    STATE_APPLE_REGISTER = 27,
    STATE_APPLE_GOT_LC = 28,
    STATE_APPLE_LOGIN_ERROR = 29,
    STATE_APPLE_WEB_LOGIN = 30,
    STATE_YAHOO_LOGIN_START = 31,
    STATE_YAHOO_LOGIN = 32,
    STATE_YAHOO_LOGIN_FAILED = 33,
    STATE_CONNECTED = 34,
    STATE_LOGGED_IN = 35,
    STATE_CONNECT_FAILED = 36,
    STATE_ACCESS_DENIED = 37,
    STATE_BACKUP_LOGIN = 38,
    STATE_BACKUP_LOGIN_WAIT = 39,
    STATE_VERIFY_CODE = 40,
    STATE_VERIFY_CODE_INPUT = 41,
    STATE_VERIFY_CODE_CHECK = 42,
    STATE_GUEST_LOGIN = 43,
    STATE_DISCONNECTED = 44,
};

// The road of the current login.
enum LoginType : std::uint32_t {
    LOGIN_TYPE_ACCOUNT = 0,
    LOGIN_TYPE_FACEBOOK = 1,
    LOGIN_TYPE_GUEST = 2,
    LOGIN_TYPE_YAHOO = 3,
    LOGIN_TYPE_LINE = 4,
    LOGIN_TYPE_WECHAT = 5,
    LOGIN_TYPE_APPLE = 6,
};

struct AppleLoginInfo {
    std::string code;
    std::string familyName;
    std::string givenName;
    std::string email;
};

struct FriendsInfo {
    std::string name;
    std::string picUrl;
};

// Component 5: owns the platform session every online component borrows
// and runs the whole login as one numbered state machine, one step per
// frame on the main thread.
//
//   net:RegisterCallback(callbacks)                 -- Lua: eight functions
//   net:StartLoginByAccount("alice", secret, "0")   -- states 2, 3, 4, 5, 34, 35
//   auto session = NetComp::GetCompForLua()->GetUserClient();
//
// Other threads (the session's socket and worker threads, Java threads)
// only write their result members and request a state under the state
// lock; Lua is called from the main thread only. Each session gets a
// listener of its own that holds this component weakly, so a session that
// outlives a login (or the component) reaches nothing. A Lua error in a
// callback is traced and the state still makes its exit request.
class NetComp : public Qv2::IUserClientCallbacks,
                public IComp,
                public IProcess,
                public ILuaBridge,
                public VerifyCodeModelCallbacks,
                public ISessionState,
                public ISessionForJava,
                public std::enable_shared_from_this<NetComp> {
public:
    typedef std::function<void(const std::string& lc)> LcCallback;
    typedef std::function<void()> ThemeCallback;

    static const char* const VERIFY_CODE_FILE; // "verifyCode.png"
    static constexpr unsigned int CONNECT_RETRY_DELAY_MS = 1000;
    static constexpr std::int32_t DENY_REASON_VERIFY_AT_ONCE = 34;
    static constexpr std::int32_t DENY_REASON_VERIFY_FAILED = 29;
    static constexpr std::int32_t MAX_PLAIN_REFUSALS = 2;

    NetComp();
    ~NetComp() override;
    NetComp(const NetComp&) = delete;
    NetComp& operator=(const NetComp&) = delete;

    // Session callbacks (session threads).
    void OnConnectFailed(bool& retry, unsigned int& delayMs) override;
    void OnAccessDenied() override;
    void OnConnected() override;
    void OnDisconnected() override;
    void OnServiceEvent(std::shared_ptr<Qv2::ServiceEvent> event) override;
    void OnFoundThemes(const std::vector<Qv2::ThemeInfo>& themes) override;
    void OnReplyCareerStats(const Qv2::CareerStats& stats) override;
    void OnReplyWebPage(const std::string& url, Qv2::WebPageKind kind, bool flag) override;
    void OnReplyLcEncode(const std::string& lc, unsigned char kind, bool flag) override;
    void OnTapjoyState(bool state) override;

    // Component hooks.
    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override;
    bool IsReadyToStop() override;
    void OnStop() override;
    void OnChangeSceneStart(int fromScene, int toScene) override;
    void OnChangeSceneComplete(int scene) override;
    void RegisterLua() override;
    void Process(float dt) override;
    void ConnectFailedWithHSServer() override;

    // Queries.
    std::shared_ptr<Qv2::IUserClient> GetUserClient() const;
    bool IsConnected() override;
    bool IsConnected() const;
    std::uint32_t GetLoginType() const { return m_loginType; }
    // Java threads: read through the atomically held session.
    std::uint32_t GetAccountIdForJava() override;
    SessionFacts GetSessionFactsForJava() override;
    std::int32_t GetDisconnectReasonForLua() const;
    void QueryLcEncode(LcCallback fn);
    void ReqLcCodeForLua(LuaBind::LuaRef fn);
    void FindThemesForLua(LuaBind::LuaRef fn);
    void OnLineLoginFuncCheckResult(bool available);
    void OnWeChatLoginFuncCheckResult(bool available);
    NET_STATE GetState() const { return m_state.GetState(); }
    static std::shared_ptr<NetComp> GetCompForLua();

    // Login starters.
    void StartLoginByAccount(std::string account, std::string password, std::string code);
    void StartLoginByLc(std::string lc);
    void StartLoginByFB();
    void StartGuestLogin(bool web);
    void StartYahooLogin();
    void StartLineLogin();
    void StartWeChatLogin();
    void StartAppleLogin();
    void StartAutoLogin(bool web);
    void StopAppleWebLogin();
    void OnYahooLoginFailed();
    void StartBackupLogin();
    static Qv2::ConnectParameters ConvertToConnectParamFromFBLc(const std::string& lc);

    // Registrations: the social ones end a road whose account is new; the
    // script ones answer their table and leave the login alone.
    void RequestFbRegister(const std::string& cookies);
    void RequestLineRegister(const std::string& cookies);
    void RequestWeChatRegister(const std::string& cookies);
    void RequestAppleRegister(const std::string& cookies);
    void RegisterMember(std::string id, std::string password, std::string passwordCheck, std::string email,
                        std::string guid, std::string registerCode, LuaBind::LuaRef tbl);
    void RegisterNickname(int avatarNo, std::string nickname, LuaBind::LuaRef tbl);
    void RequestRandomNickname(LuaBind::LuaRef tbl);

    // Social login results (any thread).
    void OnFBLoginResult(bool ok, const std::string& message, const std::string& code);
    void OnLineLoginResult(bool ok, const std::string& text, const std::string& code) override;
    void OnWeChatLoginResult(bool ok, const std::string& text);
    void OnAppleLoginResult(bool ok, const std::string& code, const std::string& familyName,
                            const std::string& givenName, const std::string& email, const std::string& error);
    void OnFBGetFriendsResult(const std::vector<std::string>& names, const std::vector<std::string>& picUrls);
    void OnFBInviteFriendSuccess(int count);

    // Saved login data.
    void SaveAccountAndPassward(std::string account, std::string password);
    // The saved account and password (migrating an older saved form).
    void LoadLastLoginInfo(std::string& account, std::string& password);
    bool IsDirectLogin() const;
    void ClearLastLoginType();

    // The records of the next login, as the starters filled them.
    Qv2::ConnectParameters GetConnectParametersForTest() const;
    QvLegacy::LOGIN_TRANSFER_REQUEST GetTransferRequest() const { return m_transferRequest; }
    std::int32_t GetAccessDeniedCount() const { return m_accessDeniedCount; }

    // How the picture verify-code client is made (tests script their own);
    // an empty factory brings back the real client. A factory that makes no
    // model has the verify state report a connect failure.
    static void SetVerifyCodeModelFactory(IVerifyCodeModel::Factory factory);

private:
    class SessionListener;
    struct LoginSettings;

    void SessionConnected(Qv2::IUserClient* session);
    void SessionAccessDenied(Qv2::IUserClient* session);
    void RequestState(NET_STATE state);
    void SetErrorText(const std::string& text);
    std::string TakeErrorText();
    std::string GetErrorText() const;

    // State actions.
    void RunState(NET_STATE state, bool entered);
    void OpenAccountLogin();
    void PumpAccountLogin();
    void CopyGrantedTransfer();
    void PumpTransferClose();
    void ConnectedActions();
    void CountRefusal();
    void BackupChoice();
    void BuildVerifyCodeModel();
    void PumpVerifyCode(NET_STATE state);
    void PumpGuestLogin();
    void Disconnected();
    void ConnectFailed();
    void EnterErrorState(NET_STATE state);

    // Road handlers of the result states, and the web exchanges they start.
    void OnFBLoginSuccess();
    void OnFBLoginFailed();
    void OnLineLoginSuccess();
    void OnLineLoginFailed();
    void OnWeChatLoginSuccess();
    void OnWeChatLoginFailed();
    void OnAppleLoginSuccess();
    void OnAppleLoginFailed();
    void RequestFbAuthCheck();
    void RequestLcWithLineToken();
    void RequestLcWithWeChatToken();
    void RequestLcWithAppleToken();
    void RequestSocialRegister(LoginRoad road, const std::string& cookies);
    void SendBackupRequest(LoginRoad road);
    LoginIdentity ReadLoginIdentity();
    // Queues a request of the login roads; its reply reaches the handler
    // only while this component runs the same roads. An address the queue
    // would never send is answered at once as a failed transport.
    void QueueLoginRequest(HttpReqElement request, std::function<void(NetComp&, const WebLoginReply&)> handler);
    void ApplyLoginStep(LoginRoad road, const LoginStep& step, bool backup);

    // Lua callback N of the registered table; false when it raised.
    template <class... Args>
    bool CallLua(const char* name, const Args&... args);
    template <class... Args>
    void CallFriendsTable(const char* name, const Args&... args);
    void ReportLuaError(const char* where, const std::exception& e);

    void FillAccountRecords(const std::string& account, const std::string& password, const LoginSettings& settings);
    bool FillLcRecords(const std::string& lc);
    void FillTransferRequest(std::uint32_t loginType, const LoginSettings& settings);
    LoginSettings ReadLoginSettings();
    void StartLoginByLcFromState(const std::string& lc);
    std::string ReadSetting(const char* tag);
    std::string GetSessionInitGameName() const;

    void PostTask(std::function<void(NetComp&)> task);
    void RunLcWaiters(const std::string& lc);
    void RunThemeWaiters();
    void ReleaseSession(bool offMainThread);
    void ForgetWaiters();

    // Lua read-outs.
    int GetMoneyForLua(lua_State* L);
    std::string GetNicknameForLua();
    std::uint32_t GetAccountIdForLua();
    std::uint32_t GetNetworkQualityForLua();
    int GetAllThemeInfoForLua(lua_State* L);
    std::uint32_t GetCheckKeyForLua();
    int GetUserStatusForLua(lua_State* L);
    std::string GetAccount();
    std::uint32_t GetVIPForLua();
    bool IsAlias();
    bool IsNetworkConnected();
    void RegiterCallback(LuaBind::LuaRef table);
    int GetLastLoginInfo(lua_State* L);
    void FacebookGetFriends();
    int GetFBFriendsForLua(lua_State* L);
    void SendFBInviteFriends(LuaBind::LuaRef list);
    void FBFriendsCallback(LuaBind::LuaRef table);
    void PostToFBWallForLua(LuaBind::LuaRef table, std::string t1, std::string t2, std::string t3, std::string t4,
                            std::string t5);
    void SharePicToFBWallForLua(std::string first, std::string second);
    void ShareToLineForLua(std::string first, std::string second);
    LuaBind::LuaRef MakeThemeTable(lua_State* L);

    Nodrik::FiniteState<NET_STATE, STATE_STOPPED> m_state;
    bool m_isCallbackRegistered = false;
    bool m_isFriendsCallbackRegistered = false;
    bool m_isFbLoginOk = false;
    bool m_isLineLoginOk = false;
    bool m_isAppleLoginOk = false;
    bool m_isAppleLoginStarted = false;
    AppleLoginInfo m_appleLoginInfo;
    std::string m_lineText;
    bool m_isLineLoginAvailable = false;
    bool m_isWeChatLoginOk = false;
    std::string m_weChatText;
    bool m_isWeChatLoginAvailable = false;
    LuaBind::LuaRef m_callbackTable;
    LuaBind::LuaRef m_friendsCallbackTable;
    std::function<void(bool)> m_postWallCallback;
    Qv2::ConnectParameters m_connectParameters;
    QvLegacy::LOGIN_TRANSFER_REQUEST m_transferRequest;
    std::shared_ptr<Qv2::QvLoginTransceiver> m_loginTransceiver;
    // Read by Java threads while the main thread replaces it: atomic access only.
    std::shared_ptr<Qv2::IUserClient> m_userClient;
    std::shared_ptr<SessionListener> m_sessionListener;
    std::string m_lc;
    std::string m_errorText; // under the state lock
    std::int32_t m_denyReason = 0;
    std::int32_t m_accessDeniedCount = 0;
    std::shared_ptr<IVerifyCodeModel> m_verifyCodeModel;
    std::shared_ptr<GuestRequest> m_guestRequest;
    std::uint32_t m_loginType = LOGIN_TYPE_ACCOUNT;
    AppleCross m_appleCross;
    std::vector<LcCallback> m_lcCallbacks;
    bool m_isQueryingLc = false;
    std::vector<ThemeCallback> m_themeCallbacks;
    bool m_isFindingThemes = false;
    std::vector<Qv2::ThemeInfo> m_themes;
    mutable Nodrik::Mutex m_themesMutex;
    std::vector<FriendsInfo> m_friends;
    std::int32_t m_invitedFriendCount = 0;
    bool m_isBackupLogin = false;
    std::string m_lastErrorCode;

    // The user name of the next login holds a decoded login code, which
    // must not be handed out until the login server names the account.
    bool m_userNameIsCode = false;
    // The "initGameName" setting of the current session, read on the main
    // thread and used by the socket thread's theme query.
    std::string m_sessionInitGameName; // under the state lock
    // Changed when a scene change or the stop ends the roads: a social result
    // bound to an older road starts no login.
    std::atomic<std::uint32_t> m_roadGeneration{0};
    // Cleared by OnStop: posted work finds the component stopped.
    std::atomic<bool> m_running{false};
    // Taken at the start: the session's threads post through it without the
    // component manager, whose lock the main thread may hold while it waits
    // for those threads (a stop, a change to scene 2).
    std::weak_ptr<TaskQueue> m_taskQueue; // under the state lock
};

} // namespace Tovera
