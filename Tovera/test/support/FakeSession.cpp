#include "support/FakeSession.h"

#include <future>
#include <stdexcept>

namespace TestSupport {

FakeWorker::FakeWorker()
    : m_thread([this] {
          std::unique_lock<std::mutex> lock(m_mutex);
          for (;;) {
              m_wake.wait(lock, [this] { return m_stop || !m_calls.empty(); });
              if (m_calls.empty()) return;
              std::function<void()> call = std::move(m_calls.front());
              m_calls.pop_front();
              lock.unlock();
              call();
              lock.lock();
          }
      })
{
}

FakeWorker::~FakeWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FakeWorker::Run(std::function<void()> call)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back([call = std::move(call), done] {
            call();
            done->set_value();
        });
    }
    m_wake.notify_all();
    finished.wait();
}

void FakeServiceClient::Deliver(const Qv2::Command& command)
{
    std::map<std::string, std::function<void(const Qv2::Command&)>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handlers = m_handlers;
    }
    for (auto& entry : handlers) entry.second(command);
}

std::vector<std::string> FakeServiceClient::Keys() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> keys;
    for (const auto& entry : m_handlers) keys.push_back(entry.first);
    return keys;
}

Qv2::ServiceUserState FakeServiceClient::GetState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return state;
}

void FakeServiceClient::SendCommand(const Qv2::Command& command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (state == kAvailable) sent.push_back(command);
}

void FakeServiceClient::AddCommandHandler(const std::string& key, std::function<void(const Qv2::Command&)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handlers.count(key) != 0) throw std::runtime_error("Duplicate keyName");
    m_handlers[key] = std::move(handler);
}

void FakeServiceClient::RemoveCommandHandler(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.erase(key);
}

std::shared_ptr<Qv2::IGameClient> FakeSession::CreateGameClient(Qv2::IGameClientCallbacks* callbacks)
{
    auto game = std::make_shared<FakeGameClient>(callbacks);
    games.push_back(game);
    return game;
}

std::shared_ptr<Qv2::IServiceClientForUser> FakeSession::CreateServiceClient(Qv2::ServiceType type)
{
    std::shared_ptr<FakeServiceClient>& client = services[static_cast<int>(type)];
    if (!client) client = std::make_shared<FakeServiceClient>(type);
    return client;
}

} // namespace TestSupport
