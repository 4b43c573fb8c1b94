#pragma once
// Milliseconds of the system's monotonic clock: time-outs, keep-alive spacing, the flow
// control second and the error grace period must not jump when the wall clock is set.

#include <chrono>
#include <cstdint>

namespace QvLegacy {

inline uint64_t MonotonicMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace QvLegacy
