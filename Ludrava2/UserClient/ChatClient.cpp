#include "UserClient/ChatClient.h"

#include "Nodrik/Sprintf.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Nodrik/Unicode.h"
#include "UserClient/ChatText.h"
#include "UserClient/GameClientImpl.h"
#include "UserClient/ModelClock.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

enum MessageCommand : uint8_t {
    MESSAGE_UNMUTE = 0,
    MESSAGE_MUTE = 1,
    MESSAGE_ICALL = 0x40,
    MESSAGE_CHAT = 0x81,
    MESSAGE_WHISPER = 0x82,
    MESSAGE_TOO_FAST = 0x83,
    MESSAGE_FORBID = 0x84,
};

enum AdminCommand : uint8_t {
    ADMIN_MUTED_BY = 0,
    ADMIN_UNMUTE = 1,
    ADMIN_LOUD = 0x44,
    ADMIN_WHISPER_REJECTED = 0x49,
};

enum SendCommand : uint8_t { SEND_CHAT = 6, SEND_WHISPER = 7 };

constexpr Color kWhisperColor = 0xFF5B5BFD;
constexpr uint64_t kLoudMs = 60000;

void WarnWithDetail(const char* operation, const char* text, const char* detail, uint32_t a, uint32_t b)
{
    Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, operation, text);
    report.Detail(detail, a, b);
}

bool IsWarningOnlyAdminCommand(uint8_t type)
{
    return (type >= 0x41 && type <= 0x43) || (type >= 0x45 && type <= 0x48) || type == 0x4A;
}

} // namespace

// ---------------------------------------------------------------------------------------
// MasterDataInfo

void MessageRateCounter::Add(uint64_t tick)
{
    m_ticks.push_back(tick);
    while (m_ticks.size() > kLimit) m_ticks.pop_front();
}

void MasterDataInfo::SetMute(const ExpiredTime& expiry)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_muteExpiry = expiry;
    m_muted = !expiry.IsExpired();
}

bool MasterDataInfo::IsMute()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_muted && m_muteExpiry.IsExpired()) m_muted = false;
    return m_muted;
}

void MasterDataInfo::ResetMute()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_muted = false;
    m_mutedBy.clear();
}

void MasterDataInfo::SetMuteBy(const std::wstring& name)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_mutedBy = name;
}

std::wstring MasterDataInfo::GetMuteBy() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_mutedBy;
}

ExpiredTime MasterDataInfo::GetMuteExpiredTime() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_muteExpiry;
}

void MasterDataInfo::SetMuteMessage(const ThemeChat& line)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_muteLine = line;
}

ThemeChat MasterDataInfo::GetMuteMessage() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_muteLine;
}

void MasterDataInfo::SetLoud(const ExpiredTime& expiry)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_loud = true;
    m_loudExpiry = expiry;
}

void MasterDataInfo::ResetLoud()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_loud = false;
}

bool MasterDataInfo::IsLoud()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_loud && !m_loudExpiry.IsExpired()) return true;
    m_loud = false;
    const uint64_t now = ModelClock::NowTick();
    if (m_counter.Size() >= MessageRateCounter::kLimit && now - m_counter.Oldest() < MessageRateCounter::kWindowMs) {
        m_loud = true;
        m_loudExpiry = ExpiredTime{now + MessageRateCounter::kPenaltyMs};
        return true;
    }
    return false;
}

void MasterDataInfo::RequestMaster()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_state = STATE_REQUESTING;
}

void MasterDataInfo::GotMaster(const std::wstring& name)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_state = STATE_MASTER;
    m_masterName = name;
}

void MasterDataInfo::SetBusy(const std::wstring& message)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_state = STATE_BUSY;
    m_busyMessage = message;
}

void MasterDataInfo::ResetBusy()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_state = STATE_MASTER;
}

void MasterDataInfo::ReleaseMaster()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_state = STATE_NONE;
}

bool MasterDataInfo::IsReady() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_state == STATE_MASTER || m_state == STATE_BUSY;
}

bool MasterDataInfo::IsBusy() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_state == STATE_BUSY;
}

std::wstring MasterDataInfo::GetMasterName() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_masterName;
}

std::wstring MasterDataInfo::GetBusyMessage() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_busyMessage;
}

MasterDataInfo::State MasterDataInfo::GetState() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_state;
}

void MasterDataInfo::Attach(const std::string& themeName)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_themeName = themeName;
    m_attached = true;
}

void MasterDataInfo::Detach()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_attached = false;
}

bool MasterDataInfo::IsAttached() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_attached;
}

std::string MasterDataInfo::GetThemeName() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_themeName;
}

// ---------------------------------------------------------------------------------------
// ChatClient

ChatClient::ChatClient(const std::shared_ptr<UserClient>& session, const std::shared_ptr<GameClient>& game)
    : m_session(session), m_game(game)
{
}

void ChatClient::EnableChatroom()
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    m_enabled = true;
}

void ChatClient::DisableChatroom()
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    m_enabled = false;
}

void ChatClient::ClearChatMessage()
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    m_queue.Clear();
}

uint32_t ChatClient::GetChatSize()
{
    return m_queue.Size();
}

void ChatClient::GetChatMessage(ThemeChat& out)
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    if (!m_enabled) return;
    m_queue.TryPopFront(out);
}

void ChatClient::AddChatMessage(const ThemeChat& line)
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    if (!m_enabled) return;
    if (m_queue.Size() >= kQueueLimit) {
        ThemeChat dropped;
        m_queue.TryPopFront(dropped);
    }
    m_queue.PushBack(line);
}

std::vector<ThemeChat> ChatClient::PeekChatMessages() const
{
    const auto snapshot = m_queue.GetSnapshot();
    return std::vector<ThemeChat>(snapshot.begin(), snapshot.end());
}

void ChatClient::AddSystemText(const std::wstring& text, uint16_t type, uint32_t themeId)
{
    AddChatMessage(MakeSystemLine(text, type, themeId));
}

bool ChatClient::PrepareSend()
{
    auto session = m_session.lock();
    if (!session || !session->IsServiceEnabled(kMessageService)) {
        AddSystemText(L"目前訊息伺服器未開啟，請稍後嘗試。");
        return false;
    }
    if (m_master.IsMute()) {
        const ThemeChat line = m_master.GetMuteMessage();
        if (m_master.IsMute()) AddChatMessage(line);
        return false;
    }
    return true;
}

void ChatClient::Send(uint8_t commandType, const ThemeChat& line)
{
    if (auto session = m_session.lock()) session->SendCommandToService(kMessageService, Command(commandType, line));
}

bool ChatClient::PassRepeatGuard(const ThemeChat& line)
{
    Nodrik::Mutex::scoped_lock lock(m_historyMutex);
    const std::time_t now = ModelClock::NowSeconds();
    const std::time_t cutoff = now - kRepeatWindowSeconds;
    for (const ThemeChatInfo& sent : m_history) {
        if (sent.sentAt >= cutoff && sent.chat.text == line.text) return false;
    }
    m_history.push_back(ThemeChatInfo{now, line});
    if (m_history.size() > kHistoryLimit) m_history.pop_front();
    return true;
}

void ChatClient::SendChatMessage(Color color, uint8_t style, const std::wstring& text)
{
    if (!PrepareSend()) return;
    if (text.size() > kMaxTextLength) return;
    auto session = m_session.lock();
    auto game = m_game.lock();
    if (!session || !game) return;
    ThemeChat line;
    line.name = session->GetNickname();
    line.color = color;
    line.style = style;
    line.type = CHAT_TYPE_CHAT;
    line.text = text;
    line.themeId = game->GetThemeId();
    line.trailer = 2;
    if (!PassRepeatGuard(line)) {
        AddSystemText(L"請勿重覆發言。");
        return;
    }
    Send(SEND_CHAT, line);
}

void ChatClient::SendChatWhisper(uint8_t style, const std::wstring& text, const std::wstring& target)
{
    if (!PrepareSend()) return;
    if (target.size() > kMaxTargetLength || text.size() > kMaxTextLength) return;
    auto game = m_game.lock();
    if (!game) return;
    ThemeChat line;
    line.name = target;
    line.color = kWhisperColor;
    line.style = style;
    line.type = CHAT_TYPE_WHISPER;
    line.text = text;
    line.themeId = game->GetThemeId();
    line.trailer = 2;
    Send(SEND_WHISPER, line);
}

void ChatClient::OnServiceCommand(ServiceType service, const Command& command)
{
    if (service == kMessageService) {
        OnMessageCommand(command);
    } else if (service == kAdminService) {
        OnAdminCommand(command);
    } else {
        WarnWithDetail("OnServiceCommand", "Invalid service type", "  serviceType: %u, commandType: %u",
                       static_cast<uint32_t>(service), command.GetType());
    }
}

void ChatClient::Unmute()
{
    Nodrik::Trace::WriteInfo("%s", "[INFO] User is unmuted");
    m_master.ResetMute();
    if (!m_master.IsMute()) AddSystemText(L"禁言期限已到，解除禁言。");
}

void ChatClient::Mute(uint64_t seconds, const std::wstring& text)
{
    m_master.SetMute(ExpiredTime::FromNow(seconds * 1000));
    const ThemeChat line = MakeSystemLine(text);
    m_master.SetMuteMessage(line);
    if (m_master.IsMute()) AddChatMessage(line);
}

void ChatClient::OnMessageCommand(const Command& command)
{
    switch (command.GetType()) {
    case MESSAGE_UNMUTE:
        Unmute();
        break;
    case MESSAGE_MUTE: {
        const uint32_t seconds = command.ReadContent<uint32_t>();
        if (seconds == 0) break;
        Nodrik::Trace::WriteInfo("You was been muted for %d secs.", static_cast<int64_t>(seconds));
        const Nodrik::DateTime until = ModelClock::NowLocal() + Nodrik::TimeSpan::FromSeconds(seconds);
        const auto date = until.GetDate();
        const int year = date.year(), month = date.month(), day = date.day();
        const auto time = until.GetTimeOfDay().GetDuration();
        Mute(seconds,
             Nodrik::WidenString(Nodrik::Sprintf("您已經被禁言，解除時間為 %04d/%02d/%02d %02d:%02d:%02d", year, month,
                                                 day, static_cast<int>(time.hours()), static_cast<int>(time.minutes()),
                                                 static_cast<int>(time.seconds()))));
        break;
    }
    case MESSAGE_TOO_FAST: {
        const ChatTooFast tooFast = command.ReadContent<ChatTooFast>();
        const uint32_t seconds = tooFast.milliseconds / 1000;
        if (seconds == 0) break;
        Nodrik::Trace::WriteInfo("You was been muted for %d secs.( quick send message )",
                                 static_cast<int64_t>(seconds));
        const Nodrik::DateTime until = ModelClock::NowLocal() + Nodrik::TimeSpan::FromSeconds(seconds);
        Mute(seconds, FillName(L"因為您快速發言而被禁言，解除時間為 %s", DateAndTime(until)));
        break;
    }
    case MESSAGE_CHAT:
    case MESSAGE_WHISPER: {
        const ThemeChat line = command.ReadContent<ThemeChat>();
        const uint16_t expected = command.GetType() == MESSAGE_CHAT ? CHAT_TYPE_CHAT : CHAT_TYPE_WHISPER;
        if (line.type != expected) {
            Nodrik::Trace::WriteInfo("Error type: %d", static_cast<int>(line.type));
            break;
        }
        AddChatMessage(line);
        break;
    }
    case MESSAGE_FORBID:
        OnForbid(command.ReadContent<ChatForbidData>());
        break;
    case MESSAGE_ICALL:
        Nodrik::Trace::WriteWarning("%s", "[Warning] chat client get ICallCall command.");
        break;
    default:
        WarnWithDetail("OnMessageCommand", "Unknown command", "  commandType: %u, contentLength: %u", command.GetType(),
                       command.GetContentLength());
        break;
    }
}

void ChatClient::OnForbid(const ChatForbidData& forbid)
{
    const wchar_t* text = nullptr;
    switch (forbid.reason) {
    case 1:
        text = L"使用者 %s 不在線上";
        break;
    case 2:
        text = L"與使用者%s不在同廳館，無法傳送訊息。";
        break;
    case 3:
        text = L"與使用者%s在同一桌內，無法傳送訊息。";
        break;
    case 5:
        text = L"你的發言中有不雅的字句。";
        break;
    case 6:
        text = L"使用者%s在牌局中，無法傳送訊息。";
        break;
    default: {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnMessageCommand", "Unknown chat forbid data type");
        report.Detail("type: %d", static_cast<int64_t>(forbid.reason));
        return;
    }
    }
    AddSystemText(FillName(text, forbid.name), CHAT_TYPE_WHISPER, forbid.themeId);
}

void ChatClient::OnAdminCommand(const Command& command)
{
    const uint8_t type = command.GetType();
    switch (type) {
    case ADMIN_MUTED_BY: {
        const std::wstring name = command.ReadContent<std::wstring>();
        Nodrik::Trace::WriteInfo("[INFO] User was muted by GM (%s)", Nodrik::NarrowString(name));
        m_master.SetMuteBy(name);
        break;
    }
    case ADMIN_UNMUTE:
        Unmute();
        break;
    case ADMIN_LOUD:
        m_master.SetLoud(ExpiredTime::FromNow(kLoudMs));
        Nodrik::Trace::WriteInfo("%s", "請降低發話頻率");
        break;
    case ADMIN_WHISPER_REJECTED:
        Nodrik::Trace::WriteInfo("[WARNING] Whisper reject by admin (REASON=%d)",
                                 static_cast<int>(command.ReadContent<uint8_t>()));
        break;
    default:
        WarnWithDetail("OnAdminCommand", IsWarningOnlyAdminCommand(type) ? "Unhandled command" : "Unknown command",
                       "  commandType: %u, contentLength: %u", type, command.GetContentLength());
        break;
    }
}

} // namespace Qv2
