#include "UserClient/Transport/TrafficCounter.h"

#include <algorithm>

namespace QvLegacy {

void TrafficCounter::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_total.store(0, std::memory_order_relaxed);
    m_snapshot = 0;
    m_moment = 0;
    m_peakSinceReset = 0;
}

uint64_t TrafficCounter::TakeMoment()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t total = m_total.load(std::memory_order_relaxed);
    m_moment = total - m_snapshot;
    m_snapshot = total;
    m_peak = std::max(m_peak, m_moment);
    m_peakSinceReset = std::max(m_peakSinceReset, m_moment);
    return m_moment;
}

uint64_t TrafficCounter::GetPeak() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peak;
}

} // namespace QvLegacy
