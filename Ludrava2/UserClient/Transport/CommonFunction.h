#pragma once
// Packet helpers under the transport: the payload scramble, the completeness scan over
// received bytes and the grace timer that tolerates brief socket errors.
//
//   CommonFunction::Scramble(packet);    // payload byte b -> (type - 1 - b) mod 256
//   CommonFunction::Unscramble(packet);  // the same transform: it is its own inverse
//
// The scramble hides nothing (no key): it only keeps payloads from being plain text.

#include <cstddef>
#include <cstdint>

#include "UserClient/Transport/SocketArrayElem.h"
#include "UserClient/Transport/WynStatus.h"

namespace QvLegacy {

class CommonFunction {
public:
    static constexpr uint32_t kDefaultGraceMs = 10000;

    // In place, reading type and length from the packet's header; a zero length does nothing.
    static void Scramble(void* packet);
    static void Unscramble(void* packet);
    // The scramble of a packet of that type over length bytes, from source into destination
    // (the same place, or two that do not overlap), sixteen bytes at a time.
    static void ScrambleBytes(uint8_t type, void* destination, const void* source, std::size_t length);

    // Null when skip is set or [begin, end) holds only whole packets; otherwise the start
    // of the first packet whose header or payload runs past end.
    static char* CheckBufferIsComplete(char* begin, char* end, bool skip);

    // 10 while errors stay inside the grace period since the first one, 11 after it.
    WynStatus ExceptionTimer(SocketArrayElem* elem);

    void SetGraceMs(uint32_t ms) { m_graceMs = ms; }
    uint32_t GetGraceMs() const { return m_graceMs; }

private:
    uint32_t m_graceMs = kDefaultGraceMs;
};

} // namespace QvLegacy
