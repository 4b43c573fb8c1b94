#pragma once
// Status numbers of the legacy socket transport, passed up unchanged by the connection
// state machine.

#include <cstdint>

namespace QvLegacy {

enum WynStatus : uint32_t {
    WYN_STATUS_COMPLETED = 1,    // connect completed; shutdown done
    WYN_STATUS_DONE = 2,         // started, queued, flushed, handed out, received
    WYN_STATUS_NOTHING_DONE = 3, // no complete packet, refused, peer closed, no buffer
    WYN_STATUS_TRY_LATER = 4,    // not connected, nothing to read, would block, partial send
    WYN_STATUS_SOCKET_SETUP_FAILED = 5,
    WYN_STATUS_SOCKET_ERROR = 7,
    WYN_STATUS_FLOW_LIMIT = 8,
    WYN_STATUS_TOLERATED_ERROR = 10, // inside the grace period
    WYN_STATUS_NETWORK_FAILURE = 11,
    WYN_STATUS_PEER_CLOSED = 12, // no more data will come
    // The next incoming header announces more than the largest payload; the stream
    // cannot be resynchronised, so the connection must close.
    WYN_STATUS_INVALID_PACKET = 13,
};

} // namespace QvLegacy
