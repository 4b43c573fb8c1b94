#include "support/SessionRecorder.h"

#include <chrono>

#include "Nodrik/ThisThread.h"
#include "Nodrik/ThreadStatus.h"

std::string CurrentThreadName()
{
    Nodrik::ThreadStatus status;
    return Nodrik::ThisThread::GetStatus(status) ? status.Name() : std::string("test");
}

void CallLog::Add(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back({name, CurrentThreadName()});
    m_changed.notify_all();
}

bool CallLog::WaitFor(const std::string& name, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int seen = 0;
        for (const auto& call : m_calls) seen += call.name == name ? 1 : 0;
        return seen >= count;
    });
}

std::size_t CallLog::Count(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const auto& call : m_calls) n += call.name == name ? 1 : 0;
    return n;
}

std::string CallLog::ThreadOf(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& call : m_calls) {
        if (call.name == name) return call.thread;
    }
    return "";
}

std::vector<std::string> CallLog::Names() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& call : m_calls) names.push_back(call.name);
    return names;
}

void SessionRecorder::OnConnectFailed(bool& retry, unsigned int& delayMs)
{
    if (connectFailed) connectFailed(retry, delayMs);
    Add("OnConnectFailed");
}

void SessionRecorder::OnDisconnected()
{
    Add("OnDisconnected");
    if (disconnected) disconnected();
}

void SessionRecorder::OnServiceEvent(std::shared_ptr<Qv2::ServiceEvent> event)
{
    {
        std::lock_guard<std::mutex> lock(m_dataMutex);
        m_events.push_back(event);
    }
    Add("OnServiceEvent");
}

void SessionRecorder::OnFoundThemes(const std::vector<Qv2::ThemeInfo>& themes)
{
    {
        std::lock_guard<std::mutex> lock(m_dataMutex);
        m_themes = themes;
    }
    Add("OnFoundThemes");
}

void SessionRecorder::OnReplyCareerStats(const Qv2::CareerStats& stats)
{
    {
        std::lock_guard<std::mutex> lock(m_dataMutex);
        m_lastText = stats.gameName + ":" + std::to_string(stats.queryResult);
    }
    Add("OnReplyCareerStats");
}

void SessionRecorder::OnReplyWebPage(const std::string& url, Qv2::WebPageKind kind, bool flag)
{
    {
        std::lock_guard<std::mutex> lock(m_dataMutex);
        m_lastText = url + ":" + std::to_string(kind) + ":" + (flag ? "1" : "0");
    }
    Add("OnReplyWebPage");
}

void SessionRecorder::OnReplyLcEncode(const std::string& lc, unsigned char kind, bool flag)
{
    {
        std::lock_guard<std::mutex> lock(m_dataMutex);
        m_lastText = lc + ":" + std::to_string(kind) + ":" + (flag ? "1" : "0");
    }
    Add("OnReplyLcEncode");
}

std::vector<Qv2::ThemeInfo> SessionRecorder::Themes() const
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_themes;
}

std::vector<std::shared_ptr<Qv2::ServiceEvent>> SessionRecorder::Events() const
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_events;
}

std::string SessionRecorder::LastText() const
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_lastText;
}

void GameRecorder::OnCurrencyExchanged(const Qv2::ExchangeReply& reply)
{
    {
        std::lock_guard<std::mutex> lock(m_dataMutex);
        m_reply = reply;
    }
    Add("OnCurrencyExchanged");
}

void GameRecorder::OnCommand(const Qv2::Command& command)
{
    {
        std::lock_guard<std::mutex> lock(m_dataMutex);
        m_commands.push_back(command);
    }
    Add("OnCommand");
}

std::vector<Qv2::Command> GameRecorder::Commands() const
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_commands;
}

Qv2::ExchangeReply GameRecorder::LastReply() const
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_reply;
}
