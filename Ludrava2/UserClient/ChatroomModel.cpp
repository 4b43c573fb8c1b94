/*
 * Carries chat between the app and the game through the session's pass commands, and holds
 * received and local lines in a bounded queue that the app polls. Outgoing text passes
 * VerifyMessage first, then is sent and remembered for the repeat check; a refusal ends as a
 * system line in the same queue, or silently for empty text. Replies enter through OnCommand,
 * which filters or translates them before queueing. Channel traffic runs through the GuildEntity,
 * made by EnableChatroom and dropped by DisableChatroom, which records the subscriptions. Queue,
 * send history, guild and friend model have separate locks, taken one at a time.
 */
#include "Qv2/ChatroomModel.h"

#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "UserClient/ChatText.h"
#include "UserClient/GameClientImpl.h"
#include "UserClient/ModelClock.h"
#include "UserClient/PassCommand.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

constexpr uint8_t kChatroomPassType = 10;
constexpr Color kWhisperColor = 0xFF5B5BFD;

// Types of outgoing commands. The numbers overlap with ChatroomReply but part in meaning from 2
// on: 3 goes out as a subscribe and comes in as a refusal.
enum ChatroomCommand : uint8_t {
    CHATROOM_CHAT = 0,
    CHATROOM_WHISPER = 1,
    CHATROOM_PUBLISH = 2,
    CHATROOM_SUBSCRIBE = 3,
    CHATROOM_UNSUBSCRIBE = 4,
};

enum ChatroomReply : uint8_t {
    REPLY_CHAT = 0,
    REPLY_WHISPER = 1,
    REPLY_TOO_FAST = 2,
    REPLY_FORBID = 3,
    REPLY_CHANNEL = 4,
};

// Indexed by SystemMessageType, so the order here has to follow that enum, and a new type needs
// its text at the matching place.
const wchar_t* const kSystemTexts[] = {
    L"請勿快速發言。",
    L"您的發言過長，請減少發言字數。",
    L"請勿重複發言。",
    L"目前訊息伺服器未開啟，請稍後嘗試。",
};

// The result is a pattern for FillName, not a finished text. Reasons 4 and 5 and the default have
// no "%s", so the name sent along with them is not shown.
std::wstring TranslateForbidReason(uint32_t reason)
{
    switch (reason) {
    case 1:
        return L"%s 不在線上。";
    case 2:
        return L"與 %s 不在同廳館，無法傳送訊息。";
    case 3:
        return L"與 %s 在同一桌內，無法傳送訊息。";
    case 4:
        return L"請勿快速發言。";
    case 5:
        return L"您的發言中有不雅的字句。";
    case 6:
        return L"%s 在牌局中，無法傳送訊息。";
    default: {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "TranslateForbidReason",
                                   "Unknown chat forbid data type");
        report.Detail("type: %d", static_cast<int64_t>(reason));
        return L"您的訊息無法送出。";
    }
    }
}

// The channel prefix and then the given content.
struct ChannelContent {
    // Both members are references, so the object may only live as long as the id and command it
    // was built from; SendChannelCommand uses it within a single expression.
    const ChannelId& id;
    const Command& command;

    void WriteToStream(Nodrik::MemoryWriter& writer) const
    {
        id.WriteToStream(writer);
        writer.Write(command.GetContent(), command.GetContentLength());
    }
};

} // namespace

// ---------------------------------------------------------------------------------------
// GuildEntity

void GuildEntity::Subscribe(const ChannelId& id)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        // The set holds an id once. A second subscribe ends here with a warning and sends nothing.
        if (!m_channels.insert(id).second) {
            Nodrik::Trace::WriteWarning("Already subscribe to channel #%u.%u", id.number, id.type);
            return;
        }
    }
    // Sent after the block has released m_mutex, so the way through session and game does not run
    // under the guild's lock.
    m_model.SendChannelCommand(id, Command(CHATROOM_SUBSCRIBE, EmptyType()));
}

void GuildEntity::Unsubscribe(const ChannelId& id)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        // The id leaves the set before the command goes out, so a Publish that checks from here on
        // is refused.
        if (m_channels.erase(id) == 0) {
            Nodrik::Trace::WriteWarning("Unsubscribe to not subscribed channel #%u.%u", id.number, id.type);
            return;
        }
    }
    m_model.SendChannelCommand(id, Command(CHATROOM_UNSUBSCRIBE, EmptyType()));
}

void GuildEntity::Publish(const ChannelId& id, const ThemeChat& line)
{
    if (!IsSubscribed(id)) {
        Nodrik::Trace::WriteWarning("Publish to not subscribed channel #%u.%u", id.number, id.type);
        return;
    }
    m_model.SendChannelCommand(id, Command(CHATROOM_PUBLISH, line));
}

void GuildEntity::OnNotifyTopic(const ChannelId& id, const ThemeChat& line)
{
    m_model.OnReceiveChannelMessage(id, line);
}

bool GuildEntity::IsSubscribed(const ChannelId& id) const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_channels.count(id) != 0;
}

// ---------------------------------------------------------------------------------------
// ChatroomModel

ChatroomModel::ChatroomModel(const std::shared_ptr<UserClient>& session, const std::shared_ptr<GameClient>& game)
    : m_session(session), m_game(game)
{
}

void ChatroomModel::EnableChatroom()
{
    {
        Nodrik::Mutex::scoped_lock lock(m_guildMutex);
        // A repeated enable keeps the existing guild and with it the recorded subscriptions.
        if (!m_guild) m_guild = std::make_shared<GuildEntity>(*this);
    }
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    m_enabled = true;
}

void ChatroomModel::DisableChatroom()
{
    {
        Nodrik::Mutex::scoped_lock lock(m_guildMutex);
        // The channel set goes with the guild, so after the next EnableChatroom the channels have
        // to be subscribed again. Lines already queued are kept and can still be fetched.
        m_guild.reset();
    }
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    m_enabled = false;
}

bool ChatroomModel::IsEnabled() const
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    return m_enabled;
}

// Hands out a shared copy, so a caller in the middle of a guild call keeps the object alive when
// DisableChatroom resets the member.
std::shared_ptr<GuildEntity> ChatroomModel::Guild() const
{
    Nodrik::Mutex::scoped_lock lock(m_guildMutex);
    return m_guild;
}

std::wstring ChatroomModel::GetNickname() const
{
    auto session = m_session.lock();
    return session ? session->GetNickname() : std::wstring();
}

void ChatroomModel::SubscribeChannel(const ChannelId& id)
{
    if (auto guild = Guild()) guild->Subscribe(id);
}

void ChatroomModel::UnsubscribeChannel(const ChannelId& id)
{
    if (auto guild = Guild()) guild->Unsubscribe(id);
}

// Sends nothing, without telling the caller, when the session or game object is gone or the game
// has been left.
void ChatroomModel::SendChatroomCommand(const Command& command)
{
    auto session = m_session.lock();
    auto game = m_game.lock();
    if (!session || !game || game->IsLeft()) return;
    session->SendPassCommandToGame(game->GetGameIndex(), WrapPassCommand(kChatroomPassType, command));
}

void ChatroomModel::SendChannelCommand(const ChannelId& id, const Command& command)
{
    // The type stays the same and the id is put in front of the content. A REPLY_CHANNEL is read
    // in that same order, id first and then the line.
    SendChatroomCommand(Command(command.GetType(), ChannelContent{id, command}));
}

// The name is the sender's nickname for chat but the target for a whisper, so the caller chooses
// it.
ThemeChat ChatroomModel::MakeLine(Color color, uint8_t style, const std::wstring& text, const std::wstring& name,
                                  uint16_t type) const
{
    auto game = m_game.lock();
    ThemeChat line;
    line.name = name;
    line.color = color;
    line.style = style;
    line.type = type;
    line.text = text;
    line.themeId = game ? game->GetThemeId() : ThemeChat::kNoTheme;
    line.trailer = 2;
    return line;
}

// Decides whether a text may go out and queues the reason when it may not. It records nothing: the
// caller has to call RememberSent after sending, or the repeat check will not know the text.
bool ChatroomModel::VerifyMessage(const std::wstring& text)
{
    if (auto session = m_session.lock()) {
        const UserStatus status = session->GetUserStatus();
        if (status.isMute) {
            AddSystemText(FillName(L"您目前為被禁言狀態，解除時間為 %s", DateAndTime(status.muteDeadline)));
            return false;
        }
    }
    if (text.empty()) return false;
    // The limit counts wchar_t units, and a text of exactly kMaxTextLength still passes.
    if (text.size() > kMaxTextLength) {
        AddSystemMessage(SYSTEM_MESSAGE_TOO_LONG);
        return false;
    }
    bool tooFast = false;
    bool repeated = false;
    {
        // The findings are only noted under m_sendMutex and reported after it is released, because
        // AddSystemMessage goes on to take the queue lock.
        Nodrik::Mutex::scoped_lock lock(m_sendMutex);
        tooFast = !m_tooFast.IsExpired();
        for (const SentChatMessage& sent : m_sent) {
            // Expired entries may still be in the history, so the expiry is tested here and the
            // check does not depend on DropExpiredSent having run.
            if (!sent.expiry.IsExpired() && sent.text == text) repeated = true;
        }
    }
    // Too fast is tested before repeated, so a text that is both gives one system line, not two.
    if (tooFast) {
        AddSystemMessage(SYSTEM_MESSAGE_TOO_FAST);
        return false;
    }
    if (repeated) {
        AddSystemMessage(SYSTEM_MESSAGE_REPEATED);
        return false;
    }
    return true;
}

void ChatroomModel::DropExpiredSent()
{
    // Entries are appended with the same window under this lock, so the front one runs out first
    // and the loop can stop at the first that is still valid.
    Nodrik::Mutex::scoped_lock lock(m_sendMutex);
    while (!m_sent.empty() && m_sent.front().expiry.IsExpired()) m_sent.pop_front();
}

void ChatroomModel::RememberSent(const std::wstring& text)
{
    Nodrik::Mutex::scoped_lock lock(m_sendMutex);
    // The oldest entry gives way beyond kSentHistoryLimit, even if its window is still open; its
    // text can then be sent again.
    m_sent.push_back(SentChatMessage{ExpiredTime::FromNow(kRepeatWindowMs), text});
    while (m_sent.size() > kSentHistoryLimit) m_sent.pop_front();
}

void ChatroomModel::SendChatroomMessage(Color color, uint8_t style, const std::wstring& text, const std::wstring& name,
                                        uint16_t type, uint8_t commandType)
{
    if (!VerifyMessage(text)) {
        DropExpiredSent();
        return;
    }
    SendChatroomCommand(Command(commandType, MakeLine(color, style, text, name, type)));
    RememberSent(text);
}

void ChatroomModel::SendChatMessage(Color color, uint8_t style, const std::wstring& text)
{
    SendChatroomMessage(color, style, text, GetNickname(), CHAT_TYPE_CHAT, CHATROOM_CHAT);
}

// The target travels in the line's name field, and the colour is fixed, so there is no colour
// parameter.
void ChatroomModel::SendWhisperMessage(uint8_t style, const std::wstring& text, const std::wstring& target)
{
    SendChatroomMessage(kWhisperColor, style, text, target, CHAT_TYPE_WHISPER, CHATROOM_WHISPER);
}

void ChatroomModel::PublishChannel(const ChannelId& id, Color color, uint8_t style, const std::wstring& text,
                                   const std::wstring& name)
{
    auto guild = Guild();
    // Without a guild the call ends before VerifyMessage, so publishing while the chatroom is
    // disabled leaves the send history untouched.
    if (!guild) return;
    if (!VerifyMessage(text)) {
        DropExpiredSent();
        return;
    }
    guild->Publish(id, MakeLine(color, style, text, name, CHAT_TYPE_CHANNEL));
    RememberSent(text);
}

void ChatroomModel::OnCommand(const Command& command)
{
    switch (command.GetType()) {
    case REPLY_CHAT:
    case REPLY_WHISPER: {
        const ThemeChat line = command.ReadContent<ThemeChat>();
        // Drops lines from rejected names, lines with overlong names and lines under the user's
        // own nickname. The last comparison uses the nickname at the time of arrival.
        if (IsRejector(line.name) || line.name.size() > kMaxNameLength || IsMessageSentByMe(line.name)) return;
        AddChatMessage(line, ChannelId());
        break;
    }
    case REPLY_TOO_FAST: {
        const ChatTooFast tooFast = command.ReadContent<ChatTooFast>();
        // Zero sets no wait and shows no text.
        if (tooFast.milliseconds == 0) return;
        Nodrik::Trace::WriteInfo("You was been muted for %d ms.", static_cast<int64_t>(tooFast.milliseconds));
        {
            Nodrik::Mutex::scoped_lock lock(m_sendMutex);
            // The new wait replaces a running one and is not added to it. With 3000, VerifyMessage
            // refuses texts for the next three seconds.
            m_tooFast = ExpiredTime::FromNow(tooFast.milliseconds);
        }
        AddSystemMessage(SYSTEM_MESSAGE_TOO_FAST);
        break;
    }
    case REPLY_FORBID: {
        const ChatForbidData forbid = command.ReadContent<ChatForbidData>();
        AddSystemText(FillName(TranslateForbidReason(forbid.reason), forbid.name));
        break;
    }
    case REPLY_CHANNEL: {
        // A channel line that arrives after DisableChatroom finds no guild and is dropped unread.
        auto guild = Guild();
        if (!guild) return;
        Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
        ChannelId id;
        // Both reads share one reader, so the line is taken from where the id ended; swapping them
        // would misread both.
        id.ReadFromStream(reader);
        ThemeChat line;
        line.ReadFromStream(reader);
        guild->OnNotifyTopic(id, line);
        break;
    }
    default: {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Unknown command");
        report.Detail("  commandType: %u, contentLength: %u", command.GetType(), command.GetContentLength());
        break;
    }
    }
}

void ChatroomModel::OnReceiveChannelMessage(const ChannelId& id, const ThemeChat& line)
{
    AddChatMessage(line, id);
}

// Takes the oldest line out of the queue. On false, line and id keep what the caller had in them.
bool ChatroomModel::GetIfHasMessage(ThemeChat& line, ChannelId& id)
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    if (m_queue.empty()) return false;
    line = std::move(m_queue.front().chat);
    // The id has to be copied before pop_front destroys the entry.
    id = m_queue.front().id;
    m_queue.pop_front();
    return true;
}

void ChatroomModel::ClearChatMessage()
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    m_queue.clear();
}

uint32_t ChatroomModel::GetMessageCount() const
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    return static_cast<uint32_t>(m_queue.size());
}

void ChatroomModel::SetFriendModel(std::shared_ptr<FriendModel> friendModel)
{
    Nodrik::Mutex::scoped_lock lock(m_friendMutex);
    m_friendModel = std::move(friendModel);
}

bool ChatroomModel::IsFriend(const std::wstring& name) const
{
    // The pointer is copied under the lock and asked outside it, so a lookup does not block
    // SetFriendModel. Without a friend model nobody counts as a friend.
    std::shared_ptr<FriendModel> friends;
    {
        Nodrik::Mutex::scoped_lock lock(m_friendMutex);
        friends = m_friendModel;
    }
    return friends && friends->IsFriend(name);
}

bool ChatroomModel::IsRejector(const std::wstring& name) const
{
    std::shared_ptr<FriendModel> friends;
    {
        Nodrik::Mutex::scoped_lock lock(m_friendMutex);
        friends = m_friendModel;
    }
    // Without a friend model nobody is rejected, so OnCommand lets such names through.
    return friends && friends->IsRejector(name);
}

bool ChatroomModel::IsMessageSentByMe(const std::wstring& name) const
{
    return name == GetNickname();
}

void ChatroomModel::AddSystemText(const std::wstring& text)
{
    AddChatMessage(MakeSystemLine(text), ChannelId());
}

void ChatroomModel::AddSystemMessage(SystemMessageType type)
{
    // Keeps the index inside kSystemTexts; a type beyond the last one is ignored.
    if (type > SYSTEM_MESSAGE_SERVER_CLOSED) return;
    AddSystemText(kSystemTexts[type]);
}

void ChatroomModel::AddChatMessage(const ThemeChat& line, const ChannelId& id)
{
    Nodrik::Mutex::scoped_lock lock(m_queueMutex);
    // While disabled, system lines are dropped as well, so a refused send then gives no visible
    // reason.
    if (!m_enabled) return;
    // At the limit the oldest line makes room for the new one. Removing one is enough, as each
    // call adds only one.
    if (m_queue.size() >= kQueueLimit) m_queue.pop_front();
    m_queue.push_back(ChannelThemeChat{id, line});
}

} // namespace Qv2
