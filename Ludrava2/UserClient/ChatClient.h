#pragma once
// The chat client behind IChatClient, fed by the session's routing of the message and
// admin services (worker thread) and by its proclaims and announcements (socket thread).

#include <deque>
#include <memory>

#include "Nodrik/Concurrent/ConcurrentSequence.h"
#include "Nodrik/Mutex.h"
#include "Qv2/ChatClient.h"
#include "Qv2/Command.h"
#include "Qv2/Types/ProtocolValues.h"

namespace Qv2 {

class GameClient;
class UserClient;

class ChatClient : public IChatClient {
public:
    static constexpr uint32_t kQueueLimit = 30;
    static constexpr size_t kMaxTextLength = 254;
    static constexpr size_t kMaxTargetLength = 15;
    static constexpr std::time_t kRepeatWindowSeconds = 30;
    static constexpr size_t kHistoryLimit = 3;
    static constexpr ServiceType kMessageService = static_cast<ServiceType>(1);
    static constexpr ServiceType kAdminService = static_cast<ServiceType>(2);

    ChatClient(const std::shared_ptr<UserClient>& session, const std::shared_ptr<GameClient>& game);

    void EnableChatroom() override;
    void DisableChatroom() override;
    void ClearChatMessage() override;
    void SendChatMessage(Color color, uint8_t style, const std::wstring& text) override;
    void SendChatWhisper(uint8_t style, const std::wstring& text, const std::wstring& target) override;
    void GetChatMessage(ThemeChat& out) override;
    uint32_t GetChatSize() override;
    void AddChatMessage(const ThemeChat& line) override;

    void OnServiceCommand(ServiceType service, const Command& command);
    MasterDataInfo& GetMasterDataInfo() { return m_master; }
    // A snapshot of the queued lines, oldest first.
    std::vector<ThemeChat> PeekChatMessages() const;

private:
    bool PrepareSend();
    void Send(uint8_t commandType, const ThemeChat& line);
    // False when an equal text was sent within the window; else the line is recorded.
    bool PassRepeatGuard(const ThemeChat& line);
    void AddSystemText(const std::wstring& text, uint16_t type = CHAT_TYPE_SYSTEM,
                       uint32_t themeId = ThemeChat::kNoTheme);
    void Mute(uint64_t seconds, const std::wstring& text);
    void Unmute();
    void OnMessageCommand(const Command& command);
    void OnAdminCommand(const Command& command);
    void OnForbid(const ChatForbidData& forbid);

    std::weak_ptr<UserClient> m_session;
    std::weak_ptr<GameClient> m_game;
    MasterDataInfo m_master;

    mutable Nodrik::Mutex m_queueMutex; // held across every change of the queue
    bool m_enabled = false;
    Nodrik::ConcurrentDeque<ThemeChat> m_queue;

    Nodrik::Mutex m_historyMutex;
    std::deque<ThemeChatInfo> m_history;
};

} // namespace Qv2
