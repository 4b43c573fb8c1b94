#pragma once
// One running traffic total with moment snapshots; its own lock lets another thread take
// snapshots while the connection's thread counts.

#include <cstdint>

#include "Nodrik/Mutex.h"

namespace QvLegacy {

class TrafficCounter {
public:
    void Add(uint64_t amount);
    void Reset();
    // moment = total - total at the last snapshot; raises both peaks to it.
    uint64_t TakeMoment();
    uint64_t GetTotal() const;
    uint64_t GetPeak() const;

private:
    mutable Nodrik::Mutex m_mutex;
    uint64_t m_total = 0;
    uint64_t m_snapshot = 0;
    uint64_t m_moment = 0;
    uint64_t m_peak = 0;
    uint64_t m_peakSinceReset = 0;
};

}  // namespace QvLegacy
