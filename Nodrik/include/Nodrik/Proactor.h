#pragma once

#include "Nodrik/Mutex.h"
#include "Nodrik/ThreadGroup.h"
#include "Nodrik/Types.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Nodrik {
namespace Asio {

// An I/O service of its own with n threads named "Proactor %s pooled %u":
//
//   Asio::Proactor proactor;
//   proactor.Startup("Net", 2);
//   proactor.Post([] { Handle(); });
//   proactor.Shutdown();
//
// Starts once; the destructor shuts a running proactor down.
class Proactor {
public:
    Proactor();
    ~Proactor();
    Proactor(const Proactor&) = delete;
    Proactor& operator=(const Proactor&) = delete;

    // A second call throws Exception "Invalid operation".
    void Startup(const std::string& name, Uint32 threads);
    void Shutdown();
    void Post(std::function<void()> function);
    // Runs at most one ready handler on the calling thread.
    std::size_t PollOne();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    std::string GetName() const;
    boost::asio::io_context& GetIoService() { return m_service; }

private:
    boost::asio::io_context m_service;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::string m_name;
    Uint32 m_numThreads = 0;
    ThreadGroup m_group;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_running{false};
    mutable Mutex m_mutex;
};

} // namespace Asio
} // namespace Nodrik
