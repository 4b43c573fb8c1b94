#include "Nodrik/ThreadStatus.h"

#include "Nodrik/TickClock.h"

namespace Nodrik {

void ThreadStatusImpl::SetIdentity(Uint32 threadId, const std::string& name)
{
    Mutex::scoped_lock lock(m_mutex);
    m_threadId = threadId;
    m_name = name;
}

Uint32 ThreadStatusImpl::GetThreadId() const
{
    Mutex::scoped_lock lock(m_mutex);
    return m_threadId;
}

std::string ThreadStatusImpl::GetName() const
{
    Mutex::scoped_lock lock(m_mutex);
    return m_name;
}

std::string ThreadStatusImpl::GetText() const
{
    Mutex::scoped_lock lock(m_mutex);
    return m_text;
}

void ThreadStatusImpl::SetText(const std::string& text)
{
    Mutex::scoped_lock lock(m_mutex);
    m_text = text;
}

void ThreadStatusImpl::BeginBusyRegion(const std::string& name)
{
    BeginBusyRegion(name, TickClock::Now());
}

void ThreadStatusImpl::BeginBusyRegion(const std::string& name, Uint64 now)
{
    Mutex::scoped_lock lock(m_mutex);
    m_text = name;
    if (m_busyDepth == 0) {
        m_busyStart = now;
        ++m_busyCount;
    }
    ++m_busyDepth;
}

void ThreadStatusImpl::EndBusyRegion(const std::string& name)
{
    EndBusyRegion(name, TickClock::Now());
}

void ThreadStatusImpl::EndBusyRegion(const std::string& name, Uint64 now)
{
    Mutex::scoped_lock lock(m_mutex);
    m_text.clear();
    if (m_busyDepth == 0) {
        return; // an end without a begin: nothing to close
    }
    if (--m_busyDepth != 0) {
        return;
    }
    if (now > m_busyStart) {
        Uint32 duration = static_cast<Uint32>(now - m_busyStart);
        // ">=" so a later region of equal length names the longest one.
        if (duration >= m_maxBusyDuration) {
            m_maxBusyDuration = duration;
            m_maxBusyName = name;
        }
    }
    m_busyStart = 0;
}

bool ThreadStatusImpl::IsBusy() const
{
    Mutex::scoped_lock lock(m_mutex);
    return m_busyDepth > 0;
}

Uint32 ThreadStatusImpl::GetTotalBusyCount() const
{
    Mutex::scoped_lock lock(m_mutex);
    return m_busyCount;
}

std::string ThreadStatusImpl::GetMaxBusyName() const
{
    Mutex::scoped_lock lock(m_mutex);
    return m_maxBusyName;
}

Uint32 ThreadStatusImpl::GetMaxBusyDuration() const
{
    Mutex::scoped_lock lock(m_mutex);
    return m_maxBusyDuration;
}

Uint32 ThreadStatusImpl::GetCurrentBusyElapsed() const
{
    Mutex::scoped_lock lock(m_mutex);
    return static_cast<Uint32>(TickClock::Now()) - static_cast<Uint32>(m_busyStart);
}

bool ThreadStatusImpl::TakeBusyElapsed(Uint32& elapsed) const
{
    Mutex::scoped_lock lock(m_mutex);
    if (m_busyDepth == 0) {
        return false;
    }
    elapsed = static_cast<Uint32>(TickClock::Now() - m_busyStart);
    return true;
}

ThreadStatus::ThreadStatus() : m_impl(new ThreadStatusImpl) {}

ThreadStatus::ThreadStatus(const ThreadStatus& other) : m_impl(other.Get().get()) {}

ThreadStatus& ThreadStatus::operator=(const ThreadStatus& other)
{
    if (this != &other) {
        m_impl = other.Get();
    }
    return *this;
}

ThreadStatus::~ThreadStatus() = default;

} // namespace Nodrik
