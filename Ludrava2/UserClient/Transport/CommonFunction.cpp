#include "UserClient/Transport/CommonFunction.h"

#include "UserClient/Transport/MonotonicClock.h"
#include "UserClient/Transport/PacketLayout.h"

namespace QvLegacy {

void CommonFunction::Scramble(void* packet)
{
    unsigned char* p = static_cast<unsigned char*>(packet);
    const uint16_t length = ReadPayloadLength(p);
    const unsigned char key = static_cast<unsigned char>(p[0] - 1);
    unsigned char* payload = p + kPacketHeaderSize;
    for (uint16_t i = 0; i < length; ++i) {
        payload[i] = static_cast<unsigned char>(key - payload[i]);
    }
}

void CommonFunction::Unscramble(void* packet) { Scramble(packet); }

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

}  // namespace QvLegacy
