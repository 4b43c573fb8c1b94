/*
 * Takes one game through its life: Join hands it to the session, the session's answer makes it
 * joined or failed, and Leave, Expel or a disconnect lead to OnLeftGame, which ends it. Each step
 * checks and changes m_state under m_mutex, then calls the session or the app's callbacks after
 * releasing it, so late or repeated calls are turned away by the state. Commands pass in either
 * direction only while joined. The session is held weakly, and requests that need it do nothing
 * once it is gone.
 */
#include "UserClient/GameClientImpl.h"

#include "Nodrik/Exception.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/UserClient/GameClientImpl";
// These two reasons count as an expected end in OnLeftGame, next to the reason given to Expel.
constexpr LeaveGameReason kLeaveSessionDisconnects = 7;
constexpr LeaveGameReason kLeavePermitted = 0;

} // namespace

// The callbacks pointer is not owned and has to stay valid while the session can still call the
// entries below. Null is allowed and is tested before each callback.
GameClient::GameClient(const std::shared_ptr<UserClient>& session, IGameClientCallbacks* callbacks)
    : m_session(session), m_callbacks(callbacks)
{
}

std::shared_ptr<UserClient> GameClient::LockSession() const
{
    return m_session.lock();
}

std::shared_ptr<IUserClient> GameClient::GetParent() const
{
    // Building a shared_ptr from the weak one throws std::bad_weak_ptr when the session is gone,
    // where LockSession would return an empty pointer.
    return std::shared_ptr<UserClient>(m_session);
}

uint16_t GameClient::GetGameId() const
{
    return m_gameId.load();
}
uint32_t GameClient::GetThemeId() const
{
    return m_themeId.load();
}

std::string GameClient::GetThemeName() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_themeName;
}

std::wstring GameClient::GetThemeTitle() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_themeTitle;
}

UserJoinGameResult GameClient::GetJoinResult() const
{
    return static_cast<UserJoinGameResult>(m_joinResult.load());
}

// Leave, Expel and OnLeftGame call this for their reports with m_mutex already held, so that mutex
// has to let the same thread lock it again.
std::string GameClient::GetRemoteName() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    // After a join by endpoint the name is empty and the endpoint's text is used, until a
    // successful answer fills in the theme name.
    return !m_themeName.empty() || !m_byEndpoint ? m_themeName : m_endpoint.ToString();
}

void GameClient::Join(const std::string& themeName, const ReleaseVersion& version)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        // Only the first Join gets past this. A failed or ended client does not return to
        // STATE_INITIAL, so another attempt needs a new object.
        if (m_state != STATE_INITIAL) {
            {
                // The inner block finishes the report before the exception is thrown.
                Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "Join",
                                           "A GameClient can not join more than once");
                report.Detail("  themeName: %s", themeName);
            }
            NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "Join");
        }
        m_state = STATE_JOINING;
        m_themeName = themeName;
    }
    // shared_from_this requires that this object is already owned by a shared_ptr.
    if (auto session = LockSession()) session->JoinGame(shared_from_this(), version);
}

void GameClient::Join(const Nodrik::IpEndpoint& endpoint, const ReleaseVersion& version)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (m_state != STATE_INITIAL) {
            {
                Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "Join",
                                           "A GameClient can not join more than once");
                report.Detail("  ip: %s", endpoint.ToString());
            }
            NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "Join");
        }
        m_state = STATE_JOINING;
        m_endpoint = endpoint;
        // Marks the endpoint as valid for GetRemoteName, since no theme name is known yet on this
        // path.
        m_byEndpoint = true;
    }
    if (auto session = LockSession()) session->JoinGame(shared_from_this(), version, endpoint);
}

// Only asks for the leave. The state stays at STATE_LEAVING until the session calls OnLeftGame,
// which runs the OnLeft callback.
void GameClient::Leave()
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (m_state != STATE_JOINED) {
            // After an Expel the state has moved on without the app's doing, so a Leave that comes
            // then is not reported as a second call.
            if (m_expelReason == kNoExpel) {
                Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "Leave",
                                           "State is not JOINED, call Leave() twice.");
                report.Detail("  themeName: %s, state: %u", GetRemoteName(), static_cast<uint32_t>(m_state.load()));
            }
            return;
        }
        m_state = STATE_LEAVING;
    }
    if (auto session = LockSession()) session->LeaveGame(*this, kUserLeaveReason);
}

void GameClient::ExchangeCurrency(CurrencyType source, CurrencyType target, int amount)
{
    // Nothing to exchange, or a negative amount that would turn the exchange around.
    if (amount <= 0) NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "ExchangeCurrency");
    auto session = LockSession();
    if (!session) return;
    // Compares with the balance known to the session at this moment; exchanging exactly the whole
    // balance is allowed.
    if (amount > session->GetMoney(source)) {
        Nodrik::ThrowException(__LINE__, kSourceFile, "ExchangeCurrency",
                               Nodrik::MakeCheckFailedText("amount <= m_userClient->GetMoney( source )"));
    }
    const uint32_t themeId = m_themeId.load();
    // The fields are written in this order as four 32-bit values, 16 bytes in all. The order is
    // part of the message, so it must not change with the struct.
    struct Content {
        uint32_t source, target;
        int32_t amount;
        uint32_t themeId;
        void WriteToStream(Nodrik::MemoryWriter& w) const
        {
            w.WriteUint32(source);
            w.WriteUint32(target);
            w.WriteUint32(static_cast<uint32_t>(amount));
            w.WriteUint32(themeId);
        }
    };
    session->SendCommandToBase(Command(0x17, Content{source, target, amount, themeId}));
}

void GameClient::ExchangeCurrencyAll(CurrencyType source, CurrencyType target)
{
    auto session = LockSession();
    // An empty balance gives an amount of 0, which ExchangeCurrency answers with its invalid
    // argument exception.
    if (session) ExchangeCurrency(source, target, session->GetMoney(source));
}

void GameClient::SendCommand(const Command& command)
{
    // Outside STATE_JOINED the command is dropped without an exception, even if it is too large.
    if (m_state != STATE_JOINED) return;
    if (command.GetContentLength() > kMaxCommandContent) {
        {
            // Holding the trace's own mutex keeps the two lines together in the output. The block
            // releases it before the throw.
            Nodrik::Mutex::scoped_lock traceLock(*Nodrik::Trace::GetMutex());
            Nodrik::Trace::WriteInfo("Command content is too large");
            Nodrik::Trace::WriteInfo("  command: %s", command.ToString());
        }
        NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "SendCommand");
    }
    if (auto session = LockSession()) session->SendCommandToGame(m_gameIndex, command);
}

void GameClient::SetDiagnosticHandler(std::function<void(const std::vector<uint32_t>&)> handler)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_diagnosticHandler = std::move(handler);
}

void GameClient::SendDiagnostic(std::vector<uint32_t>& values)
{
    if (auto session = LockSession()) session->SendDiagnostic(m_gameIndex, values);
}

void GameClient::OnReceiveDiagnostic(const std::vector<uint32_t>& values) const
{
    std::function<void(const std::vector<uint32_t>&)> handler;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        // The handler is copied so that it runs without the state lock and may itself call
        // SetDiagnosticHandler. A replacement made meanwhile takes effect with the next
        // diagnostic.
        handler = m_diagnosticHandler;
    }
    if (!handler) return;
    try {
        handler(values);
    } catch (...) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "OnReceiveDiagnostic",
                                   "GameClient::OnReceiveDiagnostic() throws");
    }
}

void GameClient::OnJoinedGame(const PermitJoinGameContent& content)
{
    m_themeId = content.themeId;
    m_joinResult = content.result;
    // The game id is the theme id without its last four decimal digits: 1234567 gives 123.
    m_gameId = static_cast<uint16_t>(content.themeId / 10000);
    // The flags carry the outcome out of the locked block, so that exactly one of the paths below
    // runs: unexpected answer, joined or failed.
    bool joined = false;
    bool failed = false;
    uint32_t stateSeen = 0;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        m_themeTitle = content.themeTitle;
        // A refused join keeps the name given to Join, which the failure report then shows.
        if (content.result == USER_JOIN_GAME_SUCCESS) m_themeName = content.themeName;
        stateSeen = m_state.load();
        // Only a waiting join may take the answer. If the client has already been moved to
        // STATE_LEFT, for example, the answer must not bring it back.
        if (m_state == STATE_JOINING) {
            if (content.result == USER_JOIN_GAME_SUCCESS) {
                m_state = STATE_JOINED;
                m_gameIndex = content.gameIndex;
                joined = true;
            } else {
                m_state = STATE_JOIN_FAILED;
                failed = true;
            }
        }
    }
    if (!joined && !failed) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnJoinedGame", "State is not JOINING");
        report.Detail("  themeName: %s, state: %u", GetRemoteName(), stateSeen);
        return;
    }
    if (joined) {
        if (m_callbacks == nullptr) return;
        // An exception from the app is caught and reported here, and the client stays joined.
        Nodrik::ExceptionCatcher<void> call(&IGameClientCallbacks::OnJoined, m_callbacks);
        if (call.IsCaught()) {
            Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnJoinedGame", "Callbacks OnJoined() throws");
            report.Detail("  themeName: %s", GetRemoteName());
        }
        return;
    }
    // The temporary string from Translate lives until the end of this statement, so the pointer is
    // valid throughout FailJoin.
    FailJoin(Translate(static_cast<UserJoinGameResult>(content.result)).c_str());
}

void GameClient::OnJoinRefused(const PermitJoinGameContent& content)
{
    m_themeId = content.themeId;
    m_gameId = static_cast<uint16_t>(content.themeId / 10000);
    // The result in the content is not taken over, since an answer that cannot be used must not
    // show up as a success in GetJoinResult.
    m_joinResult = USER_JOIN_GAME_UNDEF;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (m_state != STATE_JOINING) return;
        m_state = STATE_JOIN_FAILED;
    }
    FailJoin("invalid game index");
}

// Shared end of both failing paths. The caller has already set STATE_JOIN_FAILED and released the
// lock.
void GameClient::FailJoin(const char* resultText)
{
    // Level 2 silences only this report; OnJoinFailed is still called.
    if (m_quietTraceLevel != 2) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnJoinedGame", "Join game failed");
        report.Detail("  themeName: %s, result: %s", GetRemoteName(), std::string(resultText));
    }
    if (m_callbacks == nullptr) return;
    Nodrik::ExceptionCatcher<void> call(&IGameClientCallbacks::OnJoinFailed, m_callbacks);
    if (call.IsCaught()) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnJoinedGame", "Callbacks OnJoinFailed() throws");
        report.Detail("  themeName: %s", GetRemoteName());
    }
}

// Ends the client from whatever state it is in. The first call wins: a later one is reported and
// changes neither the reason nor calls OnLeft again.
void GameClient::OnLeftGame(LeaveGameReason reason)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        const uint32_t state = m_state.load();
        if (state == STATE_LEFT) {
            Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnLeftGame", "State is already LEFT");
            report.Detail("  themeName: %s, leaveGameReason: %u", GetRemoteName(), reason);
            return;
        }
        // Decides only which trace is written; the state becomes STATE_LEFT either way. After
        // Expel(5), a leave with reason 5 counts as asked, while reason 9 is traced as an early
        // leave. The kNoExpel test keeps a reason of 255 from matching when there was no Expel.
        const bool asked = reason == kLeaveSessionDisconnects || reason == kLeavePermitted ||
                           (m_expelReason != kNoExpel && reason == m_expelReason);
        if (asked) {
            if (state != STATE_LEAVING) {
                Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnLeftGame",
                                           "User request to leave, but state is not LEAVING");
                report.Detail("  themeName: %s, state: %u", GetRemoteName(), state);
            }
        } else {
            Nodrik::TraceReport report(Nodrik::TraceReport::INFO, "OnLeftGame",
                                       "User leave game before he/she requested");
            report.Detail("  themeName: %s, state: %u, reason: %d", GetRemoteName(), state, static_cast<int>(reason));
        }
        m_state = STATE_LEFT;
        // Stored before the callback, so OnLeft can already read GetLeaveReason and IsLeft.
        m_leaveReason = reason;
    }
    if (m_callbacks == nullptr) return;
    Nodrik::ExceptionCatcher<void> call(&IGameClientCallbacks::OnLeft, m_callbacks);
    if (call.IsCaught()) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnLeftGame", "Callbacks OnLeft throws");
        report.Detail("  themeName: %s, leaveGameReason: %u", GetRemoteName(), reason);
    }
}

void GameClient::Expel(uint32_t reason)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (m_state != STATE_JOINED) {
            // An Expel after the user's own Leave is ignored quietly; only a second Expel is
            // reported.
            if (m_expelReason != kNoExpel) {
                Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "Expel",
                                           "State is not JOINED, call Expel() twice.");
                report.Detail("  themeName: %s, state: %u", GetRemoteName(), static_cast<uint32_t>(m_state.load()));
            }
            return;
        }
        m_state = STATE_LEAVING;
        // Kept for OnLeftGame, which compares it with the reason that comes back, and for Leave,
        // which then skips its warning.
        m_expelReason = reason;
    }
    if (auto session = LockSession()) session->LeaveGame(*this, reason);
}

void GameClient::OnUserDisconnecting()
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (m_state != STATE_JOINED) return;
        // Set first so that OnLeftGame finds the state it expects and writes no warning. No leave
        // request is sent; the client goes straight on to STATE_LEFT.
        m_state = STATE_LEAVING;
    }
    OnLeftGame(kLeaveSessionDisconnects);
}

void GameClient::OnCommand(const Command& command)
{
    // Commands that arrive once leaving has begun are dropped, so the app gets none after its
    // Leave has changed the state.
    if (m_state != STATE_JOINED || m_callbacks == nullptr) return;
    try {
        m_callbacks->OnCommand(command);
    } catch (...) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "OnCommand", "IGameClientCallbacks::OnCommand() throws");
        report.Detail("  themeName: %s, command: %s", GetRemoteName(), command.ToString());
    }
}

void GameClient::OnCurrencyExchanged(const ExchangeReply& reply)
{
    // Not tied to STATE_JOINED, so a reply that comes in after Leave is still passed on.
    if (m_callbacks != nullptr) m_callbacks->OnCurrencyExchanged(reply);
}

} // namespace Qv2
