#include "UserClient/Transport/TrafficCounter.h"

#include <algorithm>

namespace QvLegacy {

void TrafficCounter::Add(uint64_t amount)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_total += amount;
}

void TrafficCounter::Reset()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_total = 0;
    m_snapshot = 0;
    m_moment = 0;
    m_peakSinceReset = 0;
}

uint64_t TrafficCounter::TakeMoment()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_moment = m_total - m_snapshot;
    m_snapshot = m_total;
    m_peak = std::max(m_peak, m_moment);
    m_peakSinceReset = std::max(m_peakSinceReset, m_moment);
    return m_moment;
}

uint64_t TrafficCounter::GetTotal() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_total;
}

uint64_t TrafficCounter::GetPeak() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_peak;
}

}  // namespace QvLegacy
