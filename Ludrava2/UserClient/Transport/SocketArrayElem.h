#pragma once
// The per-socket part of the transport: its two chains, flow control and the error
// grace timer. Embedded in the Connector; every field is guarded by its mutex.

#include "UserClient/Transport/BufferAllocator.h"
#include "UserClient/Transport/RecursiveSpinMutex.h"
#include <cstdint>

namespace QvLegacy {

struct SocketArrayElem {
    static constexpr int32_t kDefaultFlowLimit = 0x7800; // bytes per second

    BufferElem* sendFirst = nullptr;
    BufferElem* sendLast = nullptr;
    BufferElem* receiveFirst = nullptr;
    BufferElem* receiveLast = nullptr;
    int32_t socket = 0; // 0 while no connection is set
    // Recursive, not timed: taken once per queued or handed-out packet, and nothing waits
    // on it longer than one socket call.
    RecursiveSpinMutex mutex;
    int32_t bytesSentThisSecond = 0;
    int32_t flowLimit = kDefaultFlowLimit;
    uint8_t flowControl = 1;
    uint64_t flowRefreshMs = 0; // monotonic ms of the last flow-control refresh
    uint64_t graceStartMs = 0;  // monotonic ms of the first tolerated error; 0 = none
    uint32_t packetsQueued = 0;
    uint32_t packetsHandedOut = 0;
};

} // namespace QvLegacy
