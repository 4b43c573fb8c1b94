#pragma once
// A snapshot of a connection's traffic since the previous one.

#include <cstdint>

namespace Qv2 {

struct TrafficVector4I32 {
    enum Index { PACKETS_SENT = 0, PACKETS_RECEIVED = 1, BYTES_SENT = 2, BYTES_RECEIVED = 3 };
    int32_t values[4] = {0, 0, 0, 0};
};

} // namespace Qv2
