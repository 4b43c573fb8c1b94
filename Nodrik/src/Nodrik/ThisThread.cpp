#include "Nodrik/ThisThread.h"

#include <boost/thread/thread.hpp>
#include <boost/thread/tss.hpp>

#include <pthread.h>
#include <unistd.h>

namespace Nodrik {
namespace ThisThread {

namespace {

// The thread's own handle for reading: the owning slot below is a search in
// the thread's table, and busy regions read it twice per pooled work.
thread_local ThreadStatus* t_status = nullptr;

void ReleaseStatus(ThreadStatus* status)
{
    // Run on the thread that ends, so nothing reads the handle after it.
    t_status = nullptr;
    delete status;
}

// A thread's own status handle; the slot is empty on threads we did not start.
boost::thread_specific_ptr<ThreadStatus>& OwningSlot()
{
    static boost::thread_specific_ptr<ThreadStatus> s_thisStatus(&ReleaseStatus);
    return s_thisStatus;
}

struct StatusReader {
    ThreadStatus* get() const { return t_status; }
};

StatusReader StatusSlot()
{
    return StatusReader();
}

} // namespace

void Yield()
{
    boost::this_thread::yield();
}

Uint32 GetCurrentThreadId()
{
    return static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(pthread_self())));
}

Uint32 GetCurrentProcessId()
{
    return static_cast<Uint32>(getpid());
}

Uint32 GetHardwareConcurrency()
{
    unsigned int count = boost::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void Sleep(Uint32 ms)
{
    if (ms == 0) {
        boost::this_thread::interruption_point();
        boost::this_thread::yield();
        return;
    }
    boost::this_thread::sleep_for(boost::chrono::milliseconds(ms));
}

std::string GetStatusText()
{
    ThreadStatus* status = StatusSlot().get();
    return status ? status->Text() : std::string();
}

void SetStatusText(const std::string& text)
{
    if (ThreadStatus* status = StatusSlot().get()) {
        status->Get()->SetText(text);
    }
}

void BeginBusyRegion(const std::string& name)
{
    if (ThreadStatus* status = StatusSlot().get()) {
        status->Get()->BeginBusyRegion(name);
    }
}

void EndBusyRegion(const std::string& name)
{
    if (ThreadStatus* status = StatusSlot().get()) {
        status->Get()->EndBusyRegion(name);
    }
}

void BeginBusyRegion(const std::string& name, Uint64 now)
{
    if (ThreadStatus* status = StatusSlot().get()) {
        status->Get()->BeginBusyRegion(name, now);
    }
}

void EndBusyRegion(const std::string& name, Uint64 now)
{
    if (ThreadStatus* status = StatusSlot().get()) {
        status->Get()->EndBusyRegion(name, now);
    }
}

bool GetStatus(ThreadStatus& status)
{
    ThreadStatus* own = StatusSlot().get();
    if (!own) {
        return false;
    }
    status = *own;
    return true;
}

namespace Detail {
void SetStatus(const ThreadStatus* status)
{
    OwningSlot().reset(status ? new ThreadStatus(*status) : nullptr);
    t_status = OwningSlot().get();
}
} // namespace Detail

} // namespace ThisThread
} // namespace Nodrik
