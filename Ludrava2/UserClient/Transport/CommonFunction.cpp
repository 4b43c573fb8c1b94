#include "UserClient/Transport/CommonFunction.h"

#include <cstring>

#include "UserClient/Transport/MonotonicClock.h"
#include "UserClient/Transport/PacketLayout.h"

namespace QvLegacy {

void CommonFunction::ScrambleBytes(uint8_t type, void* destination, const void* source, std::size_t length)
{
    // b -> key - b lane by lane: a vector subtraction wraps each byte on its own, and the
    // compilers lower it to one SSE2 or NEON instruction per sixteen bytes.
    typedef uint8_t Lanes __attribute__((vector_size(16)));
    const uint8_t key = static_cast<uint8_t>(type - 1);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    Lanes keys;
    std::memset(&keys, key, sizeof(keys));
    std::size_t i = 0;
    for (; i + sizeof(Lanes) <= length; i += sizeof(Lanes)) {
        Lanes lanes;
        std::memcpy(&lanes, in + i, sizeof(lanes));
        lanes = keys - lanes;
        std::memcpy(out + i, &lanes, sizeof(lanes));
    }
    for (; i < length; ++i) {
        out[i] = static_cast<uint8_t>(key - in[i]);
    }
}

void CommonFunction::Scramble(void* packet)
{
    unsigned char* p = static_cast<unsigned char*>(packet);
    unsigned char* payload = p + kPacketHeaderSize;
    ScrambleBytes(p[0], payload, payload, ReadPayloadLength(p));
}

void CommonFunction::Unscramble(void* packet)
{
    Scramble(packet);
}

char* CommonFunction::CheckBufferIsComplete(char* begin, char* end, bool skip)
{
    if (skip) {
        return nullptr;
    }
    char* p = begin;
    while (p < end) {
        if (end - p < static_cast<std::ptrdiff_t>(kPacketHeaderSize)) {
            return p;
        }
        const std::size_t size = kPacketHeaderSize + ReadPayloadLength(p);
        if (static_cast<std::size_t>(end - p) < size) {
            return p;
        }
        p += size;
    }
    return nullptr;
}

WynStatus CommonFunction::ExceptionTimer(SocketArrayElem* elem)
{
    // Real elapsed time: a processor-time clock hardly advances in a process that waits
    // on sockets, so the grace period would never end.
    const uint64_t now = MonotonicMs();
    if (elem->graceStartMs == 0) {
        elem->graceStartMs = now == 0 ? 1 : now;
        return WYN_STATUS_TOLERATED_ERROR;
    }
    return now - elem->graceStartMs > m_graceMs ? WYN_STATUS_NETWORK_FAILURE : WYN_STATUS_TOLERATED_ERROR;
}

} // namespace QvLegacy
