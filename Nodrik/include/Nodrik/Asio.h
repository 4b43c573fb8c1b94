#pragma once

#include "Nodrik/Singleton.h"
#include "Nodrik/ThreadGroup.h"
#include "Nodrik/Types.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <memory>

namespace Nodrik {
namespace Asio {

// The process-wide I/O service on which the deadline timers wait. It runs
// on threads named "Asio::IoServiceManager::DoRun %u", one at first and one
// more for every 256 active timers beyond that.
//
//   boost::asio::io_context& service = Asio::IoServiceManager::GetInstance()->GetIoService();
class IoServiceManager : public Singleton<IoServiceManager, 2147483650u> {
public:
    boost::asio::io_context& GetIoService() { return m_service; }

    // A timer armed / a timer's wait ended.
    void OnTimerArmed();
    void OnTimerEnded();

    Uint32 GetNumActiveTimers() const { return m_activeTimers.load(std::memory_order_acquire); }
    Uint32 GetNumThreads() const { return m_numThreads.load(std::memory_order_acquire); }

private:
    friend class Singleton<IoServiceManager, 2147483650u>;
    IoServiceManager();
    ~IoServiceManager();

    void AddServiceThread();

    boost::asio::io_context m_service;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    ThreadGroup m_group;
    std::atomic<Uint32> m_activeTimers{0};
    std::atomic<Uint32> m_numThreads{0};
    std::atomic<bool> m_addingThread{false};
};

} // namespace Asio
} // namespace Nodrik
