#pragma once
// One running traffic total with moment snapshots; its own lock lets another thread take
// snapshots while the connection's thread counts.
//
// The total is an atomic with one writer, the thread that drives the connection, so
// counting (once per packet) takes no lock and no locked instruction; the lock guards the
// snapshot and the peaks, which TakeMoment reads and writes together.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace QvLegacy {

class TrafficCounter {
public:
    // Only on the connection's thread.
    void Add(uint64_t amount)
    {
        m_total.store(m_total.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
    }
    void Reset();
    // moment = total - total at the last snapshot; raises both peaks to it.
    uint64_t TakeMoment();
    uint64_t GetTotal() const { return m_total.load(std::memory_order_relaxed); }
    uint64_t GetPeak() const;

private:
    mutable std::mutex m_mutex;
    std::atomic<uint64_t> m_total{0};
    uint64_t m_snapshot = 0;
    uint64_t m_moment = 0;
    uint64_t m_peak = 0;
    uint64_t m_peakSinceReset = 0;
};

} // namespace QvLegacy
