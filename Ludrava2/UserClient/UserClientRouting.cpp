// The base server's commands: what the socket thread handles itself and what it hands to
// the worker thread for the game clients, service clients and the app.

#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Qv2/ChatroomModel.h"
#include "Qv2/RankingModel.h"
#include "Qv2/RedirectCommand.h"
#include "Qv2/RouletteModel.h"
#include "UserClient/GameClientImpl.h"
#include "UserClient/ServiceClientImpl.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

// These values share one switch in OnCommand with the REDIRECT_ types of RedirectCommand.h, so a
// new value must differ from those too; a clash shows up as a duplicate case label.
enum BaseCommandType : uint8_t {
    B2U_THEME_LIST = 0x11,
    B2U_PERMIT_JOIN_GAME = 0x12,
    B2U_PERMIT_LEAVE_GAME = 0x13,
    B2U_GAME_DISCONNECT = 0x14,
    B2U_SERVICE_STATE = 0x15,
    B2U_KICKED_BY_ADMIN = 0x16,
    B2U_USER_INFO = 0x17,
    B2U_CURRENCY_SETTING = 0x18,
    B2U_CURRENCY_REFILL = 0x19,
    B2U_EXCHANGE_REPLY = 0x1c,
    B2U_SERVICE_ANNOUNCE = 0x1d,
    B2U_THEME_LIST_AGAIN = 0x1e,
    B2U_CAREER_STATS = 0x1f,
    B2U_USER_STATUS = 0x20,
    B2U_WEB_PAGE = 0x21,
    B2U_NOTIFY_LEAVE_GAME = 0x22,
    B2U_WEB_PAGE_FLAGGED = 0x23,
    B2U_PROCLAIM = 0x24,
    B2U_LC_ENCODE = 0x28,
    B2U_TAPJOY_STATE = 0x29,
    B2U_DEPOSIT_VALUE = 0x2a,
    B2U_LOGIN_COUNT = 0x2b,
};

// A number space apart from BaseCommandType: these are the types of commands found inside a pass
// envelope. Type 0 is handled from games and from services, the others from games alone. A game's
// pass type that is not listed here is looked up in m_passHandlers.
enum PassCommandType : uint8_t {
    PASS_SERVICE_EVENTS = 0,
    PASS_EXPEL = 1,
    PASS_CHATROOM = 10,
    PASS_ROULETTE = 11,
    PASS_RANKING = 12,
};

// Reason 3 covers both one game going away (DoGameDisconnect) and the loss of the whole base
// connection (OnRemoteDisconnected), so a client cannot tell the two apart by the reason.
constexpr LeaveGameReason kLeaveGameGone = 3;
constexpr LeaveGameReason kLeaveKicked = 4;

// Runs a socket-thread callback of the app; what it throws is traced, never passed on.
template <typename Call>
void CallQuick(const char* failure, Call call, const std::function<void()>& details)
{
    // An exception that got out of here would travel through OnCommand to the base connection,
    // which closes on it as on a malformed command. The details run inside the catch, while the
    // report is still in scope.
    try {
        call();
    } catch (...) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "OnCommand", failure);
        details();
    }
}

} // namespace

// Bodies are decoded here on the socket thread even when the work goes to the worker, so a
// malformed one throws to the base connection before anything is queued for it. The works capture
// decoded values, not the reader, which is gone once this returns.
void UserClient::OnCommand(uint8_t type, const void* data, uint16_t length)
{
    Nodrik::MemoryReader reader(data, length);
    IUserClientCallbacks* callbacks = m_callbacks;
    switch (type) {
    case B2U_THEME_LIST:
        OnThemeListPart(reader);
        break;
    case B2U_PERMIT_JOIN_GAME: {
        PermitJoinGameContent content;
        content.ReadFromStream(reader);
        // The worker keeps submission order, so a game command that arrives right after this
        // answer is routed when the slot is already filled.
        SubmitWork("UserClient::PermitJoinGame", [this, content] { PermitJoinGame(content); });
        break;
    }
    case B2U_PERMIT_LEAVE_GAME: {
        PermitLeaveGameContent content;
        content.ReadFromStream(reader);
        DailyRefillResult refill;
        refill.ReadFromStream(reader);
        // Both parts of the body are read before anything is kept, so a short command leaves the
        // old refill alone. The refill is stored before the leave work is queued and is thus in
        // place when the client hears that it left. It is kept even if the answer rejects the
        // leave.
        KeepRefillResult(refill, true);
        SubmitWork("UserClient::PermitLeaveGame", [this, content] { PermitLeaveGame(content); });
        break;
    }
    case B2U_GAME_DISCONNECT: {
        const uint32_t index = reader.ReadUint32();
        SubmitWork(Nodrik::Sprintf("UserClient::DoGameDisconnect( %u )", index),
                   [this, index] { DoGameDisconnect(index); });
        break;
    }
    case B2U_SERVICE_STATE:
        OnServiceState(reader);
        break;
    case B2U_KICKED_BY_ADMIN:
        SubmitWork("UserClient::OnKickedByAdmin", [this] { OnKickedByAdmin(); });
        break;
    case B2U_USER_INFO:
        OnUserInformation(reader);
        break;
    case B2U_CURRENCY_SETTING:
        OnCurrencySetting(reader);
        break;
    case B2U_CURRENCY_REFILL:
        OnCurrencyRefill(reader);
        break;
    case B2U_EXCHANGE_REPLY: {
        // The reply is decoded here just to learn the theme id that routes it. The whole command
        // travels along, and OnGameCommandByThemeId decodes it again for the client it finds.
        const Command command = Command::FromBytes(type, data, length);
        ExchangeReply reply;
        reply.ReadFromStream(reader);
        const uint32_t themeId = reply.themeId;
        SubmitWork(Nodrik::Sprintf("UserClient::OnGameCommandByThemeId( %u )", themeId),
                   [this, themeId, command] { OnGameCommandByThemeId(themeId, command); });
        break;
    }
    case B2U_SERVICE_ANNOUNCE: {
        const uint32_t service = reader.ReadUint8();
        AnnounceContent announce;
        announce.ReadFromStream(reader);
        OnServiceAnnounce(service, announce);
        break;
    }
    case B2U_THEME_LIST_AGAIN:
        // Nothing is read from this command: the app gets the last complete list again, or an
        // empty one if none has been completed. No lock is needed, as m_themes belongs to the
        // socket thread.
        if (callbacks != nullptr) callbacks->OnFoundThemes(m_themes);
        break;
    case B2U_CAREER_STATS: {
        ReplyCareerStatsContent content;
        content.ReadFromStream(reader);
        SubmitWork("UserClient::ReplyCareerStats", [this, content] { ReplyCareerStats(content); });
        break;
    }
    case B2U_USER_STATUS: {
        UserStatus status;
        status.ReadFromStream(reader);
        ContestRecharge recharge;
        // Both numbers are read before the first of the two works is submitted, so a body that
        // ends early updates neither the status nor the recharge.
        recharge.value1 = reader.ReadUint32();
        recharge.value2 = reader.ReadUint32();
        SubmitWork("UserClient::UpdateUserStatus", [this, status] { UpdateUserStatus(status); });
        SubmitWork("UserClient::UpdateContestRecharge", [this, recharge] { UpdateContestRecharge(recharge); });
        break;
    }
    case B2U_WEB_PAGE:
    case B2U_WEB_PAGE_FLAGGED:
        OnWebPageReply(type, reader);
        break;
    case B2U_NOTIFY_LEAVE_GAME: {
        NotifyLeaveGameContent content;
        content.ReadFromStream(reader);
        SubmitWork("UserClient::NotifyLeaveGame", [this, content] { NotifyLeaveGame(content); });
        break;
    }
    case B2U_PROCLAIM: {
        Proclaim proclaim;
        proclaim.ReadFromStream(reader);
        OnGameProclaim(proclaim);
        break;
    }
    case B2U_LC_ENCODE:
        OnLcEncodeReply(reader);
        break;
    case B2U_TAPJOY_STATE: {
        // Read before the test for callbacks, so that a malformed body throws whether or not the
        // app listens. The two replies below keep the same order.
        const bool value = ReadBool(reader);
        if (callbacks == nullptr) break;
        CallQuick(
            "IUserClientCallbacks::OnTapjoyState() throws", [&] { callbacks->OnTapjoyState(value); },
            [&] { Nodrik::Trace::WriteInfo("  result :%d", value ? 1 : 0); });
        break;
    }
    case B2U_DEPOSIT_VALUE: {
        const uint32_t value = reader.ReadUint32();
        if (callbacks == nullptr) break;
        CallQuick(
            "IUserClientCallbacks::OnReceiveDepositValue() throws", [&] { callbacks->OnReceiveDepositValue(value); },
            [&] { Nodrik::Trace::WriteInfo("  result :%d", static_cast<int>(value)); });
        break;
    }
    case B2U_LOGIN_COUNT: {
        const uint32_t value = reader.ReadUint32();
        if (callbacks == nullptr) break;
        CallQuick(
            "IUserClientCallbacks::OnReceiveLoginCount() throws", [&] { callbacks->OnReceiveLoginCount(value); },
            [&] { Nodrik::Trace::WriteInfo("  result :%d", static_cast<int>(value)); });
        break;
    }
    case REDIRECT_FROM_GAME:
    case REDIRECT_PASS_FROM_GAME:
    case REDIRECT_FROM_SERVICE:
    case REDIRECT_PASS_FROM_SERVICE: {
        // The four types share one envelope, but its index means a game slot for the two game
        // types and a ServiceType for the two service types. The outer type alone picks the route:
        // an inner command of type 0x11 from a game goes to that game's client and is not taken
        // for a theme list.
        const InputRedirectCommand envelope(reader);
        const uint32_t index = envelope.index;
        const Command inner = envelope.command;
        if (type == REDIRECT_FROM_GAME) {
            SubmitWork(Nodrik::Sprintf("UserClient::OnGameCommand( %u )", index),
                       [this, index, inner] { OnGameCommand(index, inner); });
        } else if (type == REDIRECT_PASS_FROM_GAME) {
            SubmitWork(Nodrik::Sprintf("UserClient::OnPassCommand( %u )", index),
                       [this, index, inner] { OnPassCommandFromGame(index, inner); });
        } else if (type == REDIRECT_FROM_SERVICE) {
            SubmitWork(Nodrik::Sprintf("UserClient::OnServiceCommand( %u, %u )", index,
                                       static_cast<uint32_t>(inner.GetType())),
                       [this, index, inner] { OnServiceCommand(static_cast<ServiceType>(index), inner); });
        } else {
            SubmitWork(Nodrik::Sprintf("UserClient::OnPassCommandFromService( %u )", index),
                       [this, index, inner] { OnPassCommandFromService(static_cast<ServiceType>(index), inner); });
        }
        break;
    }
    default: {
        // Traced and dropped rather than thrown, because a throw would close the connection over a
        // command this client merely does not know.
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Unknown command");
        report.Detail("  commandType: %u, length: %u", static_cast<uint32_t>(type), static_cast<uint32_t>(length));
        break;
    }
    }
}

// Calls the client directly on the socket thread, not through SubmitWork, so it can run beside a
// work for the same client. The local shared pointer keeps the client alive if the worker empties
// the slot meanwhile.
void UserClient::OnReceiveDiagnosticCommand(const QvLegacy::DiagnosticInfo& info)
{
    auto game = GetGameClient(info.gameIndex);
    if (!game) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnReceiveDiagnosticFromGame",
                                   "Game client not found");
        report.Detail("  gameIndex: %u", info.gameIndex);
        return;
    }
    game->OnReceiveDiagnostic(info.values);
}

void UserClient::OnThemeListPart(Nodrik::MemoryReader& reader)
{
    // Until the receiver reports a complete sequence, m_themes keeps the previous list, which
    // B2U_THEME_LIST_AGAIN may still hand out. Reset has to follow AssignTo, which takes the
    // collected parts, and readies the receiver for the next list.
    if (!m_themeReceiver.Receive(reader)) return;
    m_themes.clear();
    m_themeReceiver.AssignTo(m_themes);
    m_themeReceiver.Reset();
    if (m_callbacks != nullptr) m_callbacks->OnFoundThemes(m_themes);
}

void UserClient::KeepRefillResult(const DailyRefillResult& refill, bool fromLeave)
{
    // The lock is taken here, so OnUserInformation calls this after its own locked block has
    // ended. The trace lock below is taken inside this one; code that needs both must keep that
    // order, or two threads could block each other.
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    if (!refill.IsPresent() && m_dailyRefillPresent) {
        Nodrik::Mutex::scoped_lock traceLock(*Nodrik::Trace::GetMutex());
        if (fromLeave) {
            Nodrik::Trace::WriteInfo("OnCommand B2U_PERMIT_LEAVE_GAME refill info does not take!!!!");
        } else {
            Nodrik::Trace::WriteInfo("OnCommand B2U_USER_INFO ");
            Nodrik::Trace::WriteInfo("refill info does not take!!!!");
        }
    }
    // The latest command wins, even with nothing in it: if a refill was present and the next
    // command carries none, the flag turns false and the earlier result is replaced. The trace
    // above marks just that case.
    m_dailyRefillPresent = refill.IsPresent();
    m_dailyRefill = refill;
}

void UserClient::OnUserInformation(Nodrik::MemoryReader& reader)
{
    // Read whole first: a short command changes nothing.
    UserInformation info;
    info.ReadFromStream(reader);
    {
        // All these fields change under one hold of the lock, so a reader that takes it sees the
        // old set or the new one, not a mix. The refill follows under a second hold.
        Nodrik::Mutex::scoped_lock lock(m_profileMutex);
        m_profile = info.profile;
        m_currencyMode = info.currencyMode;
        m_money = info.money;
        m_status = info.status;
        m_contestRecharge = info.contestRecharge;
        // Replaces the whole list. Currency settings and refills update entries of this list in
        // place and add none, so they have an effect only for currencies delivered here.
        m_currencies = info.currencies;
        m_refillItems = info.refillItems;
        m_userFlag = info.flag;
        m_vipLevel = info.vipLevel;
    }
    KeepRefillResult(info.refill, false);
}

namespace {

void WarnUnknownCurrency(const char* operation, uint32_t type)
{
    Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, operation, "CurrencyType does not exist");
    report.Detail("  CurrencyType: %u", type);
}

// Returns the first entry of that type, or null. The pointer leads into the vector, so the caller
// must hold the profile lock from the lookup to its last write; a replaced list would leave the
// pointer dangling.
Currency* FindCurrency(std::vector<Currency>& list, uint32_t type)
{
    for (Currency& currency : list) {
        if (currency.type == type) return &currency;
    }
    return nullptr;
}

} // namespace

void UserClient::OnCurrencySetting(Nodrik::MemoryReader& reader)
{
    std::vector<CurrencyDetail> details;
    // Decoded before the lock is taken: a malformed list throws with no currency touched, and
    // readers of the profile do not wait for the parsing.
    Nodrik::Deserialize(reader, details);
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    for (const CurrencyDetail& detail : details) {
        // A currency the user lacks is skipped: one unknown entry must not end the session.
        Currency* currency = FindCurrency(m_currencies, detail.type);
        if (currency == nullptr) {
            WarnUnknownCurrency("OnCurrencySetting", detail.type);
            continue;
        }
        // The amount is left as it is; it comes with the user information and with refills.
        // Entries before and after a skipped one are still applied.
        currency->displayName = detail.displayName;
        currency->name = detail.name;
        currency->setting = detail.setting;
        currency->rate = detail.rate;
    }
}

void UserClient::OnCurrencyRefill(Nodrik::MemoryReader& reader)
{
    CurrencyRefill refill;
    refill.ReadFromStream(reader);
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    for (const Currency& update : refill.currencies) {
        Currency* currency = FindCurrency(m_currencies, update.type);
        if (currency == nullptr) {
            WarnUnknownCurrency("OnCurrencyRefill", update.type);
            continue;
        }
        // The amount is the new total, not a difference: an entry at 100 with an update of 250
        // ends at 250. Currencies the command does not name keep their amounts.
        currency->amount = update.amount;
    }
    // Set even when every currency in the command was skipped as unknown.
    m_money = refill.money;
}

void UserClient::OnServiceState(Nodrik::MemoryReader& reader)
{
    ServiceInfo info;
    info.ReadFromStream(reader);
    const auto type = static_cast<ServiceType>(info.serviceType);
    std::shared_ptr<ServiceClient> client;
    {
        Nodrik::Mutex::scoped_lock lock(m_serviceMutex);
        // The state is recorded even when no client of this type exists, since IsServiceEnabled
        // answers from this map. The first report of a type creates its entry.
        m_serviceStates[type] = info.state;
        auto found = m_serviceClients.find(type);
        if (found != m_serviceClients.end()) client = found->second;
    }
    // Called after the lock is released, so the client may call back into the session's service
    // methods. The copied pointer keeps it alive if the map changes in between.
    if (client) client->SetState(info.state);
}

bool UserClient::IsServiceEnabled(ServiceType type) const
{
    Nodrik::Mutex::scoped_lock lock(m_serviceMutex);
    auto found = m_serviceStates.find(type);
    // A type becomes known through its first B2U_SERVICE_STATE. Until then the answer is false
    // with a warning, whereas a known type in another state than kAvailable gives false silently.
    if (found == m_serviceStates.end()) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "IsServiceEnabled", "Service type is out of range");
        report.Detail("  type: %u", static_cast<uint32_t>(type));
        return false;
    }
    return found->second == IServiceClientForUser::kAvailable;
}

void UserClient::OnWebPageReply(uint8_t type, Nodrik::MemoryReader& reader)
{
    const uint32_t result = reader.ReadUint8();
    const WebPageKind kind = reader.ReadUint8();
    const std::string url = reader.ReadString();
    // Zero alone means success. The kind and the url are read before this test, so a refusal must
    // carry both fields as well, or the read throws. The app is not told of a refusal.
    if (result != 0) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Request web page url failes");
        report.Detail("   result :%d, kind : %d", static_cast<int>(result), static_cast<int>(kind));
        return;
    }
    if (m_callbacks == nullptr) return;
    CallQuick(
        "IUserClientCallbacks::OnReplyWebPage() throws",
        [&] { m_callbacks->OnReplyWebPage(url, kind, type == B2U_WEB_PAGE_FLAGGED); },
        [&] {
            Nodrik::Trace::WriteInfo("  username :%s, result :%d, kind : %d", TraceableUserName(),
                                     static_cast<int>(result), static_cast<int>(kind));
        });
}

void UserClient::OnLcEncodeReply(Nodrik::MemoryReader& reader)
{
    const uint32_t result = reader.ReadUint8();
    const uint8_t kind = reader.ReadUint8();
    const bool flag = ReadBool(reader);
    const std::string code = reader.ReadString();
    // The code stays out of this trace and of the one for a throwing callback; keep it so when
    // adding details.
    if (result != 0) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Request login code failed");
        report.Detail("   result :%d, kind : %d", static_cast<int>(result), static_cast<int>(kind));
        return;
    }
    if (m_callbacks == nullptr) return;
    CallQuick(
        "IUserClientCallbacks::OnReplyLcEncode() throws", [&] { m_callbacks->OnReplyLcEncode(code, kind, flag); },
        [&] {
            Nodrik::Trace::WriteInfo("  username :%s, result :%d, kind : %d", TraceableUserName(),
                                     static_cast<int>(result), static_cast<int>(kind));
        });
}

// ---------------------------------------------------------------------------------------
// Worker thread

std::shared_ptr<GameClient> UserClient::GetGameClient(uint32_t gameIndex) const
{
    // The index comes from the server unchecked. 8 and above give null, just like an empty slot in
    // 0 to 7, so callers need a single test.
    return gameIndex < kNumGameSlots ? m_gameSlots[gameIndex].Get() : nullptr;
}

void UserClient::PermitJoinGame(const PermitJoinGameContent& content)
{
    std::shared_ptr<GameClient> joiner;
    {
        // The answer belongs to the client that asked for its theme; else to the oldest ask.
        Nodrik::SpinMutex::scoped_lock lock(m_joinersMutex);
        auto match = m_pendingJoiners.end();
        // With clients waiting for themes "a" and "b", in that order, an answer for "b" takes the
        // second and leaves the first waiting, while an answer for "c" matches nobody and goes to
        // the first. Two clients waiting for one theme are answered in the order they asked.
        for (auto it = m_pendingJoiners.begin(); it != m_pendingJoiners.end(); ++it) {
            if ((*it)->GetThemeName() == content.themeName) {
                match = it;
                break;
            }
        }
        if (match == m_pendingJoiners.end() && !m_pendingJoiners.empty()) match = m_pendingJoiners.begin();
        if (match != m_pendingJoiners.end()) {
            // The client leaves the queue under the spin lock but is called after its release, so
            // it can ask for another join from its callback. One answer uses up one waiting
            // client, whatever the result.
            joiner = *match;
            m_pendingJoiners.erase(match);
        }
    }
    if (!joiner) return;
    if (content.result == USER_JOIN_GAME_SUCCESS) {
        if (content.gameIndex >= kNumGameSlots) {
            {
                Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "PermitJoinGame", "Invalid game index");
                report.Detail("  gameIndex: %u, themeName: %s", content.gameIndex, content.themeName);
            }
            // A client left joining for ever would never hear back: the join fails.
            joiner->OnJoinRefused(content);
            return;
        }
        // Filled before the client is told, so that whatever it does in OnJoinedGame already finds
        // it under this index.
        m_gameSlots[content.gameIndex] = joiner;
    }
    // Also reached when the result is not success; the client then holds no slot and must look at
    // content.result.
    joiner->OnJoinedGame(content);
}

void UserClient::PermitLeaveGame(const PermitLeaveGameContent& content)
{
    // A rejected leave keeps the client in its slot, and game commands still reach it.
    if (content.rejected) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "PermitLeaveGame", "Base rejected user to leave game");
        report.Detail("  themeName: %s", content.themeName);
        return;
    }
    auto game = GetGameClient(content.gameIndex);
    if (!game) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "PermitLeaveGame", "Game client not existed");
        report.Detail("   user name %s, gameIndex: %u", TraceableUserName(), content.gameIndex);
        return;
    }
    // An expel reason held by the client takes the place of the plain 0: with a reason of 5 the
    // client hears OnLeftGame(5), with kNoExpel it hears OnLeftGame(0).
    const uint32_t expel = game->GetExpelReason();
    RemoveGameClient(content.gameIndex, expel != GameClient::kNoExpel ? expel : 0);
}

void UserClient::DoGameDisconnect(uint32_t gameIndex)
{
    RemoveGameClient(gameIndex, kLeaveGameGone);
}

void UserClient::NotifyLeaveGame(const NotifyLeaveGameContent& content)
{
    RemoveGameClient(content.gameIndex, content.reason);
}

std::vector<std::shared_ptr<GameClient>> UserClient::TakeAllGameClients()
{
    // Every slot is emptied before the caller notifies the first client, so no callback can reach
    // another leaving game by its index. The vector's pointers keep the clients alive until they
    // have been told.
    std::vector<std::shared_ptr<GameClient>> games;
    for (auto& slot : m_gameSlots) {
        if (auto game = slot.Get()) {
            slot.Reset();
            games.push_back(game);
        }
    }
    return games;
}

void UserClient::OnKickedByAdmin()
{
    for (auto& game : TakeAllGameClients()) game->OnLeftGame(kLeaveKicked);
}

void UserClient::OnRemoteDisconnected()
{
    for (auto& game : TakeAllGameClients()) game->OnLeftGame(kLeaveGameGone);
}

// Several commands may report the end of one game, but the first empties the slot and the later
// ones are merely traced. After a disconnect followed by a leave notice for slot 2, the client
// hears reason 3 once and the notice's reason is dropped.
void UserClient::RemoveGameClient(uint32_t gameIndex, LeaveGameReason reason)
{
    if (gameIndex >= kNumGameSlots) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "RemoveGameClient", "Invalid game index");
        report.Detail("  gameIndex: %u", gameIndex);
        return;
    }
    auto game = m_gameSlots[gameIndex].Get();
    if (!game) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "RemoveGameClient", "Game client not found");
        report.Detail("  gameIndex: %u", gameIndex);
        return;
    }
    // Emptied before the call, so the index no longer leads to this client while it handles the
    // leave; the local pointer keeps it alive until then.
    m_gameSlots[gameIndex].Reset();
    game->OnLeftGame(reason);
}

void UserClient::OnGameCommand(uint32_t gameIndex, const Command& command)
{
    auto game = GetGameClient(gameIndex);
    if (!game) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnGameCommand", "Game client not found");
        report.Detail("  gameIndex: %u", gameIndex);
        return;
    }
    game->OnCommand(command);
}

void UserClient::OnGameCommandByThemeId(uint32_t themeId, const Command& command)
{
    std::shared_ptr<GameClient> game;
    // The exchange reply names a theme and not a slot, hence the search. If two joined games had
    // the same theme id, the lower slot would get the reply.
    for (auto& slot : m_gameSlots) {
        auto candidate = slot.Get();
        if (candidate && candidate->GetThemeId() == themeId) {
            game = candidate;
            break;
        }
    }
    if (!game) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnGameCommandByThemeId", "Game client not found");
        report.Detail("  ThemeId: %u", themeId);
        return;
    }
    if (command.GetType() == B2U_EXCHANGE_REPLY) {
        game->OnCurrencyExchanged(command.ReadContent<ExchangeReply>());
    } else {
        game->OnCommand(command);
    }
}

std::vector<std::shared_ptr<ServiceEvent>> UserClient::DecodeServiceEvents(const Command& command) const
{
    Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
    // The body is a 16-bit count followed by that many events. An event that decodes to null still
    // takes its place in the result; DeliverServiceEvents skips it.
    const uint16_t count = reader.ReadUint16();
    std::vector<std::shared_ptr<ServiceEvent>> events;
    events.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        std::shared_ptr<ServiceEvent> event;
        ServiceEvent::Deserialize(reader, event);
        events.push_back(event);
    }
    return events;
}

void UserClient::DeliverServiceEvents(const Command& command)
{
    // The whole list is decoded before the first callback, so a body that breaks off in the middle
    // delivers none of its events instead of a part.
    for (const auto& event : DecodeServiceEvents(command)) {
        if (!event) {
            if (Nodrik::Trace::TestOnce(__FILE__, __LINE__)) {
                Nodrik::Trace::Write(Nodrik::Trace::LEVEL_WARNING, "Service event is NULL");
            }
            continue;
        }
        if (m_callbacks != nullptr) m_callbacks->OnServiceEvent(event);
    }
}

void UserClient::OnPassCommandFromGame(uint32_t gameIndex, const Command& command)
{
    auto game = GetGameClient(gameIndex);
    if (!game) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnPassCommandFromGame", "Game client not found");
        report.Detail("  gameIndex: %u", gameIndex);
        return;
    }
    // Types 0, 1, 10 and 11 return from this switch in every case, so a handler registered for one
    // of them is not called. Service events go to the app's callbacks, yet still need a client in
    // the slot.
    switch (command.GetType()) {
    case PASS_SERVICE_EVENTS:
        DeliverServiceEvents(command);
        return;
    case PASS_EXPEL:
        game->Expel(command.ReadContent<uint8_t>());
        return;
    case PASS_CHATROOM:
        // The content is itself a complete command, which is unwrapped for the model. Without a
        // model it is dropped with no trace; the roulette case does the same.
        if (auto room = game->GetChatroomModel()) room->OnCommand(command.ReadContent<Command>());
        return;
    case PASS_ROULETTE:
        if (auto roulette = game->GetRouletteModel()) roulette->OnCommand(command.ReadContent<Command>());
        return;
    case PASS_RANKING:
        // Ranking differs from the two above: without a model it goes on to the registered
        // handlers, so type 12 can be served either way, with the model first.
        if (auto ranking = game->GetRankingModel()) {
            ranking->OnCommand(command.ReadContent<Command>());
            return;
        }
        break;
    default:
        break;
    }
    std::function<void(const Command&)> handler;
    {
        Nodrik::Mutex::scoped_lock lock(m_passHandlersMutex);
        auto found = m_passHandlers.find(command.GetType());
        // Copied so that the call happens without the lock; a handler may then set or remove
        // handlers, even itself, while it runs.
        if (found != m_passHandlers.end()) handler = found->second;
    }
    const uint32_t passType = command.GetType();
    if (!handler) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnPassCommandFromGame", "Unknown PassCommand Type");
        report.Detail("  PassCommand type %d", static_cast<int>(passType));
        return;
    }
    // The handler gets the command wrapped inside, not the pass command around it. What the
    // handler throws is caught by the catcher and traced, so one bad handler does not disturb the
    // works behind it.
    const Command inner = command.ReadContent<Command>();
    Nodrik::ExceptionCatcher<void> call(handler, inner);
    if (call.IsCaught()) {
        if (passType == PASS_RANKING) {
            Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnPassCommandFromGame",
                                       " G2U_PASS_COMMAND_RANKING throws ");
            report.Detail("  PassCommand type %d", static_cast<int>(passType));
        } else {
            Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnPassCommandFromGame",
                                       " PassCommandHandler throws ");
            report.Detail("  PassCommand type : %d, subCommand type : %d ", static_cast<int>(passType),
                          static_cast<int>(inner.GetType()));
        }
    }
}

void UserClient::OnServiceCommand(ServiceType type, const Command& command)
{
    // Read once into a local, so the test and the call use the same pointer even if the hook is
    // detached in between.
    ServiceCommandHook* hook = m_serviceHook;
    if (hook != nullptr && hook->OnServiceCommand(type, command)) return;
    // Chat clients are served first and do not depend on a service client of this type. A hook
    // that returned true has already kept the command from both.
    RouteToChatClients(type, command);
    std::shared_ptr<ServiceClient> client;
    {
        Nodrik::Mutex::scoped_lock lock(m_serviceMutex);
        auto found = m_serviceClients.find(type);
        if (found != m_serviceClients.end()) client = found->second;
    }
    if (client) client->OnCommand(command);
}

void UserClient::OnPassCommandFromService(ServiceType type, const Command& command)
{
    // Service events have the same form here as from a game and reach the app the same way; the
    // service type plays no part in it.
    if (command.GetType() == PASS_SERVICE_EVENTS) {
        DeliverServiceEvents(command);
        return;
    }
    Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnPassCommandFromService", "Unknown command Type");
    report.Detail("  Command type %d", static_cast<int>(command.GetType()));
    (void)type;
}

void UserClient::ReplyCareerStats(const ReplyCareerStatsContent& content)
{
    CareerStats stats;
    stats.gameName = content.gameName;
    // Type 0 gives result 0 with the data. Types 1 to 3 become results 2 to 4, so 3 is reported as
    // 4, and the app is still called, though without data from the reply. An unknown type is
    // traced and the app hears nothing.
    switch (content.type) {
    case 0:
        stats.queryResult = 0;
        stats.data = content.data;
        break;
    case 1:
    case 2:
    case 3: {
        stats.queryResult = content.type + 1;
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "ReplyCareerStats", "Query career stats failed");
        report.Detail("  gameName: %s, queryResult: %d", stats.gameName, stats.queryResult);
        break;
    }
    default: {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "ReplyCareerStats", "Unknown reply career stats");
        report.Detail("  gameName: %s, type: %d", stats.gameName, static_cast<int>(content.type));
        return;
    }
    }
    if (m_callbacks != nullptr) m_callbacks->OnReplyCareerStats(stats);
}

void UserClient::UpdateUserStatus(const UserStatus& status)
{
    // This runs on the worker while OnUserInformation writes the same field on the socket thread;
    // the lock keeps the two from mixing.
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    m_status = status;
}

void UserClient::UpdateContestRecharge(const ContestRecharge& value)
{
    Nodrik::Mutex::scoped_lock lock(m_profileMutex);
    m_contestRecharge = value;
}

} // namespace Qv2
