#include "Nodrik/Proactor.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/asio/post.hpp>

namespace Nodrik {
namespace Asio {

Proactor::Proactor() : m_group("Proactor") {}

Proactor::~Proactor()
{
    Shutdown();
}

void Proactor::Startup(const std::string& name, Uint32 threads)
{
    Mutex::scoped_lock lock(m_mutex);
    if (m_started.load(std::memory_order_acquire)) {
        TraceReport report(TraceReport::FAIL, "Startup", "Can't startup twice");
        report.Detail("  name: %s", name);
        NODRIK_THROW_INVALID_OPERATION(__LINE__, "Nodrik/src/Nodrik/Asio", "Startup");
    }
    m_started.store(true, std::memory_order_release);
    m_name = name;
    m_numThreads = threads;
    m_work.reset(
        new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(m_service.get_executor()));
    for (Uint32 i = 0; i < threads; ++i) {
        m_group.AddOnceThread(Sprintf("Proactor %s pooled %u", name, i), [this] { m_service.run(); });
    }
    m_running.store(true, std::memory_order_release);
}

void Proactor::Shutdown()
{
    Mutex::scoped_lock lock(m_mutex);
    if (!m_running.load(std::memory_order_acquire)) {
        return;
    }
    m_service.stop();
    m_group.Shutdown(10000);
    m_work.reset();
    m_running.store(false, std::memory_order_release);
}

void Proactor::Post(std::function<void()> function)
{
    boost::asio::post(m_service, std::move(function));
}

std::size_t Proactor::PollOne()
{
    return m_service.poll_one();
}

std::string Proactor::GetName() const
{
    Mutex::scoped_lock lock(m_mutex);
    return m_name;
}

} // namespace Asio
} // namespace Nodrik
