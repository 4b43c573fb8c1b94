#pragma once
// Callbacks of a session and of its game clients that record what was called, with the
// name of the thread that called it, for tests that wait on outcomes.
//
//   SessionRecorder app;
//   auto session = Qv2::IUserClient::Create(&app, false);
//   session->Connect(parameters);
//   ASSERT_TRUE(app.WaitFor("OnConnected"));
//   EXPECT_EQ(app.ThreadOf("OnConnected"), "UserClient[alice].SocketThread");

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Qv2/UserClient.h"

// "test" for a thread that Nodrik did not start.
std::string CurrentThreadName();

class CallLog {
public:
    struct Call {
        std::string name;
        std::string thread;
    };

    void Add(const std::string& name);
    bool WaitFor(const std::string& name, int count = 1, int timeoutMs = 20000) const;
    std::size_t Count(const std::string& name) const;
    // The thread of the first call of that name, "" when there was none.
    std::string ThreadOf(const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Call> m_calls;
};

class SessionRecorder : public Qv2::IUserClientCallbacks, public CallLog {
public:
    void OnConnectFailed(bool& retry, unsigned int& delayMs) override;
    void OnAccessDenied() override { Add("OnAccessDenied"); }
    void OnConnected() override { Add("OnConnected"); }
    void OnDisconnected() override;
    void OnServiceEvent(std::shared_ptr<Qv2::ServiceEvent> event) override;
    void OnFoundThemes(const std::vector<Qv2::ThemeInfo>& themes) override;
    void OnReplyCareerStats(const Qv2::CareerStats& stats) override;
    void OnReplyWebPage(const std::string& url, Qv2::WebPageKind kind, bool flag) override;
    void OnReplyLcEncode(const std::string& lc, unsigned char kind, bool flag) override;
    void OnTapjoyState(bool state) override { Add(state ? "OnTapjoyState(1)" : "OnTapjoyState(0)"); }

    // Set before the session runs; read by the callbacks.
    std::function<void(bool&, unsigned int&)> connectFailed;
    std::function<void()> disconnected;

    std::vector<Qv2::ThemeInfo> Themes() const;
    std::vector<std::shared_ptr<Qv2::ServiceEvent>> Events() const;
    std::string LastText() const;

private:
    mutable std::mutex m_dataMutex;
    std::vector<Qv2::ThemeInfo> m_themes;
    std::vector<std::shared_ptr<Qv2::ServiceEvent>> m_events;
    std::string m_lastText;
};

class GameRecorder : public Qv2::IGameClientCallbacks, public CallLog {
public:
    void OnJoined() override { Add("OnJoined"); }
    void OnJoinFailed() override { Add("OnJoinFailed"); }
    void OnLeft() override { Add("OnLeft"); }
    void OnCurrencyExchanged(const Qv2::ExchangeReply& reply) override;
    void OnCommand(const Qv2::Command& command) override;

    std::vector<Qv2::Command> Commands() const;
    Qv2::ExchangeReply LastReply() const;

private:
    mutable std::mutex m_dataMutex;
    std::vector<Qv2::Command> m_commands;
    Qv2::ExchangeReply m_reply;
};
