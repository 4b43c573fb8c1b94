#pragma once
// Sizes of the legacy packet framing: [u8 type][u16 payload length][payload].

#include <cstddef>
#include <cstdint>

namespace QvLegacy {

constexpr std::size_t kPacketHeaderSize = 3;
constexpr std::size_t kMaxPayloadLength = 0xA00;
constexpr std::size_t kMaxPacketSize = kPacketHeaderSize + kMaxPayloadLength;
// What ReceiveCMD's output must hold: the largest packet and a terminating zero.
constexpr std::size_t kReceiveBufferSize = kMaxPayloadLength + 4;

inline uint16_t ReadPayloadLength(const void* packet)
{
    const unsigned char* p = static_cast<const unsigned char*>(packet);
    return static_cast<uint16_t>(p[1] | (p[2] << 8));
}

inline void WritePacketHeader(void* packet, uint8_t type, uint16_t length)
{
    unsigned char* p = static_cast<unsigned char*>(packet);
    p[0] = type;
    p[1] = static_cast<unsigned char>(length & 0xFF);
    p[2] = static_cast<unsigned char>(length >> 8);
}

}  // namespace QvLegacy
