#pragma once
// Chat of a joined theme over the platform's message service (1) and admin service (2).
//
//   auto chat = game->RequireChatClient();
//   chat->EnableChatroom();
//   chat->SendChatMessage(0xFFFFFFFF, 0, L"hello");
//   Qv2::ThemeChat line;
//   while (chat->GetChatSize() > 0) { chat->GetChatMessage(line); show(line); }
//
// Lines arrive on the session's worker thread and wait in a queue of at most 30 for the
// app to poll; system lines (mute notices, refusals) join the same queue.

#include <cstdint>
#include <deque>
#include <string>

#include "Nodrik/Mutex.h"
#include "Qv2/ThemeChat.h"

namespace Qv2 {

class IChatClient {
public:
    virtual ~IChatClient() = default;
    virtual void EnableChatroom() = 0;
    virtual void DisableChatroom() = 0;
    virtual void ClearChatMessage() = 0;
    // Nothing is sent for a text over 254 characters.
    virtual void SendChatMessage(Color color, uint8_t style, const std::wstring& text) = 0;
    // Nothing is sent for a text over 254 characters or a target over 15.
    virtual void SendChatWhisper(uint8_t style, const std::wstring& text, const std::wstring& target) = 0;
    // Moves the oldest line into out; out is untouched when there is none or chat is disabled.
    virtual void GetChatMessage(ThemeChat& out) = 0;
    virtual uint32_t GetChatSize() = 0;
    virtual void AddChatMessage(const ThemeChat& line) = 0;
};

// Counts messages in a sliding window; IsLoud of MasterDataInfo reads it.
class MessageRateCounter {
public:
    static constexpr uint32_t kLimit = 15;
    static constexpr uint64_t kWindowMs = 5000;
    static constexpr uint64_t kPenaltyMs = 60000;

    void Add(uint64_t tick);
    uint32_t Size() const { return static_cast<uint32_t>(m_ticks.size()); }
    uint64_t Oldest() const { return m_ticks.empty() ? 0 : m_ticks.front(); }

private:
    std::deque<uint64_t> m_ticks; // the last kLimit ticks
};

// A chat client's mute, loud and master state. Every operation takes one lock.
class MasterDataInfo {
public:
    enum State : uint32_t { STATE_NONE = 0, STATE_REQUESTING = 1, STATE_MASTER = 2, STATE_BUSY = 3 };

    void SetMute(const ExpiredTime& expiry);
    // An expired mute clears itself.
    bool IsMute();
    void ResetMute();
    void SetMuteBy(const std::wstring& name);
    std::wstring GetMuteBy() const;
    ExpiredTime GetMuteExpiredTime() const;
    void SetMuteMessage(const ThemeChat& line);
    ThemeChat GetMuteMessage() const;

    void SetLoud(const ExpiredTime& expiry);
    void ResetLoud();
    // Also true, and loud for kPenaltyMs, when the counter is full inside its window.
    bool IsLoud();
    MessageRateCounter& GetCounter() { return m_counter; }

    void RequestMaster();
    void GotMaster(const std::wstring& name);
    void SetBusy(const std::wstring& message);
    void ResetBusy();
    void ReleaseMaster();
    bool IsReady() const;
    bool IsBusy() const;
    std::wstring GetMasterName() const;
    std::wstring GetBusyMessage() const;
    State GetState() const;

    void Attach(const std::string& themeName);
    void Detach();
    bool IsAttached() const;
    std::string GetThemeName() const;

private:
    mutable Nodrik::Mutex m_mutex;
    State m_state = STATE_NONE;
    std::wstring m_masterName;
    std::wstring m_mutedBy;
    std::wstring m_busyMessage;
    std::string m_themeName;
    bool m_attached = false;
    bool m_muted = false;
    ExpiredTime m_muteExpiry;
    bool m_loud = false;
    ExpiredTime m_loudExpiry;
    MessageRateCounter m_counter;
    ThemeChat m_muteLine;
};

} // namespace Qv2
