#include "Nodrik/Asio.h"

#include "Nodrik/Sprintf.h"

namespace Nodrik {
namespace Asio {

namespace {
const Uint32 TIMERS_PER_THREAD = 256;
}

IoServiceManager::IoServiceManager()
    : m_work(new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(m_service.get_executor())),
      m_group("IoServiceManager")
{
    AddServiceThread();
}

IoServiceManager::~IoServiceManager()
{
    m_service.stop();
    m_group.Shutdown(10000);
    m_work.reset();
}

void IoServiceManager::AddServiceThread()
{
    Uint32 index = m_numThreads.load(std::memory_order_acquire);
    m_group.AddOnceThread(Sprintf("Asio::IoServiceManager::DoRun %u", index), [this] { m_service.run(); });
    m_numThreads.fetch_add(1, std::memory_order_acq_rel);
}

void IoServiceManager::OnTimerArmed()
{
    Uint32 active = m_activeTimers.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (active / TIMERS_PER_THREAD > m_numThreads.load(std::memory_order_acquire)) {
        bool expected = false;
        if (m_addingThread.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            AddServiceThread();
            m_addingThread.store(false, std::memory_order_release);
        }
    }
}

void IoServiceManager::OnTimerEnded()
{
    m_activeTimers.fetch_sub(1, std::memory_order_acq_rel);
}

} // namespace Asio
} // namespace Nodrik
