#pragma once
// Chat of a joined theme through the game server itself, with local checks before a line
// is sent and numbered channels.
//
//   auto room = game->RequireChatroomModel();
//   room->EnableChatroom();
//   room->SubscribeChannel(Qv2::ChannelId(1, 5));
//   room->SendChatMessage(0xFFFFFFFF, 0, L"hello");     // or a system line saying why not
//   Qv2::ThemeChat line; Qv2::ChannelId from;
//   while (room->GetIfHasMessage(line, from)) show(line, from);
//
// Commands arrive on the session's worker thread; sends and polls come from the app.

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "Nodrik/Mutex.h"
#include "Qv2/Command.h"
#include "Qv2/ThemeChat.h"

namespace Qv2 {

class ChatroomModel;
class GameClient;
class UserClient;

// Supplied by the app: who the player calls a friend and whose lines they refuse.
class FriendModel {
public:
    virtual ~FriendModel() = default;
    virtual bool IsFriend(const std::wstring& name) = 0;
    virtual bool IsRejector(const std::wstring& name) = 0;
};

template <typename K, typename V>
class Publisher {
public:
    virtual ~Publisher() = default;
    virtual void Publish(const K& key, const V& value) = 0;
};

template <typename K, typename V>
class Subscriber {
public:
    virtual ~Subscriber() = default;
    virtual void Subscribe(const K& key) = 0;
    virtual void Unsubscribe(const K& key) = 0;
    virtual void OnNotifyTopic(const K& key, const V& value) = 0;
};

template <typename K, typename V>
class Entity : public Publisher<K, V>, public Subscriber<K, V> {
};

// The channels of one chat-room model: the subscribed ids and the commands for them.
class GuildEntity : public Entity<ChannelId, ThemeChat> {
public:
    explicit GuildEntity(ChatroomModel& model) : m_model(model) {}

    void Publish(const ChannelId& id, const ThemeChat& line) override;
    void Subscribe(const ChannelId& id) override;
    void Unsubscribe(const ChannelId& id) override;
    void OnNotifyTopic(const ChannelId& id, const ThemeChat& line) override;
    bool IsSubscribed(const ChannelId& id) const;

private:
    ChatroomModel& m_model;
    mutable Nodrik::Mutex m_mutex;
    std::set<ChannelId> m_channels;
};

class ChatroomModel {
public:
    enum SystemMessageType : uint32_t {
        SYSTEM_MESSAGE_TOO_FAST = 0,
        SYSTEM_MESSAGE_TOO_LONG = 1,
        SYSTEM_MESSAGE_REPEATED = 2,
        SYSTEM_MESSAGE_SERVER_CLOSED = 3,
    };

    struct ChannelThemeChat {
        ChannelId id;
        ThemeChat chat;
    };

    static constexpr uint32_t kQueueLimit = 30;
    static constexpr size_t kMaxTextLength = 63;
    static constexpr size_t kMaxNameLength = 75;
    static constexpr uint64_t kRepeatWindowMs = 5000;
    static constexpr size_t kSentHistoryLimit = 15;

    ChatroomModel(const std::shared_ptr<UserClient>& session, const std::shared_ptr<GameClient>& game);
    ChatroomModel(const ChatroomModel&) = delete;
    ChatroomModel& operator=(const ChatroomModel&) = delete;

    void EnableChatroom();
    void DisableChatroom();
    bool IsEnabled() const;
    std::wstring GetNickname() const;
    void SubscribeChannel(const ChannelId& id);
    void UnsubscribeChannel(const ChannelId& id);
    void SendChatMessage(Color color, uint8_t style, const std::wstring& text);
    void SendWhisperMessage(uint8_t style, const std::wstring& text, const std::wstring& target);
    void PublishChannel(const ChannelId& id, Color color, uint8_t style, const std::wstring& text,
                        const std::wstring& name);
    // An inner command of the chat-room pass command, sent while the game has not left.
    void SendChatroomCommand(const Command& command);
    // The command's content prefixed with the channel: [u8 type][u32 number][content].
    void SendChannelCommand(const ChannelId& id, const Command& command);
    // An inner command from the game (worker thread).
    void OnCommand(const Command& command);
    bool GetIfHasMessage(ThemeChat& line, ChannelId& id);
    void ClearChatMessage();
    void SetFriendModel(std::shared_ptr<FriendModel> friendModel);
    bool IsFriend(const std::wstring& name) const;
    bool IsRejector(const std::wstring& name) const;
    bool IsMessageSentByMe(const std::wstring& name) const;
    // False, with a system line saying why, when the text may not be sent.
    bool VerifyMessage(const std::wstring& text);
    void AddSystemMessage(SystemMessageType type);
    void AddChatMessage(const ThemeChat& line, const ChannelId& id);
    void OnReceiveChannelMessage(const ChannelId& id, const ThemeChat& line);
    uint32_t GetMessageCount() const;

private:
    void SendChatroomMessage(Color color, uint8_t style, const std::wstring& text, const std::wstring& name,
                             uint16_t type, uint8_t commandType);
    ThemeChat MakeLine(Color color, uint8_t style, const std::wstring& text, const std::wstring& name,
                       uint16_t type) const;
    void AddSystemText(const std::wstring& text);
    void RememberSent(const std::wstring& text);
    void DropExpiredSent();
    std::shared_ptr<GuildEntity> Guild() const;

    std::weak_ptr<UserClient> m_session;
    std::weak_ptr<GameClient> m_game;

    mutable Nodrik::Mutex m_friendMutex;
    std::shared_ptr<FriendModel> m_friendModel;

    mutable Nodrik::Mutex m_queueMutex;
    bool m_enabled = false;
    std::deque<ChannelThemeChat> m_queue;

    // The too-fast expiry and the sent history: the worker sets the first, the app the second.
    mutable Nodrik::Mutex m_sendMutex;
    ExpiredTime m_tooFast;
    std::deque<SentChatMessage> m_sent;

    mutable Nodrik::Mutex m_guildMutex;
    std::shared_ptr<GuildEntity> m_guild;
};

} // namespace Qv2
